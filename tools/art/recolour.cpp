/*
 * Finds the background pixels of a picture and paints or counts them. Both public functions go
 * through the same walk, so the count matches what recolouring would paint.
 */
#include "tools/art/recolour.hpp"

#include <algorithm>
#include <array>

namespace vorlin::art {
namespace {

using Rgba8 = std::array<std::uint8_t, 4>;

Rgba8 pixel_at(const RgbaImage& image, std::size_t i) {
  return {image.pixels[i * 4], image.pixels[i * 4 + 1], image.pixels[i * 4 + 2],
          image.pixels[i * 4 + 3]};
}

// Calls `paint(i)` for every pixel the replacement paints.
template <typename Paint>
void walk_replacement(const RgbaImage& image, Paint paint) {
  const Rgba8 transparent{0, 0, 0, 0};
  Rgba8 key = transparent;
  const std::size_t count = image.pixels.size() / 4;
  for (std::size_t i = 0; i < count; ++i) {
    const Rgba8 p = pixel_at(image, i);
    // The key is set once, by the first pixel that is not transparent black; until then such
    // pixels match and are painted. With T for transparent black, the row T T A T A B paints
    // pixels 0, 1, 2 and 4: the later T no longer matches.
    if (key == transparent) key = p;
    if (p == key) paint(i);
  }
}

}  // namespace

RgbaImage recoloured(RgbaImage image, Rgba colour) {
  const RgbaImage original = image;
  walk_replacement(original, [&](std::size_t i) {
    image.pixels[i * 4] = to_byte(colour.r);
    image.pixels[i * 4 + 1] = to_byte(colour.g);
    image.pixels[i * 4 + 2] = to_byte(colour.b);
    image.pixels[i * 4 + 3] = 255;
  });
  return image;
}

std::size_t recoloured_count(const RgbaImage& image) {
  std::size_t n = 0;
  walk_replacement(image, [&](std::size_t) { ++n; });
  return n;
}

}  // namespace vorlin::art
