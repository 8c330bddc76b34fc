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

void Panel::draw(DrawContext& ctx, const Rect2& rect) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = to_im(rect.position), b = to_im(rect.end());
  const float r = static_cast<float>(corner_radius_);
  if (shadow_ && color_.a > 0.0) {
    // A soft shadow below the box lifts it off the table; it lies outside the panel's rect.
    ImGui::PushClipRect(ImVec2(0.0f, 0.0f), to_im(ctx.viewport()), false);
    for (int i = 3; i >= 1; --i) {
      const float grow = 2.0f * static_cast<float>(i);
      const ImU32 shade = to_u32(Color{0.0, 0.0, 0.0, 0.10 * color_.a});
      dl->AddRectFilled(ImVec2(a.x - grow, a.y - grow + 6.0f),
                        ImVec2(b.x + grow, b.y + grow + 6.0f), shade, r + grow);
    }
    ImGui::PopClipRect();
  }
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
