#include "engine/ui/ui_layer.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/control_walk.hpp"
#include "engine/ui/draw_context.hpp"
#include "engine/ui/frame_notes.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/imgui_convert.hpp"
#include "engine/ui/keyboard_focus.hpp"

namespace vorlin::ui {

namespace {

constexpr float TOOLTIP_DELAY = 0.5f;

constexpr ImGuiWindowFlags CONTROL_WINDOW_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;

// Shows the control's tooltip once the pointer has rested on it for a moment. The hover time
// lives in the window's own ImGui storage, so nothing outside ImGui keeps UI state.
void update_tooltip(const Control& c) {
  float* hovered_for = ImGui::GetStateStorage()->GetFloatRef(ImGui::GetID("##hover"), 0.0f);
  if (c.tooltip().empty() || !ImGui::IsWindowHovered()) {
    *hovered_for = 0.0f;
    return;
  }
  *hovered_for += ImGui::GetIO().DeltaTime;
  if (*hovered_for >= TOOLTIP_DELAY) {
    note_text(c.tooltip());
    ImGui::SetTooltip("%s", c.tooltip().c_str());
  }
}

// Begins the control's window, draws it, ends the window; answers the ImGui window.
ImGuiWindow* draw_control_window(Control& c, const Rect2& rect, DrawContext& ctx) {
  ImGuiWindowFlags flags = CONTROL_WINDOW_FLAGS;
  if (c.mouse_filter() == MouseFilter::IGNORE) flags |= ImGuiWindowFlags_NoInputs;
  ImGui::SetNextWindowPos(to_im(rect.position), ImGuiCond_Always);
  ImGui::SetNextWindowSize(to_im(rect.size), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // The path names the control uniquely and stays the same from frame to frame.
  const std::string id = "##ui" + c.get_path();
  const bool open = ImGui::Begin(id.c_str(), nullptr, flags);
  ImGui::PopStyleVar(4);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (open) {
    ImGui::SetWindowFontScale(static_cast<float>(c.font_scale()));
    const bool dimmed = c.is_disabled_in_tree();
    // A control under a paused node still shows, normally, but the user cannot reach it.
    const bool frozen = !dimmed && c.is_inside_tree() && !c.can_process();
    if (dimmed) ImGui::BeginDisabled();
    if (frozen) ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
    c.draw(ctx, rect);
    if (frozen) ImGui::PopItemFlag();
    if (dimmed) ImGui::EndDisabled();
    update_tooltip(c);
  }
  ImGui::End();
  return window;
}

// ImGui stacks windows by creation and focus; the controls must stack by tree order instead,
// with drop-down lists, tooltips and any other ImGui window (debug overlays) above them all.
void keep_tree_order(const std::vector<ImGuiWindow*>& controls) {
  for (ImGuiWindow* w : controls) ImGui::BringWindowToDisplayFront(w);
  const std::unordered_set<ImGuiWindow*> mine(controls.begin(), controls.end());
  std::vector<ImGuiWindow*> others;
  for (ImGuiWindow* w : GImGui->Windows) {
    const bool in_use = w->Active || w->WasActive;
    if (in_use && w->RootWindow == w && !w->IsFallbackWindow && !mine.contains(w))
      others.push_back(w);
  }
  for (ImGuiWindow* w : others) ImGui::BringWindowToDisplayFront(w);
}

// The keyboard's focus: a bright frame just outside the control, above every window.
void draw_focus_ring(const Rect2& rect) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float grow = 3.0f;
  const ImVec2 a(static_cast<float>(rect.position.x) - grow,
                 static_cast<float>(rect.position.y) - grow);
  const ImVec2 b(static_cast<float>(rect.end().x) + grow, static_cast<float>(rect.end().y) + grow);
  const float rounding = ImGui::GetStyle().FrameRounding + grow;
  dl->AddRect(a, b, to_u32(palette::ACCENT), rounding, 0, 2.5f);
}

}  // namespace

void draw_controls(SceneTree& tree) {
  if (!ImGui::GetCurrentContext()) return;
  if (!game_style_applied()) apply_game_style();
  DrawContext ctx(tree.viewport_size());
  std::vector<ImGuiWindow*> windows;
  for_each_visible_control(tree.root(), tree.viewport_size(), [&](Control& c, const Rect2& r) {
    const bool needs_window = c.draws() || c.mouse_filter() == MouseFilter::STOP;
    if (needs_window && r.has_area()) windows.push_back(draw_control_window(c, r, ctx));
  });
  keep_tree_order(windows);
  KeyboardFocus& focus = KeyboardFocus::of(tree);
  if (Control* from = ctx.tab_from()) focus.step_from(tree, from, ctx.tab_backwards());
  if (focus.ring_shown()) draw_focus_ring(focus.focused()->global_rect());
  ctx.finish();
}

Control* control_at(const SceneTree& tree, Vec2 point) {
  Control* hit = nullptr;
  for_each_visible_control(tree.root(), tree.viewport_size(), [&](Control& c, const Rect2& r) {
    if (c.mouse_filter() == MouseFilter::STOP && r.contains(point)) hit = &c;
  });
  return hit;
}

bool ui_takes_pointer(const SceneTree& tree, const InputEvent& event) {
  const auto pos = event.pointer_position();
  return pos && control_at(tree, *pos) != nullptr;
}

Control* click_at(SceneTree& tree, Vec2 point) {
  Control* c = control_at(tree, point);
  return c && c->click() ? c : nullptr;
}

}  // namespace vorlin::ui
