#include "engine/render/changed_region.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vorlin {
namespace {

long long total_area(const std::vector<PixelRect>& rects) {
  long long a = 0;
  for (const PixelRect& r : rects) a += r.area();
  return a;
}

bool covers(const std::vector<PixelRect>& rects, const PixelRect& r) {
  for (const PixelRect& c : rects)
    if (c.x <= r.x && c.y <= r.y && c.x + c.w >= r.x + r.w && c.y + c.h >= r.y + r.h) return true;
  return false;
}

TEST(ChangedRegion, OnlyFootprintsThatCameOrWentAreDrawnAgain) {
  const PixelRect a{10, 10, 20, 20}, b{100, 10, 20, 20}, c{10, 100, 20, 20};
  const std::vector<SurfaceFootprint> before = {{1, a}, {2, b}, {3, c}};
  EXPECT_TRUE(changed_regions(before, before, 4).empty()) << "nothing changed";
  // The same surfaces listed in another order change nothing.
  EXPECT_TRUE(changed_regions(before, {{{3, c}, {1, a}, {2, b}}}, 4).empty());

  // Surface 2 moved: both where it was and where it is.
  const PixelRect moved{110, 15, 20, 20};
  const auto regions = changed_regions(before, {{{1, a}, {4, moved}, {3, c}}}, 4);
  ASSERT_EQ(regions.size(), 1u) << "the two overlap and are joined";
  EXPECT_TRUE(covers(regions, b) && covers(regions, moved));
  EXPECT_FALSE(regions[0].meets(a) || regions[0].meets(c));

  // A surface gone, and one new.
  const auto gone = changed_regions(before, {{{1, a}, {2, b}}}, 4);
  EXPECT_EQ(gone, std::vector<PixelRect>{c});
  const auto come = changed_regions({{{1, a}}}, {{{1, a}, {5, b}}}, 4);
  EXPECT_EQ(come, std::vector<PixelRect>{b});

  // Two equal surfaces count twice: one of them going is a change.
  EXPECT_EQ(changed_regions({{{7, a}, {7, a}}}, {{{7, a}}}, 4), std::vector<PixelRect>{a});
  // A surface off the screen leaves no footprint.
  EXPECT_TRUE(changed_regions({{{8, PixelRect{}}}}, {}, 4).empty());
}

TEST(ChangedRegion, ManyChangesAreJoinedIntoAFewRegions) {
  std::vector<SurfaceFootprint> before, after;
  // Eight small changes along the screen's left and right edges.
  for (int i = 0; i < 4; ++i) {
    before.push_back({static_cast<std::uint64_t>(i), {0, i * 100, 10, 10}});
    before.push_back({static_cast<std::uint64_t>(10 + i), {1000, i * 100, 10, 10}});
  }
  for (const size_t most : {size_t{1}, size_t{2}, size_t{4}}) {
    const auto regions = changed_regions(before, after, most);
    EXPECT_LE(regions.size(), most);
    for (const SurfaceFootprint& f : before) EXPECT_TRUE(covers(regions, f.rect)) << most;
    if (most == 2) {
      EXPECT_LT(total_area(regions), 40 * 320) << "each edge's column on its own";
    }
  }
  // Beyond what is worth listing, one region around them all.
  std::vector<SurfaceFootprint> crowd;
  for (int i = 0; i < 200; ++i)
    crowd.push_back({static_cast<std::uint64_t>(i), {i * 5, i * 3, 4, 4}});
  const auto all = changed_regions(crowd, {}, 4);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (PixelRect{0, 0, 199 * 5 + 4, 199 * 3 + 4}));
}

TEST(ChangedRegion, RectanglesAreCutToTheScreenAndJoinedByTheirBounds) {
  EXPECT_EQ(clipped({-5, -5, 20, 20}, 10, 8), (PixelRect{0, 0, 10, 8}));
  EXPECT_TRUE(clipped({50, 50, 5, 5}, 10, 10).empty());
  EXPECT_EQ(bounding({0, 0, 2, 2}, {5, 6, 1, 1}), (PixelRect{0, 0, 6, 7}));
  EXPECT_EQ(bounding({}, {5, 6, 1, 1}), (PixelRect{5, 6, 1, 1}));
  EXPECT_FALSE((PixelRect{0, 0, 5, 5}).meets({5, 0, 5, 5})) << "edges that touch do not overlap";
}

}  // namespace
}  // namespace vorlin
