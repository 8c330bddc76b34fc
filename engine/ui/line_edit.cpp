/*
 * Wraps ImGui's text input and keeps two copies of the text in step: text_ and the buffer ImGui
 * edits while the field is active. Changes made by code go into text_ and raise changed_by_code_,
 * which makes the next draw() drop ImGui's copy. Edits made in ImGui are found by comparing text_
 * before and after the widget, and their signals are queued until after drawing, whereas
 * type_text() and submit() emit at once. The length limit is applied by cut_to() for code and by
 * on_text_event() for typing.
 */
#include "engine/ui/line_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/draw_context.hpp"
#include "engine/ui/frame_notes.hpp"
#include "engine/ui/imgui_convert.hpp"
#include "engine/ui/utf8.hpp"

namespace vorlin::ui {

namespace {
constexpr std::string_view DOT = "\xE2\x80\xA2";  // U+2022 BULLET

std::string cut_to(std::string text, size_t max_length) {
  // The limit counts characters but resize() counts bytes, so the offset is looked up first: three
  // two-byte letters with a limit of 2 are cut at byte 4, not in the middle of a letter.
  if (max_length > 0) text.resize(utf8_offset(text, max_length));
  return text;
}
}  // namespace

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::STOP);
}

void LineEdit::set_text(std::string text) {
  text_ = cut_to(std::move(text), max_length_);
  changed_by_code_ = true;
}

void LineEdit::set_max_length(size_t length) {
  max_length_ = length;
  // Sends the current text through set_text() to cut it. This raises changed_by_code_ even when
  // nothing was cut.
  set_text(std::move(text_));
}

std::string LineEdit::displayed_text() const {
  if (!secret_) return text_;
  std::string dots;
  for (size_t i = utf8_length(text_); i > 0; --i) dots += DOT;
  return dots;
}

bool LineEdit::type_text(std::string_view text) {
  if (!accepts_user_input() || !editable_) return false;
  const std::string before = text_;
  text_ = cut_to(text_ + std::string(text), max_length_);
  changed_by_code_ = true;
  // A field that is already full accepts the call and returns true, but emits nothing because the
  // text is unchanged.
  if (text_ != before) text_changed.emit(text_);
  return true;
}

bool LineEdit::submit() {
  if (!accepts_user_input()) return false;
  text_entered.emit(text_);
  return true;
}

// Static because ImGui takes a plain function pointer; the field itself arrives as UserData, set
// from the this pointer passed in draw().
int LineEdit::on_text_event(ImGuiInputTextCallbackData* data) {
  auto* self = static_cast<LineEdit*>(data->UserData);
  switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackCharFilter:
      // Refusing the key keeps the caret where it is, which a cut after the fact would not.
      return self->max_length_ > 0 && utf8_length(self->text_) >= self->max_length_ ? 1 : 0;
    case ImGuiInputTextFlags_CallbackEdit: {
      if (self->max_length_ == 0) return 0;
      const std::string_view buf(data->Buf, static_cast<size_t>(data->BufTextLen));
      const int cut = static_cast<int>(utf8_offset(buf, self->max_length_));
      // The filter above looks at text_, which does not yet hold characters still arriving, so a
      // paste can run past the limit. DeleteChars trims the live buffer and keeps ImGui's caret
      // and length right.
      if (cut < data->BufTextLen) data->DeleteChars(cut, data->BufTextLen - cut);
      return 0;
    }
    case ImGuiInputTextFlags_CallbackCompletion:
      // Only recorded here, because the callback runs inside the widget; draw() acts on it
      // afterwards. Shift is read now, while the key press is current.
      self->tab_pressed_ = true;
      self->tab_backwards_ = ImGui::GetIO().KeyShift;
      return 0;
    default:
      return 0;
  }
}

