// A push button. A click sends button_down when the pointer goes down on it, then, when the
// pointer comes up, pressed (only if it comes up over the button) followed by button_up.
#pragma once

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace vorlin::ui {

class Button : public Control {
 public:
  explicit Button(std::string name = "Button", std::string text = {});

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }

  // A whole click without a window: button_down, pressed, button_up, in that order. Refused
  // (false, nothing sent) when the button takes no user input: hidden, disabled, or standing
  // still under the tree's pause.
  bool press();
  bool click() override { return press(); }
  bool focusable() const override { return true; }

  Signal<> button_down;  // the pointer went down on the button
  Signal<> pressed;      // down and up over the button: the click
  Signal<> button_up;    // the pointer came up after going down on it, over it or not

  bool draws() const override { return true; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  std::string text_;
};

}  // namespace vorlin::ui
