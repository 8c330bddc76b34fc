// The look of the game's 2D controls: one palette shared by the ImGui style and the controls'
// default colours, so every screen reads as one finished product.
#pragma once

#include "engine/core/color.hpp"

namespace vorlin::ui {

namespace palette {
inline constexpr Color TEXT{0.96, 0.97, 0.99, 1.0};
inline constexpr Color TEXT_MUTED{0.62, 0.67, 0.76, 1.0};
inline constexpr Color PANEL{0.086, 0.110, 0.161, 0.94};
inline constexpr Color PANEL_BORDER{0.27, 0.33, 0.45, 0.70};
inline constexpr Color TITLE{0.13, 0.17, 0.25, 1.0};
inline constexpr Color FIELD{0.047, 0.063, 0.098, 1.0};
inline constexpr Color FIELD_HOVERED{0.075, 0.098, 0.145, 1.0};
inline constexpr Color BUTTON{0.188, 0.435, 0.871, 1.0};
inline constexpr Color BUTTON_HOVERED{0.259, 0.522, 0.949, 1.0};
inline constexpr Color BUTTON_ACTIVE{0.141, 0.345, 0.722, 1.0};
inline constexpr Color ACCENT{0.369, 0.941, 0.502, 1.0};
inline constexpr Color SHADOW{0.0, 0.0, 0.0, 0.55};
}  // namespace palette

// Rounded corners, roomy padding and the palette above on the current ImGui context. The render
// helper may call it once after creating the context; draw_controls applies it itself when it
// finds ImGui's own style still in place.
void apply_game_style();
// Whether the current ImGui context wears the game's style.
bool game_style_applied();

}  // namespace vorlin::ui
