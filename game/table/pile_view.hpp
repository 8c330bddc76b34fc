// What a pile shows besides its cards: a faint outline of its place, the count of its cards (on
// the piles that show one) and a busy spinner while a card lands on it or a deal runs. The pile
// decides what to show; the view only shows it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/color.hpp"
#include "engine/core/node3d.hpp"

namespace vorlin {

class Label3D;
class MeshInstance3D;
class Sprite3D;
class Timer;

class PileView : public Node3D {
 public:
  // How long a notice stays over the pile.
  static constexpr double NOTICE_SECONDS = 2.0;

  // Turning speed of the spinner about the vertical axis, radians per second (it turns clockwise
  // seen from above, so its angle decreases).
  static constexpr double SPINNER_SPEED = 5.0;

  explicit PileView(std::string name = "View");

  void show_count(std::size_t count);
  void set_count_visible(bool visible);
  void set_busy(bool busy);
  bool busy() const;
  // A short text over the pile in `colour` (who was first there, say), for NOTICE_SECONDS; a
  // later notice replaces it.
  void show_notice(const std::string& text, Color colour);
  Label3D& notice_label() const { return *notice_label_; }

  Label3D& count_label() const { return *count_label_; }
  Sprite3D& spinner() const { return *spinner_; }
  MeshInstance3D& outline() const { return *outline_; }

  void ready() override;
  void process(double dt) override;

 private:
  MeshInstance3D* outline_ = nullptr;
  Label3D* count_label_ = nullptr;
  Sprite3D* spinner_ = nullptr;
  Label3D* notice_label_ = nullptr;
  std::shared_ptr<Timer> notice_timer_;
};

}  // namespace vorlin
