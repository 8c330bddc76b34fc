#include "engine/render/screen_overlay.hpp"

#include <algorithm>

namespace vorlin {

ScreenOverlay::ScreenOverlay(std::string name) : Node(std::move(name)) {
  // Overlays are flat pictures over the finished frame: blended, never lit.
  material_.transparent = true;
  material_.unshaded = true;
}

void ScreenOverlay::set_opacity(double a) {
  material_.albedo_color.a = std::clamp(a, 0.0, 1.0);
}

}  // namespace vorlin
