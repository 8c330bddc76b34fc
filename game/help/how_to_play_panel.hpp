// The "How to play" screen: a picture of a seat's piles with their names, and the rules in a
// few paragraphs. Shown from the main menu, and once by itself at the player's first table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/panel.hpp"

namespace vorlin {

namespace ui {
class Button;
class Label;
}  // namespace ui

class HowToPlayPanel : public ui::Panel {
 public:
  static constexpr std::string_view TITLE = "How to play";

  explicit HowToPlayPanel(std::string name = "HowToPlayPanel");

  void open() { show(); }
  // Hides the panel and raises `closed`.
  void close();
  Signal<> closed;

  ui::Button& btn_close() const { return *btn_close_; }
  const ui::Label& rules() const { return *rules_; }

  // Escape closes the panel.
  void input(InputEvent& event) override;
  // Follows the window's size: everything on the panel grows and shrinks together.
  void process(double dt) override;

 private:
  void build_seat_picture();
  void add_card(ui::Control& parent, const std::string& name, const std::string& resource,
                double x);
  void add_caption(ui::Control& parent, const char* name, const char* text, double x, double width);
  // Applies `apply` now and again at every later scale.
  void on_scale(std::function<void(double)> apply);

  std::vector<std::function<void(double)>> scaled_;
  double scale_ = 1.0;

  ui::Label* rules_ = nullptr;
  ui::Button* btn_close_ = nullptr;
};

}  // namespace vorlin
