#include "engine/ui/drop_shadow.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <imgui.h>

#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

namespace {

constexpr int ARC_STEPS = 6;  // segments in each quarter-circle corner
constexpr int POINTS = 4 * (ARC_STEPS + 1);

// One step around the outline: where the full shade starts (on the edge of what is left out
// beneath the box), the edge of the shadow's solid part, and where it has faded out.
struct RingPoint {
  ImVec2 inner, edge, outer;
};

ImVec2 clamp_into(ImVec2 p, ImVec2 lo, ImVec2 hi) {
  return ImVec2(std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y));
}

// The outline clockwise on screen, one quarter arc per corner, starting at the top left. Each
// inner point is its edge point moved straight into the left-out rectangle [lo, hi], so the bands
// between the three rings never overlap.
std::array<RingPoint, POINTS> ring(const DropShadow& s, ImVec2 lo, ImVec2 hi) {
  const float x0 = static_cast<float>(s.box.position.x);
  const float y0 = static_cast<float>(s.box.position.y + s.drop);
  const float x1 = static_cast<float>(s.box.end().x);
  const float y1 = static_cast<float>(s.box.end().y + s.drop);
  const float r = std::clamp(static_cast<float>(s.radius), 0.0f, 0.5f * std::min(x1 - x0, y1 - y0));
  const float spread = static_cast<float>(s.spread);
  const ImVec2 centres[4] = {
      {x0 + r, y0 + r}, {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}};
  std::array<RingPoint, POINTS> points;
  int n = 0;
  for (int corner = 0; corner < 4; ++corner) {
    // Screen y points down: the top-left corner runs from pointing left to pointing up.
    const float start = std::numbers::pi_v<float> * (1.0f + 0.5f * static_cast<float>(corner));
    for (int step = 0; step <= ARC_STEPS; ++step) {
      const float a = start + 0.5f * std::numbers::pi_v<float> * static_cast<float>(step) /
                                  static_cast<float>(ARC_STEPS);
      const ImVec2 u(std::cos(a), std::sin(a));
      const ImVec2 c = centres[corner];
      const ImVec2 edge(c.x + r * u.x, c.y + r * u.y);
      points[static_cast<size_t>(n++)] = {clamp_into(edge, lo, hi), edge,
                                          ImVec2(edge.x + spread * u.x, edge.y + spread * u.y)};
    }
  }
  return points;
}

}  // namespace

void add_drop_shadow(ImDrawList& dl, const DropShadow& s) {
  if (!s.box.has_area() || s.color.a <= 0.0) return;
  // Beneath an opaque box only a rim can show: the middle, inset past the rounded corners and
  // the drop, is left out. Otherwise the solid part is filled from its centre outwards.
  const Vec2 inset{std::max(s.radius, s.drop) + 1.0};
  const Vec2 lo = s.box.position + inset, hi = s.box.end() - inset;
  const bool leave_out = s.box_hides_it && lo.x < hi.x && lo.y < hi.y;
  const Vec2 middle = s.box.center() + Vec2{0.0, s.drop};
  const auto points =
      leave_out ? ring(s, to_im(lo), to_im(hi)) : ring(s, to_im(middle), to_im(middle));

  const ImU32 dark = to_u32(s.color);
  const ImU32 clear = dark & ~IM_COL32_A_MASK;
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  constexpr int VERTICES = 3 * POINTS, INDICES = 4 * 3 * POINTS;
  dl.PrimReserve(INDICES, VERTICES);
  const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
  for (const RingPoint& p : points) {
    dl.PrimWriteVtx(p.inner, uv, dark);
    dl.PrimWriteVtx(p.edge, uv, dark);
    dl.PrimWriteVtx(p.outer, uv, clear);
  }
  const auto triangle = [&](int a, int b, int c) {
    dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + a));
    dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + b));
    dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + c));
  };
  for (int k = 0; k < POINTS; ++k) {
    const int here = 3 * k, next = 3 * ((k + 1) % POINTS);
    triangle(here, here + 1, next + 1);  // solid band: inner to edge
    triangle(here, next + 1, next);
    triangle(here + 1, here + 2, next + 2);  // fading band: edge to outer
    triangle(here + 1, next + 2, next + 1);
  }
}

}  // namespace vorlin::ui
