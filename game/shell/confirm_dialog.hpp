// A question the player answers before something happens: a message and two buttons over a
// darkened screen that keeps the pointer from everything below. Escape answers no.
#pragma once

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace vorlin {

namespace ui {
class Button;
class Label;
class Panel;
}  // namespace ui

class ConfirmDialog : public ui::Control {
 public:
  ConfirmDialog(std::string name, std::string title, std::string message, std::string yes_text,
                std::string no_text);

  // Shows the question; hidden until asked.
  void ask();
  // The same dialog for another question: its title, message and the button that agrees.
  void reword(std::string title, std::string message, std::string yes_text);
  bool is_asking() const { return visible(); }

  // Raised after the dialog has hidden itself.
  Signal<> accepted;
  Signal<> declined;

  ui::Button& btn_yes() const { return *btn_yes_; }
  ui::Button& btn_no() const { return *btn_no_; }
  ui::Label& message() const { return *message_; }

  void input(InputEvent& event) override;
  // Follows the window's size while asking.
  void process(double dt) override;

 private:
  void answer(bool yes);
  void fit(double scale);

  ui::Panel* panel_ = nullptr;
  ui::Label* message_ = nullptr;
  ui::Button* btn_yes_ = nullptr;
  ui::Button* btn_no_ = nullptr;
  double scale_ = 0.0;
};

}  // namespace vorlin
