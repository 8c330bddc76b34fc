// The table's screen controls are drawn for a 1152×648 window and grow or shrink with the
// window: every placement is kept and laid out again, scaled, whenever the window's size changes.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/ui/control.hpp"

namespace vorlin {

namespace hud_scale {
// The window the layout is drawn for; its height sets the scale.
inline constexpr double DESIGN_HEIGHT = 648.0;
// The widest row at scale 1: in a wide window the clocks, the seat badges and the buttons side
// by side; in a tall one the badges alone, with their margins.
inline constexpr double WIDE_ROW = 1152.0;
inline constexpr double TALL_ROW = 600.0;
inline constexpr double SMALLEST = 0.55;
// The smallest window the layout holds without overlaps or clipped controls: a wide window's
// row at the smallest scale across, the design's least height down; a tall window the same
// turned on its side.
inline constexpr double SMALLEST_WINDOW_WIDTH = 640.0;
inline constexpr double SMALLEST_WINDOW_HEIGHT = 400.0;
static_assert(SMALLEST_WINDOW_WIDTH >= WIDE_ROW * SMALLEST);
static_assert(SMALLEST_WINDOW_HEIGHT >= DESIGN_HEIGHT * SMALLEST);
static_assert(SMALLEST_WINDOW_HEIGHT >= TALL_ROW * SMALLEST);
inline constexpr double LARGEST = 3.5;
}  // namespace hud_scale

// The scale for a window: its shorter side against the design height, held down so its widest
// row still fits across the window.
double hud_scale_for(Vec2 viewport);

class HudLayout {
 public:
  // Places `control` now at scale 1 and again at every later scale: size, margin and font grow
  // together.
  void place(ui::Control& control, ui::AnchorPreset preset, Vec2 size, Vec2 margin = Vec2{0.0},
             double font_scale = 1.0);
  // Any other measure that follows the scale (a container's spacing, inner offsets).
  void on_scale(std::function<void(double)> apply);
  // Lays everything out again for `viewport`; does nothing while its size is unchanged.
  void fit(Vec2 viewport);
  double scale() const { return scale_; }
  // Whether the window is at least as wide as it is tall, as of the latest fit.
  bool landscape() const { return viewport_.x >= viewport_.y; }
  Vec2 viewport() const { return viewport_; }

 private:
  void apply(double scale);

  std::vector<std::function<void(double)>> steps_;
  double scale_ = 1.0;
  Vec2 viewport_{1152.0, 648.0};
};

}  // namespace vorlin
