/*
 * Shrinks a four-channel picture by halves until one texel is left, computing each level from the
 * one before it rather than from the base.
 */
#include "engine/render/mip_chain.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vorlin {

namespace {

Image halved(const Image& from) {
  const int w = from.width(), h = from.height();
  Image to(std::max(1, w / 2), std::max(1, h / 2));
  const auto src = from.data();
  const auto dst = to.data();
  const auto at = [w](int x, int y) { return (static_cast<size_t>(y) * w + x) * 4; };
  for (int y = 0; y < to.height(); ++y) {
    // An odd last row or column of a 1-texel-thin side is taken once, not read past the edge.
    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
    for (int x = 0; x < to.width(); ++x) {
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      const size_t out = (static_cast<size_t>(y) * to.width() + x) * 4;
      for (size_t c = 0; c < 4; ++c) {
        // Four channel values add up to at most 1020, and (1020 + 2) / 4 is 255, so the rounded
        // mean fits a byte.
        const int sum =
            src[at(x0, y0) + c] + src[at(x1, y0) + c] + src[at(x0, y1) + c] + src[at(x1, y1) + c];
        dst[out + c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return to;
}

}  // namespace

std::vector<Image> mip_chain(const Image& base) {
  std::vector<Image> levels;
  if (base.empty()) return levels;
  // An 8 x 2 base gives 4 x 1, 2 x 1 and 1 x 1. push_back may move the levels, so `from` is taken
  // afresh from back() before each further step.
  for (const Image* from = &base; from->width() > 1 || from->height() > 1; from = &levels.back()) {
    levels.push_back(halved(*from));
  }
  return levels;
}

}  // namespace vorlin
