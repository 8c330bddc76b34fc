/*
 * Writes the palette and a set of sizes into the current ImGui context's style, and recognises
 * that style later by two of the values written. Both functions do nothing useful without a
 * context, so they check for one before touching the style.
 */
#include "engine/ui/game_style.hpp"

#include <imgui.h>

#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

namespace {
constexpr float FRAME_ROUNDING = 8.0f;

// Exact float comparison is enough here, since both sides come from the same conversion of the
// same palette constant.
bool same(const ImVec4& a, const ImVec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}  // namespace

bool game_style_applied() {
  if (!ImGui::GetCurrentContext()) return false;
  const ImGuiStyle& s = ImGui::GetStyle();
  // These two fields act as the style's fingerprint. Code that overrides either one for the whole
  // context makes the style look unapplied, and apply_game_style() must keep setting both.
  return s.FrameRounding == FRAME_ROUNDING &&
         same(s.Colors[ImGuiCol_Button], to_vec4(palette::BUTTON));
}

void apply_game_style() {
  if (!ImGui::GetCurrentContext()) return;
  ImGuiStyle& s = ImGui::GetStyle();
  // Plain assignments rather than scaling, so applying the style twice gives the same result;
  // style fields not named here keep their values.
  s.WindowRounding = 12.0f;
  s.ChildRounding = 10.0f;
  s.FrameRounding = FRAME_ROUNDING;
  s.PopupRounding = 10.0f;
  s.GrabRounding = 6.0f;
  s.ScrollbarRounding = 8.0f;
  s.TabRounding = 8.0f;
  s.WindowPadding = ImVec2(14.0f, 12.0f);
  s.FramePadding = ImVec2(14.0f, 8.0f);
  s.ItemSpacing = ImVec2(10.0f, 8.0f);
  s.ItemInnerSpacing = ImVec2(8.0f, 6.0f);
  s.WindowBorderSize = 1.0f;
  s.PopupBorderSize = 1.0f;
  s.FrameBorderSize = 1.0f;
  s.GrabMinSize = 14.0f;
  s.ScrollbarSize = 14.0f;
  s.DisabledAlpha = 0.45f;

  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = to_vec4(palette::TEXT);
  c[ImGuiCol_TextDisabled] = to_vec4(palette::TEXT_MUTED);
  c[ImGuiCol_WindowBg] = to_vec4(palette::PANEL);
  c[ImGuiCol_PopupBg] = to_vec4(Color{0.106, 0.133, 0.192, 0.98});
  c[ImGuiCol_Border] = to_vec4(palette::PANEL_BORDER);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = to_vec4(palette::FIELD);
  c[ImGuiCol_FrameBgHovered] = to_vec4(palette::FIELD_HOVERED);
  c[ImGuiCol_FrameBgActive] = to_vec4(Color{0.090, 0.118, 0.176, 1.0});
  c[ImGuiCol_TitleBg] = to_vec4(palette::TITLE);
  c[ImGuiCol_TitleBgActive] = to_vec4(palette::TITLE);
  c[ImGuiCol_Button] = to_vec4(palette::BUTTON);
  c[ImGuiCol_ButtonHovered] = to_vec4(palette::BUTTON_HOVERED);
  c[ImGuiCol_ButtonActive] = to_vec4(palette::BUTTON_ACTIVE);
  // The header colours repeat the RGB of BUTTON and BUTTON_HOVERED with lower alpha, and the text
  // selection below does the same with BUTTON_HOVERED. They are literals, so a palette change has
  // to be copied here by hand.
  c[ImGuiCol_Header] = to_vec4(Color{0.188, 0.435, 0.871, 0.55});
  c[ImGuiCol_HeaderHovered] = to_vec4(Color{0.259, 0.522, 0.949, 0.75});
  c[ImGuiCol_HeaderActive] = to_vec4(palette::BUTTON_ACTIVE);
  c[ImGuiCol_CheckMark] = to_vec4(palette::ACCENT);
  c[ImGuiCol_SliderGrab] = to_vec4(palette::BUTTON_HOVERED);
  c[ImGuiCol_SliderGrabActive] = to_vec4(palette::ACCENT);
  c[ImGuiCol_TextSelectedBg] = to_vec4(Color{0.259, 0.522, 0.949, 0.45});
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0.15f);
  c[ImGuiCol_ScrollbarGrab] = to_vec4(palette::PANEL_BORDER);
  c[ImGuiCol_Separator] = to_vec4(palette::PANEL_BORDER);
}

}  // namespace vorlin::ui
