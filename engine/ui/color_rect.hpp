// A plain coloured rectangle, such as a darkening overlay stretched over the whole screen.
#pragma once

#include <string>

#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"

namespace vorlin::ui {

class ColorRect : public Control {
 public:
  // Transparent to the pointer unless told otherwise, so a fading overlay never swallows clicks;
  // set MouseFilter::STOP for a modal backdrop.
  explicit ColorRect(std::string name = "ColorRect", Color color = Color{0.0, 0.0, 0.0, 0.5});

  const Color& color() const { return color_; }
  void set_color(Color color) { color_ = color; }

  bool draws() const override { return color_.a > 0.0; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  Color color_;
};

}  // namespace vorlin::ui
