// Which parts of the screen a new frame changes. Every surface of a view leaves a footprint: the
// rectangle of pixels it may cover and a fingerprint of all that decides those pixels. Between two
// frames of one view (same camera, size, lights), a pixel can differ only where a footprint came
// or went, so only there need the kept picture of the scene be drawn again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorlin {

// A rectangle of pixels counted GL's way, from the bottom-left corner.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
  bool meets(const PixelRect& o) const {
    return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding both (an empty one holds nothing).
PixelRect bounding(const PixelRect& a, const PixelRect& b);
// `r` cut to the screen's `width` × `height` pixels.
PixelRect clipped(const PixelRect& r, int width, int height);

struct SurfaceFootprint {
  std::uint64_t digest = 0;
  PixelRect rect;
};

// The rectangles to draw again when the view's surfaces go from `before` to `after`: the
// footprints found in only one of them (as multisets: two equal surfaces count twice), joined
// into at most `most` rectangles. Rectangles that overlap are joined, and while there are too
// many the pair whose joining adds the least area; so many small changes that listing them
// would cost more than it saves become one rectangle around them all.
std::vector<PixelRect> changed_regions(std::span<const SurfaceFootprint> before,
                                       std::span<const SurfaceFootprint> after, size_t most);
// The same joining for any rectangles: the parts of a frame that two kinds of change touch.
std::vector<PixelRect> joined_regions(std::vector<PixelRect> rects, size_t most);

}  // namespace vorlin
