/*
 * Turns the window's size into one scale and keeps placements as steps that can run again. A new
 * step runs at once at the current scale. A changed window size reruns them all in the order they
 * were added.
 */
#include "game/play/hud_layout.hpp"

#include <algorithm>

namespace vorlin {

double hud_scale_for(Vec2 viewport) {
  using namespace hud_scale;
  if (viewport.x <= 0.0 || viewport.y <= 0.0) return 1.0;
  // A square window counts as wide: 1000×1000 gives min(1.54, 0.87), so 0.87.
  const double by_height = std::min(viewport.x, viewport.y) / DESIGN_HEIGHT;
  const double by_width = viewport.x / (viewport.x >= viewport.y ? WIDE_ROW : TALL_ROW);
  return std::clamp(std::min(by_height, by_width), SMALLEST, LARGEST);
}

void HudLayout::place(ui::Control& control, ui::AnchorPreset preset, Vec2 size, Vec2 margin,
                      double font_scale) {
  // The step keeps a reference, so the control must outlive every later fit.
  on_scale([&control, preset, size, margin, font_scale](double s) {
    control.place(preset, size * s, margin * s);
    control.set_font_scale(font_scale * s);
  });
}

void HudLayout::on_scale(std::function<void(double)> apply) {
  apply(scale_);
  steps_.push_back(std::move(apply));
}

void HudLayout::fit(Vec2 viewport) {
  if (viewport == viewport_) return;
  viewport_ = viewport;
  apply(hud_scale_for(viewport));
}

void HudLayout::apply(double s) {
  scale_ = s;
  for (const auto& step : steps_) step(s);
}

}  // namespace vorlin
