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

  // A rect that dims the world lays its colour over the 3D view inside the surfaces' shading
  // (as if it covered the whole view, whatever its own rect) and draws nothing itself: the
  // same picture over a still or moving table, without a blended pass over every pixel.
  // Controls drawn before it are not dimmed.
  void set_dims_world(bool dims) { dims_world_ = dims; }
  bool dims_world() const { return dims_world_; }

  bool draws() const override { return color_.a > 0.0 && !dims_world_; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  Color color_;
  bool dims_world_ = false;
};

}  // namespace vorlin::ui
