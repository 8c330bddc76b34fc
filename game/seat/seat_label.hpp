// A line of text lying on the table in front of a seat that answers a pointer press: the seat's
// offers to pop the top card, to undo, and to call the end of the round.
#pragma once

#include <string>

#include "engine/core/signal.hpp"
#include "engine/physics/area3d.hpp"

namespace vorlin {

class Camera3D;
class InputEvent;
class Label3D;

class SeatLabel : public Area3D {
 public:
  // The clickable volume around the text, in table units.
  static constexpr double VOLUME_WIDTH = 1.1;
  static constexpr double VOLUME_DEPTH = 0.32;
  static constexpr double VOLUME_HEIGHT = 0.1;

  SeatLabel(std::string name, std::string text);

  // Hidden labels neither draw nor take presses: their volume would otherwise swallow clicks
  // meant for a pile beneath.
  bool shown() const { return visible(); }
  void set_shown(bool shown);


  // A press of any pointer button on the volume.
  Signal<> pressed;

  void ready() override;

 private:
  void _on_input_event(InputEvent& event);

  Label3D* text_ = nullptr;
};

}  // namespace vorlin
