// A one-line text field: placeholder, secret mode (dots instead of the text), a length limit,
// text_changed on every user edit and text_entered on Enter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

struct ImGuiInputTextCallbackData;

namespace vorlin::ui {

class LineEdit : public Control {
 public:
  explicit LineEdit(std::string name = "LineEdit");

  const std::string& text() const { return text_; }
  // Replaces the text without any signal, cut to the length limit.
  void set_text(std::string text);
  void clear() { set_text({}); }
  const std::string& placeholder() const { return placeholder_; }
  void set_placeholder(std::string text) { placeholder_ = std::move(text); }
  bool secret() const { return secret_; }
  void set_secret(bool secret) { secret_ = secret; }
  // Limit in characters (UTF-8 code points); 0 means none. Lowering it cuts the text.
  size_t max_length() const { return max_length_; }
  void set_max_length(size_t length);
  bool editable() const { return editable_; }
  void set_editable(bool editable) { editable_ = editable; }
  // What the field shows: the text, or one dot per character in secret mode.
  std::string displayed_text() const;

  // The user types `text` at the end of the field: as much as the limit allows goes in, and
  // text_changed follows if anything changed. False when the field takes no user input.
  bool type_text(std::string_view text);
  // The user presses Enter: text_entered with the current text.
  bool submit();

  Signal<const std::string&> text_changed;
  Signal<const std::string&> text_entered;

  bool has_focus() const { return has_focus_; }
  void grab_focus() override { focus_requested_ = true; }
  bool focusable() const override { return true; }
  bool draws() const override { return true; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  // ImGui's text callback: keeps typing and pasting within the limit, and catches Tab.
  static int on_text_event(ImGuiInputTextCallbackData* data);
  void draw_secret_dots(const Rect2& field, unsigned item_id) const;

  std::string text_;
  std::string placeholder_;
  size_t max_length_ = 0;
  bool secret_ = false;
  bool editable_ = true;
  bool has_focus_ = false;
  bool focus_requested_ = false;
  bool tab_backwards_ = false;
  bool changed_by_code_ = false;
  bool tab_pressed_ = false;
};

}  // namespace vorlin::ui
