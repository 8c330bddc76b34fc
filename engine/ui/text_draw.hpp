// Draws a block of text into a rect with the current ImGui font: each line aligned on its own,
// optional word wrap at the rect's width, optional drop shadow for text over the 3D table.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/color.hpp"
#include "engine/ui/align.hpp"
#include "engine/ui/rect2.hpp"

namespace vorlin::ui {

struct TextStyle {
  Color color;
  HAlign h_align = HAlign::LEFT;
  VAlign v_align = VAlign::TOP;
  bool wrap = false;
  std::optional<Color> shadow;
  // The window loads the bold face as the atlas's second font; without it, the regular one.
  bool bold = false;
  // Wrapped text taller than the rect is drawn smaller until it fits (down to half its size).
  bool shrink_to_fit = false;
};

// Needs a current ImGui window (draw_controls provides one per control).
void draw_text(const Rect2& rect, std::string_view text, const TextStyle& style);

}  // namespace vorlin::ui
