// The colour sample's picture steps: cutting a square out of a captured view and painting the
// background of a picture, keyed on its first pixel that differs from a sentinel colour.
#pragma once

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"
#include "engine/io/image.hpp"

namespace vorlin {

// Paints a picture's background with `paint`. The key starts as `sentinel` and becomes the first
// pixel (rows from the top, each from the left) whose colour differs from it; that pixel, every
// pixel visited before it and every later pixel of the key colour are painted. Pixels are
// compared as loaded (8-bit components, exactly), never with painted values.
void replace_background(Image& picture, Color sentinel, Color paint);

// The `side` x `side` square of `picture` whose top-left corner is `corner`. What falls outside
// the picture is transparent black, as if the view had nothing there.
Image crop_square(const Image& picture, glm::ivec2 corner, int side);

// Scales `picture` to `width` x `height` through enlargements and exact halvings only: the
// engine's resampler trips over some shrinking ratios (350 to 256, for one), never over these.
void scale_picture(Image& picture, int width, int height);

}  // namespace vorlin
