/*
 * Draws the box, tick and text by hand over an invisible ImGui button and flips the state on a
 * click. draw() changes pressed_ at once but leaves the signal to after_draw(), while toggle()
 * makes the same change without a window and emits directly.
 */
#include "engine/ui/check_box.hpp"

#include <imgui.h>

#include <algorithm>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/imgui_convert.hpp"
#include "engine/ui/text_draw.hpp"

namespace vorlin::ui {

CheckBox::CheckBox(std::string name, std::string text)
    : Control(std::move(name)), text_(std::move(text)) {
  set_mouse_filter(MouseFilter::STOP);
}

bool CheckBox::toggle() {
  if (!accepts_user_input()) return false;
  pressed_ = !pressed_;
  toggled.emit(pressed_);
  return true;
}

void CheckBox::draw(DrawContext& ctx, const Rect2& rect) {
  ImGui::SetCursorScreenPos(to_im(rect.position));
  // The whole rect, text included, answers the click, as players expect of a check box.
  const bool clicked = ImGui::InvisibleButton("##check", to_im(rect.size));
  const bool hovered = ImGui::IsItemHovered();

  const ImGuiStyle& style = ImGui::GetStyle();
  // The box is 10 larger than the font but no taller than the rect: a font size of 16 in a rect 40
  // high gives 26, reaching 13 above and below the middle.
  const float box = std::min(static_cast<float>(rect.size.y), ImGui::GetFontSize() + 10.0f);
  const ImVec2 a(static_cast<float>(rect.position.x),
                 static_cast<float>(rect.center().y) - box * 0.5f);
  const ImVec2 b(a.x + box, a.y + box);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, ImGui::GetColorU32(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg),
                    style.FrameRounding * 0.75f);
  dl->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding * 0.75f);
  if (pressed_) {
    const ImVec2 tick[3] = {ImVec2(a.x + box * 0.24f, a.y + box * 0.52f),
                            ImVec2(a.x + box * 0.43f, a.y + box * 0.70f),
                            ImVec2(a.x + box * 0.77f, a.y + box * 0.30f)};
    dl->AddPolyline(tick, 3, ImGui::GetColorU32(ImGuiCol_CheckMark), ImDrawFlags_None,
                    std::max(2.0f, box * 0.12f));
  }
  const double text_x = box + style.ItemInnerSpacing.x + 2.0;
  draw_text({rect.position + Vec2{text_x, 0.0}, rect.size - Vec2{text_x, 0.0}}, text_,
            {palette::TEXT, HAlign::LEFT, VAlign::CENTER, false, {}});

  if (clicked) {
    // The tick above was drawn from the old state, so the change shows on the next draw. The
    // lambda carries this click's state, which a later set_pressed() cannot alter.
    pressed_ = !pressed_;
    ctx.after_draw(*this, [this, state = pressed_] { toggled.emit(state); });
  }
}

}  // namespace vorlin::ui
