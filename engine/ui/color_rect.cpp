/*
 * Fills the control's laid-out rectangle with one flat colour, alpha included, through the current
 * ImGui window's draw list.
 */
#include "engine/ui/color_rect.hpp"

#include <imgui.h>

#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

ColorRect::ColorRect(std::string name, Color color) : Control(std::move(name)), color_(color) {}

void ColorRect::draw(DrawContext&, const Rect2& rect) {
  ImGui::GetWindowDrawList()->AddRectFilled(to_im(rect.position), to_im(rect.end()),
                                            to_u32(color_));
}

}  // namespace vorlin::ui
