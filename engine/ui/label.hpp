// A text label: colour, size, alignment inside its rect, word wrap, optional background and
// drop shadow. Labels let the pointer through.
#pragma once

#include <optional>
#include <string>

#include "engine/core/color.hpp"
#include "engine/ui/align.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/game_style.hpp"

namespace vorlin::ui {

class Label : public Control {
 public:
  explicit Label(std::string name = "Label", std::string text = {});

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  const Color& color() const { return color_; }
  void set_color(Color color) { color_ = color; }
  HAlign h_align() const { return h_align_; }
  VAlign v_align() const { return v_align_; }
  void set_align(HAlign h, VAlign v = VAlign::TOP) {
    h_align_ = h;
    v_align_ = v;
  }
  // Breaks lines at the rect's width; without it, long lines run past the rect.
  bool autowrap() const { return autowrap_; }
  void set_autowrap(bool wrap) { autowrap_ = wrap; }
  // A filled box behind the text (a colour swatch, a badge); none by default.
  const std::optional<Color>& background() const { return background_; }
  void set_background(std::optional<Color> color) { background_ = color; }
  bool shadow() const { return shadow_; }
  void set_shadow(bool shadow) { shadow_ = shadow; }
  // A wrapped text too long for the rect is drawn smaller until it fits, rather than running
  // over what lies below it.
  bool shrink_to_fit() const { return shrink_to_fit_; }
  void set_shrink_to_fit(bool shrink) { shrink_to_fit_ = shrink; }
  bool bold() const { return bold_; }
  void set_bold(bool bold) { bold_ = bold; }

  bool draws() const override { return !text_.empty() || background_.has_value(); }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  std::string text_;
  Color color_ = palette::TEXT;
  HAlign h_align_ = HAlign::LEFT;
  VAlign v_align_ = VAlign::TOP;
  bool autowrap_ = false;
  std::optional<Color> background_;
  bool shadow_ = false;
  bool bold_ = false;
  bool shrink_to_fit_ = false;
};

}  // namespace vorlin::ui
