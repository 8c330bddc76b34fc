// A colour picker (saturation-value square and hue bar). set_color() changes the colour quietly;
// pick() is the user's choice and reports it through color_changed.
#pragma once

#include <string>

#include "engine/core/color.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace vorlin::ui {

class ColorPicker : public Control {
 public:
  explicit ColorPicker(std::string name = "ColorPicker");

  const Color& color() const { return color_; }
  void set_color(Color color) { color_ = color; }
  // Shows an alpha bar too; without it the picked colour keeps its alpha.
  bool edit_alpha() const { return edit_alpha_; }
  void set_edit_alpha(bool edit) { edit_alpha_ = edit; }

  // The user picks `color`: it becomes the colour and color_changed reports it. False when the
  // picker takes no user input.
  bool pick(Color color);

  // Sent for every change while the user drags, as the colour follows the pointer.
  Signal<Color> color_changed;

  bool draws() const override { return true; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  Color color_{1.0, 1.0, 1.0, 1.0};
  bool edit_alpha_ = false;
};

}  // namespace vorlin::ui
