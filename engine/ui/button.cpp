#include "engine/ui/button.hpp"

#include <imgui.h>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/imgui_convert.hpp"
#include "engine/ui/text_draw.hpp"

namespace vorlin::ui {

Button::Button(std::string name, std::string text)
    : Control(std::move(name)), text_(std::move(text)) {
  set_mouse_filter(MouseFilter::STOP);
}

bool Button::press() {
  if (!accepts_user_input()) return false;
  button_down.emit();
  pressed.emit();
  button_up.emit();
  return true;
}

void Button::draw(DrawContext& ctx, const Rect2& rect) {
  ImGui::SetCursorScreenPos(to_im(rect.position));
  // The frame and text are drawn here rather than by ImGui::Button, whose label would treat
  // "##" in the text as an id marker.
  const bool clicked = ImGui::InvisibleButton("##button", to_im(rect.size));
  const bool went_down = ImGui::IsItemActivated();
  const bool went_up = ImGui::IsItemDeactivated();
  const bool hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();

  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiCol fill = held && hovered ? ImGuiCol_ButtonActive
                        : hovered       ? ImGuiCol_ButtonHovered
                                        : ImGuiCol_Button;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = to_im(rect.position), b = to_im(rect.end());
  dl->AddRectFilled(a, b, ImGui::GetColorU32(fill), style.FrameRounding);
  // A faint light edge on top gives the button some depth.
  dl->AddRect(a, b, ImGui::GetColorU32(ImVec4(1.0f, 1.0f, 1.0f, 0.10f)), style.FrameRounding);
  const Vec2 pad{style.FramePadding.x, 0.0};
  draw_text({rect.position + pad, rect.size - pad * 2.0}, text_,
            {palette::TEXT, HAlign::CENTER, VAlign::CENTER, false, Color{0, 0, 0, 0.35}, true});

  // In the order a real click produces them; they run after the walk (see DrawContext).
  if (went_down) ctx.after_draw(*this, [this] { button_down.emit(); });
  if (clicked) ctx.after_draw(*this, [this] { pressed.emit(); });
  if (went_up) ctx.after_draw(*this, [this] { button_up.emit(); });
}

}  // namespace vorlin::ui
