// A check box with a text beside it. set_pressed() changes the state quietly; toggle() is the
// user's click and reports the new state through toggled.
#pragma once

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace vorlin::ui {

class CheckBox : public Control {
 public:
  explicit CheckBox(std::string name = "CheckBox", std::string text = {});

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  bool is_pressed() const { return pressed_; }
  void set_pressed(bool pressed) { pressed_ = pressed; }

  // The user clicks: the state flips and toggled reports it. False when the box takes no user
  // input.
  bool toggle();
  bool click() override { return toggle(); }
  bool focusable() const override { return true; }

  Signal<bool> toggled;

  bool draws() const override { return true; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  std::string text_;
  bool pressed_ = false;
};

}  // namespace vorlin::ui
