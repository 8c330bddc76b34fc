#include "engine/ui/panel.hpp"

#include <imgui.h>

#include <algorithm>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/imgui_convert.hpp"
#include "engine/ui/text_draw.hpp"

namespace vorlin::ui {

Panel::Panel(std::string name) : Control(std::move(name)) {
  // A click on a panel's background must not reach the table behind it.
  set_mouse_filter(MouseFilter::STOP);
}

Rect2 Panel::content_rect(const Rect2& own) const {
  if (!title_visible_) return own;
  const double h = std::min(TITLE_HEIGHT, own.size.y);
  return {{own.position.x, own.position.y + h}, {own.size.x, own.size.y - h}};
}

namespace {

constexpr int SHADOW_LAYERS = 3;
constexpr float SHADOW_DROP = 6.0f;

// Blended pixels are what a software rasteriser spends its time on, and a box that hides what
// lies beneath needs no shadow there: so the layers are drawn only in the band around the box
// that can show, one clip strip per side.
bool hides_beneath(const Color& c) {
  return c.a >= 0.9;
}

}  // namespace

void Panel::draw_shadow(const Rect2& rect, Vec2 viewport) const {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = to_im(rect.position), b = to_im(rect.end());
  const float r = static_cast<float>(corner_radius_);
  const ImU32 shade = to_u32(Color{0.0, 0.0, 0.0, 0.10 * color_.a});
  const auto layers = [&] {
    for (int i = SHADOW_LAYERS; i >= 1; --i) {
      const float grow = 2.0f * static_cast<float>(i);
      dl->AddRectFilled(ImVec2(a.x - grow, a.y - grow + SHADOW_DROP),
                        ImVec2(b.x + grow, b.y + grow + SHADOW_DROP), shade, r + grow);
    }
  };
  // The shadow lies outside the panel's own rect, so it is clipped to the screen instead.
  const ImVec2 screen = to_im(viewport);
  // Inside this rect the box is solid: no rounded corner and no soft edge reaches it.
  const ImVec2 solid0(a.x + r + 1.0f, a.y + r + 1.0f), solid1(b.x - r - 1.0f, b.y - r - 1.0f);
  if (!hides_beneath(color_) || solid0.x >= solid1.x || solid0.y >= solid1.y) {
    ImGui::PushClipRect(ImVec2(0.0f, 0.0f), screen, false);
    layers();
    ImGui::PopClipRect();
    return;
  }
  const float reach = 2.0f * SHADOW_LAYERS + 1.0f;
  const ImVec2 all0(a.x - reach, a.y - reach), all1(b.x + reach, b.y + reach + SHADOW_DROP);
  const ImVec2 strips[4][2] = {{all0, {all1.x, solid0.y}},
                               {{all0.x, solid1.y}, all1},
                               {{all0.x, solid0.y}, {solid0.x, solid1.y}},
                               {{solid1.x, solid0.y}, {all1.x, solid1.y}}};
  for (const auto& strip : strips) {
    const ImVec2 lo(std::max(strip[0].x, 0.0f), std::max(strip[0].y, 0.0f));
    const ImVec2 hi(std::min(strip[1].x, screen.x), std::min(strip[1].y, screen.y));
    if (lo.x >= hi.x || lo.y >= hi.y) continue;
    ImGui::PushClipRect(lo, hi, false);
    layers();
    ImGui::PopClipRect();
  }
}

void Panel::draw(DrawContext& ctx, const Rect2& rect) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = to_im(rect.position), b = to_im(rect.end());
  const float r = static_cast<float>(corner_radius_);
  if (shadow_ && color_.a > 0.0) draw_shadow(rect, ctx.viewport());
  dl->AddRectFilled(a, b, to_u32(color_), r);
  if (title_visible_) {
    const Rect2 strip{rect.position, {rect.size.x, std::min(TITLE_HEIGHT, rect.size.y)}};
    dl->AddRectFilled(a, to_im(strip.end()), to_u32(palette::TITLE), r,
                      ImDrawFlags_RoundCornersTop);
    const Rect2 text_rect{strip.position + Vec2{16.0, 0.0}, strip.size - Vec2{32.0, 0.0}};
    draw_text(text_rect, title_, {palette::TEXT, HAlign::LEFT, VAlign::CENTER, false, {}, true});
  }
  if (border_) dl->AddRect(a, b, to_u32(*border_), r, 0, 1.0f);
}

}  // namespace vorlin::ui
