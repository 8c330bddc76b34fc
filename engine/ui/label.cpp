#include "engine/ui/label.hpp"

#include <imgui.h>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/imgui_convert.hpp"
#include "engine/ui/text_draw.hpp"

namespace vorlin::ui {

Label::Label(std::string name, std::string text)
    : Control(std::move(name)), text_(std::move(text)) {}

void Label::draw(DrawContext& ctx, const Rect2& rect) {
  if (background_) {
    ImGui::GetWindowDrawList()->AddRectFilled(to_im(rect.position), to_im(rect.end()),
                                              to_u32(*background_), 6.0f);
  }
  // Unwrapped text may run past the rect, as a label's text does; only the screen clips it.
  ImGui::PushClipRect(ImVec2(0.0f, 0.0f), to_im(ctx.viewport()), false);
  TextStyle style{color_, h_align_, v_align_, autowrap_, {}, bold_, shrink_to_fit_};
  if (shadow_) style.shadow = palette::SHADOW;
  draw_text(rect, text_, style);
  ImGui::PopClipRect();
}

}  // namespace vorlin::ui
