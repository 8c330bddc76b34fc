/*
 * Shows ImGui's color picker over color_ and reports changes through color_changed. A change made
 * in draw() is stored at once and signalled through after_draw(); pick() stores and emits
 * directly, if the control accepts user input.
 */
#include "engine/ui/color_picker.hpp"

#include <imgui.h>

#include <algorithm>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

ColorPicker::ColorPicker(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::STOP);
}

bool ColorPicker::pick(Color color) {
  if (!accepts_user_input()) return false;
  color_ = color;
  color_changed.emit(color_);
  return true;
}

void ColorPicker::draw(DrawContext& ctx, const Rect2& rect) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // ImGui sizes the square from the item width, less one bar per slider; fit it in the rect.
  const float bars =
      (edit_alpha_ ? 2.0f : 1.0f) * (ImGui::GetFrameHeight() + style.ItemInnerSpacing.x);
  // In a rect of 300 by 200, with one bar of 20 and a spacing of 5, the width is 225, which leaves
  // a square of 200.
  const float width =
      std::min(static_cast<float>(rect.size.x), static_cast<float>(rect.size.y) + bars);
  ImGui::SetCursorScreenPos(to_im(rect.position));
  ImGui::SetNextItemWidth(width);

  float rgba[4] = {static_cast<float>(color_.r), static_cast<float>(color_.g),
                   static_cast<float>(color_.b), static_cast<float>(color_.a)};
  ImGuiColorEditFlags flags = ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoInputs |
                              ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_PickerHueBar;
  const bool changed =
      edit_alpha_ ? ImGui::ColorPicker4("##picker", rgba, flags | ImGuiColorEditFlags_AlphaBar)
                  : ImGui::ColorPicker3("##picker", rgba, flags);
  if (changed) {
    // With alpha editing off, the stored alpha is kept as it was.
    color_ = Color{rgba[0], rgba[1], rgba[2], edit_alpha_ ? rgba[3] : color_.a};
    ctx.after_draw(*this, [this, c = color_] { color_changed.emit(c); });
  }
}

}  // namespace vorlin::ui
