/*
 * Finds which footprints differ between two frames and reduces their rectangles to a short list.
 * Both frames are sorted by digest and merged, leaving the unmatched rectangles; these are joined
 * first where they overlap, then by least added area until the limit is met. Empty rectangles are
 * dropped on the way in.
 */
#include "engine/render/changed_region.hpp"

#include <algorithm>
#include <limits>

namespace vorlin {

PixelRect bounding(const PixelRect& a, const PixelRect& b) {
  // An empty rectangle's x and y must not stretch the result.
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect clipped(const PixelRect& r, int width, int height) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// Beyond this many changed footprints the pairwise joining would cost more than it saves.
constexpr size_t MOST_LISTED = 48;

std::vector<SurfaceFootprint> by_digest(std::span<const SurfaceFootprint> footprints) {
  std::vector<SurfaceFootprint> sorted;
  sorted.reserve(footprints.size());
  for (const SurfaceFootprint& f : footprints)
    if (!f.rect.empty()) sorted.push_back(f);
  std::sort(sorted.begin(), sorted.end(), [](const SurfaceFootprint& a, const SurfaceFootprint& b) {
    return a.digest < b.digest;
  });
  return sorted;
}

// The rectangles of the footprints in only one of the two sorted lists.
std::vector<PixelRect> unmatched(const std::vector<SurfaceFootprint>& a,
                                 const std::vector<SurfaceFootprint>& b) {
  std::vector<PixelRect> out;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Equal digests cancel one for one. Digests 1, 1, 3 against 1, 3, 4 leave the second 1 and the
    // 4.
    if (j == b.size() || (i < a.size() && a[i].digest < b[j].digest)) {
      out.push_back(a[i++].rect);
    } else if (i == a.size() || b[j].digest < a[i].digest) {
      out.push_back(b[j++].rect);
    } else {
      ++i;
      ++j;
    }
  }
  return out;
}

// Joins rectangles that overlap until none does.
void join_overlapping(std::vector<PixelRect>& rects) {
  // Each join starts the scan again, because the grown rectangle may now meet one already passed.
  // Every join removes a rectangle, so the loop ends.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size() && !joined; ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        if (rects[i].meets(rects[j])) {
          rects[i] = bounding(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
  }
}

// Joins the pair whose bounding rectangle adds the least area to theirs.
void join_cheapest_pair(std::vector<PixelRect>& rects) {
  // Needs at least two rectangles, which the loop in joined_regions ensures.
  size_t best_i = 0, best_j = 1;
  long long best = std::numeric_limits<long long>::max();
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j) {
      // Two 10 × 10 squares with a gap of 10 between them have a 30 × 10 bound: 300 - 100 - 100
      // adds 100 pixels.
      const long long added =
          bounding(rects[i], rects[j]).area() - rects[i].area() - rects[j].area();
      if (added < best) {
        best = added;
        best_i = i;
        best_j = j;
      }
    }
  rects[best_i] = bounding(rects[best_i], rects[best_j]);
  // best_j is greater than best_i, so erasing it leaves the joined rectangle in place.
  rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(best_j));
}

}  // namespace

std::vector<PixelRect> changed_regions(std::span<const SurfaceFootprint> before,
                                       std::span<const SurfaceFootprint> after, size_t most) {
  return joined_regions(unmatched(by_digest(before), by_digest(after)), most);
}

std::vector<PixelRect> joined_regions(std::vector<PixelRect> rects, size_t most) {
  std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
  // A limit of 0 is treated like 1, so changes are never lost.
  if (rects.size() > MOST_LISTED || (most <= 1 && !rects.empty())) {
    PixelRect all;
    for (const PixelRect& r : rects) all = bounding(all, r);
    return {all};
  }
  join_overlapping(rects);
  while (rects.size() > std::max<size_t>(most, 1)) {
    join_cheapest_pair(rects);
    // The new bound may cover part of a third rectangle.
    join_overlapping(rects);
  }
  return rects;
}

}  // namespace vorlin
