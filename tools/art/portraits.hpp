// Paints the CPU seats' pictures and the default player avatar: a figure on a plain
// background of one exact colour, which the seat portrait replaces with the seat colour.
#pragma once

#include "tools/art/canvas.hpp"
#include "tools/art/colour.hpp"

namespace vorlin::art {

inline constexpr int kPortraitSize = 256;
// No pixel of a figure has this colour, so only the background is replaced.
inline constexpr Rgba kPortraitBackground = Rgba::hex("d5dde6");

Canvas draw_cpu_portrait(int seat);
Canvas draw_default_avatar();

}  // namespace vorlin::art
