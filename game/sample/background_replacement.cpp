/*
 * Works on raw 8-bit RGBA bytes to make a small square picture from a captured view. The steps
 * share no state: cropping returns a new image, while painting and scaling change theirs in place.
 * The screen's take_image crops, paints, then scales, so the exact colour match sees captured
 * pixels, not resampled ones.
 */
#include "game/sample/background_replacement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vorlin {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

std::uint8_t to_byte(double component) {
  // Clamping first keeps the cast within 0 to 255; 0.5 gives 127.5, stored as 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

Rgba to_rgba(const Color& c) {
  return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
}

// The smallest `target` times a power of two that is at least `size`.
int doubled_at_least(int target, int size) {
  // Needs a target of at least 1, since doubling zero would never end.
  int length = target;
  while (length < size) length *= 2;
  return length;
}

}  // namespace

void replace_background(Image& picture, Color sentinel, Color paint) {
  const Rgba unset = to_rgba(sentinel);
  const Rgba painted = to_rgba(paint);
  Rgba key = unset;
  // The raw bytes run row by row from the top, each row from the left: the order of the walk.
  const auto pixels = picture.data();
  for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
    const Rgba pixel{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    // Leading sentinel pixels leave the key unchanged and are painted; once it changes, later
    // sentinel pixels are kept.
    if (key == unset) key = pixel;
    if (pixel == key) std::copy(painted.begin(), painted.end(), pixels.begin() + i);
  }
}

Image crop_square(const Image& picture, glm::ivec2 corner, int side) {
  Image square(side, side, Color{0.0, 0.0, 0.0, 0.0});
  const int x0 = std::max(corner.x, 0);
  const int y0 = std::max(corner.y, 0);
  const int x1 = std::min(corner.x + side, picture.width());
  const int y1 = std::min(corner.y + side, picture.height());
  if (x0 >= x1 || y0 >= y1) return square;
  const auto from = picture.data();
  const auto to = square.data();
  const size_t row_bytes = static_cast<size_t>(x1 - x0) * 4;
  for (int y = y0; y < y1; ++y) {
    const size_t src = (static_cast<size_t>(y) * picture.width() + x0) * 4;
    // Measured from the unclipped corner: with corner.x at -10, picture column 0 lands in square
    // column 10.
    const size_t dst =
        (static_cast<size_t>(y - corner.y) * side + static_cast<size_t>(x0 - corner.x)) * 4;
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(src), row_bytes,
                to.begin() + static_cast<std::ptrdiff_t>(dst));
  }
  return square;
}

void scale_picture(Image& picture, int width, int height) {
  if (picture.empty() || width < 1 || height < 1) {
    picture.resize(width, height);  // reports the refusal
    return;
  }
  // For 350 to 256 this gives 512, halved once below.
  int w = doubled_at_least(width, picture.width());
  int h = doubled_at_least(height, picture.height());
  picture.resize(w, h);
  while (w > width || h > height) {
    // The max holds a finished side at its target while the other keeps halving.
    w = std::max(width, w / 2);
    h = std::max(height, h / 2);
    picture.resize(w, h);
  }
}

}  // namespace vorlin
