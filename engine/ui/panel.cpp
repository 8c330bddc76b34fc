/*
 * Draws a box from back to front: shadow, fill, title strip, title text, outline. content_rect()
 * gives the area left below the strip and limits the title height just as draw() does, so strip
 * and content meet without a gap.
 */
#include "engine/ui/panel.hpp"

#include <imgui.h>

#include <algorithm>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/drop_shadow.hpp"
#include "engine/ui/imgui_convert.hpp"
#include "engine/ui/text_draw.hpp"

namespace vorlin::ui {

Panel::Panel(std::string name) : Control(std::move(name)) {
  // A click on a panel's background must not reach the table behind it.
  set_mouse_filter(MouseFilter::STOP);
}

Rect2 Panel::content_rect(const Rect2& own) const {
  if (!title_visible_) return own;
  // A panel 200 high leaves 160 below the title; one only 30 high leaves 0 rather than a negative
  // height.
  const double h = std::min(TITLE_HEIGHT, own.size.y);
  return {{own.position.x, own.position.y + h}, {own.size.x, own.size.y - h}};
}

namespace {

constexpr double SHADOW_DROP = 6.0;
constexpr double SHADOW_SPREAD = 6.0;
constexpr double SHADOW_ALPHA = 0.27;

}  // namespace

void Panel::draw_shadow(const Rect2& rect, Vec2 viewport) const {
  // The shadow lies outside the panel's own rect, so it is clipped to the screen instead.
  ImGui::PushClipRect(ImVec2(0.0f, 0.0f), to_im(viewport), false);
  // The shadow fades with the panel: at alpha 0.5 its own alpha is 0.27 * 0.5 = 0.135.
  add_drop_shadow(*ImGui::GetWindowDrawList(),
                  {rect, corner_radius_, SHADOW_DROP, SHADOW_SPREAD,
                   Color{0.0, 0.0, 0.0, SHADOW_ALPHA * color_.a}, color_.a >= 0.9});
  ImGui::PopClipRect();
}

void Panel::draw(DrawContext& ctx, const Rect2& rect) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = to_im(rect.position), b = to_im(rect.end());
  const float r = static_cast<float>(corner_radius_);
  if (shadow_ && color_.a > 0.0) draw_shadow(rect, ctx.viewport());
  dl->AddRectFilled(a, b, to_u32(color_), r);
  if (title_visible_) {
    const Rect2 strip{rect.position, {rect.size.x, std::min(TITLE_HEIGHT, rect.size.y)}};
    // Uses the box's radius on the top corners, so the strip does not stick out of them.
    dl->AddRectFilled(a, to_im(strip.end()), to_u32(palette::TITLE), r,
                      ImDrawFlags_RoundCornersTop);
    // Insets the title by 16 pixels on both sides.
    const Rect2 text_rect{strip.position + Vec2{16.0, 0.0}, strip.size - Vec2{32.0, 0.0}};
    draw_text(text_rect, title_, {palette::TEXT, HAlign::LEFT, VAlign::CENTER, false, {}, true});
  }
  if (border_) dl->AddRect(a, b, to_u32(*border_), r, 0, 1.0f);
}

}  // namespace vorlin::ui