void LineEdit::draw(DrawContext& ctx, const Rect2& rect) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Pads the frame to fill the rect's height: a 16 pixel font in a 40 pixel rect gets 12 above and
  // below. A rect lower than the font gets 0.
  const float pad_y =
      std::max(0.0f, (static_cast<float>(rect.size.y) - ImGui::GetFontSize()) * 0.5f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, std::floor(pad_y)));
  ImGui::SetCursorScreenPos(to_im(rect.position));
  ImGui::SetNextItemWidth(static_cast<float>(rect.size.x));

  // Must use the same label and ID scope as the widget below, or the active check would never
  // match.
  const ImGuiID id = ImGui::GetID("##edit");
  // ImGui edits its own copy while the field is active; text set by code must replace it, so
  // the field lets go for a frame and takes the focus back with the new text.
  if (changed_by_code_ && ImGui::GetActiveID() == id) {
    ImGui::ClearActiveID();
    focus_requested_ = true;
  }
  // Cleared for an inactive field too, since ImGui then reads text_ afresh anyway.
  changed_by_code_ = false;
  // Applies to the next widget submitted, so it has to stay ahead of the text input.
  if (focus_requested_) ImGui::SetKeyboardFocusHere();
  focus_requested_ = false;

  ImGuiInputTextFlags flags =
      ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCharFilter |
      ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_CallbackCompletion;
  if (secret_) flags |= ImGuiInputTextFlags_Password;
  if (!editable_) flags |= ImGuiInputTextFlags_ReadOnly;

  note_text(text_);
  note_text(placeholder_);
  const std::string before = text_;
  // In secret mode ImGui would show stars; its glyphs are hidden and dots drawn over them.
  if (secret_) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
  const bool entered = ImGui::InputTextWithHint("##edit", placeholder_.c_str(), &text_, flags,
                                                &LineEdit::on_text_event, this);
  // Must be popped before the dots are drawn, as they take their colour from ImGuiCol_Text and
  // would be transparent too.
  if (secret_) ImGui::PopStyleColor();
  // Refers to the last item submitted, so no other widget may come between.
  has_focus_ = ImGui::IsItemActive();
  if (secret_) draw_secret_dots(rect, id);
  ImGui::PopStyleVar();

  // The text is copied into the callback, so listeners get the value of this edit even if text_
  // changes before the callback runs.
  if (text_ != before) ctx.after_draw(*this, [this, t = text_] { text_changed.emit(t); });
  if (entered) ctx.after_draw(*this, [this, t = text_] { text_entered.emit(t); });
  if (tab_pressed_) {
    // Tab leaves the field, as in every form: the field lets go and the next control has the
    // keyboard.
    ImGui::ClearActiveID();
    ctx.focus_next_after(*this, tab_backwards_);
  }
  tab_pressed_ = false;
}

void LineEdit::draw_secret_dots(const Rect2& field, unsigned item_id) const {
  ImFont* font = ImGui::GetFont();
  const ImFontGlyph* star = font->FindGlyph('*');
  if (!star) return;
  const float size = ImGui::GetFontSize();
  // ImGui lays the masked text out with the star's advance, so the dots sit where stars would.
  const float advance = star->AdvanceX * size / font->FontSize;
  // Null when ImGui holds no edit state for this field; the dots are then unscrolled and no caret
  // is drawn.
  const ImGuiInputTextState* state = ImGui::GetInputTextState(item_id);
  const float pad_x = ImGui::GetStyle().FramePadding.x;
  const float x0 = static_cast<float>(field.position.x) + pad_x - (state ? state->ScrollX : 0.0f);
  const float cy = static_cast<float>(field.center().y);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 clip_a(static_cast<float>(field.position.x) + pad_x * 0.5f,
                      static_cast<float>(field.position.y));
  const ImVec2 clip_b(static_cast<float>(field.end().x) - pad_x * 0.5f,
                      static_cast<float>(field.end().y));
  ImGui::PushClipRect(clip_a, clip_b, true);
  const ImU32 col = ImGui::GetColorU32(ImGuiCol_Text);
  const size_t n = utf8_length(text_);
  // Each dot sits in the middle of its cell: with an advance of 10 they fall at x0 + 5, 15 and 25.
  for (size_t i = 0; i < n; ++i)
    dl->AddCircleFilled(ImVec2(x0 + advance * (static_cast<float>(i) + 0.5f), cy), size * 0.17f,
                        col, 12);
  if (state) {
    // The caret blinks in a 1.2 second cycle, 0.8 on and 0.4 off, and stays on while CursorAnim is
    // zero or negative.
    const bool blink_on = !ImGui::GetIO().ConfigInputTextCursorBlink || state->CursorAnim <= 0.0f ||
                          std::fmod(state->CursorAnim, 1.2f) <= 0.8f;
    if (blink_on) {
      // The cursor is a character index, so 2 puts the caret between the second and third dot. The
      // half pixel centres the thin line on a pixel column.
      const float cx = std::floor(x0 + advance * static_cast<float>(state->Stb.cursor)) + 0.5f;
      dl->AddLine(ImVec2(cx, cy - size * 0.5f), ImVec2(cx, cy + size * 0.5f), col);
    }
  }
  ImGui::PopClipRect();
}

}  // namespace vorlin::ui
