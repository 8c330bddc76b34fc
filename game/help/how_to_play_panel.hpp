// The "How to play" screen: a picture of a seat's piles with their names, the rules in a few
// paragraphs, and the choice of where a dragged card is laid (as it passes over a pile, or where
// the player lets go). Shown from the main menu, and once by itself at the player's first table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/panel.hpp"

namespace vorlin {

namespace ui {
class Button;
class CheckBox;
class Label;
}  // namespace ui

class HowToPlayPanel : public ui::Panel {
 public:
  static constexpr std::string_view TITLE = tr_noop("How to play");

  explicit HowToPlayPanel(std::string name = "HowToPlayPanel");

  // Shows the panel with the landing choice as it stands.
  void open();
  // Hides the panel and raises `closed`.
  void close();
  Signal<> closed;
  // Raised after `closed` when the player closed the panel with "Let's play".
  Signal<> play_chosen;
  // Whether a Back button stands beside "Let's play" (where the rules are read before a game
  // rather than in one); hidden until offered.
  void offer_back(bool offered);

  // "Let's play".
  ui::Button& btn_close() const { return *btn_close_; }
  ui::Button& btn_back() const { return *btn_back_; }
  const ui::Label& rules() const { return *rules_; }
  // The two answers to "where is a dragged card laid"; exactly one is ticked.
  ui::CheckBox& chk_lay_on_pass() const { return *chk_lay_on_pass_; }
  ui::CheckBox& chk_lay_on_release() const { return *chk_lay_on_release_; }

  // Escape closes the panel.
  void input(InputEvent& event) override;
  // Follows the window's size: everything on the panel grows and shrinks together.
  void process(double dt) override;

 private:
  void build_seat_picture();
  void build_landing_choice();
  void choose_landing(bool on_release);
  void add_card(ui::Control& parent, const std::string& name, const std::string& resource,
                double x);
  void add_caption(ui::Control& parent, const char* name, const char* text, double x, double width);
  void place_buttons(double scale);
  // Applies `apply` now and again at every later scale.
  void on_scale(std::function<void(double)> apply);

  std::vector<std::function<void(double)>> scaled_;
  double scale_ = 1.0;

  ui::Label* rules_ = nullptr;
  ui::Button* btn_close_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  ui::CheckBox* chk_lay_on_pass_ = nullptr;
  ui::CheckBox* chk_lay_on_release_ = nullptr;
};

}  // namespace vorlin
