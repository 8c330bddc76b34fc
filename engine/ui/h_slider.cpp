/*
 * Keeps a value within a range and changes it from code, from a simulated drag or from an ImGui
 * slider. While drawing, the value changes at once but its signals wait in the DrawContext until
 * the tree walk ends.
 */
#include "engine/ui/h_slider.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

// Raising max to at least min keeps the range valid for std::clamp; 5 and 2 become 5 to 5.
HSlider::HSlider(std::string name, double min, double max)
    : Control(std::move(name)), min_(min), max_(std::max(min, max)), value_(min) {
  set_mouse_filter(MouseFilter::STOP);
}

void HSlider::set_value(double value) {
  // NaN would pass through std::clamp, so every non-finite value, even positive infinity, becomes
  // the minimum.
  value_ = std::isfinite(value) ? std::clamp(value, min_, max_) : min_;
}

bool HSlider::drag(double value) {
  if (!accepts_user_input()) return false;
  set_value(value);
  value_changed.emit(value_);
  value_committed.emit(value_);
  return true;
}

void HSlider::draw(DrawContext& ctx, const Rect2& rect) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Padding makes the frame fill the rectangle: height 40 with an 18 pixel font gives 11 above and
  // below.
  const float pad_y =
      std::max(0.0f, (static_cast<float>(rect.size.y) - ImGui::GetFontSize()) * 0.5f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, std::floor(pad_y)));
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 18.0f);
  ImGui::SetCursorScreenPos(to_im(rect.position));
  ImGui::SetNextItemWidth(static_cast<float>(rect.size.x));
  // ImGui works on the shown number, so the text and the grab agree.
  float shown = static_cast<float>(value_ * display_scale_);
  const bool changed = ImGui::SliderFloat(
      "##slider", &shown, static_cast<float>(min_ * display_scale_),
      static_cast<float>(max_ * display_scale_), format_.c_str(), ImGuiSliderFlags_AlwaysClamp);
  // Refers to the last submitted item, so it must directly follow the slider.
  const bool let_go = ImGui::IsItemDeactivatedAfterEdit();
  ImGui::PopStyleVar(2);
  if (changed) {
    set_value(static_cast<double>(shown) / display_scale_);
    ctx.after_draw(*this, [this, v = value_] { value_changed.emit(v); });
  }
  if (let_go) ctx.after_draw(*this, [this, v = value_] { value_committed.emit(v); });
}

}  // namespace vorlin::ui
