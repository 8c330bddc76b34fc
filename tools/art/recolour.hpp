// The seat portrait's background replacement, reproduced to preview the portraits as the
// table shows them and to check that they suit it.
#pragma once

#include "tools/art/colour.hpp"
#include "tools/art/png_file.hpp"

namespace vorlin::art {

// Walks the pixels row by row from the top; the first one that is not fully transparent
// black becomes the key, and every pixel equal to the key (and the transparent black ones
// before it) is painted with `colour`.
RgbaImage recoloured(RgbaImage image, Rgba colour);
// How many pixels that replacement would paint.
std::size_t recoloured_count(const RgbaImage& image);

}  // namespace vorlin::art
