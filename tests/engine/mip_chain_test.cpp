/*
 * Checks the levels that mip_chain() builds from a base image, first their count and sizes, then
 * the rounding of the averaged bytes. The base is not among the levels returned, so index 0 is the
 * first halving.
 */
#include "engine/render/mip_chain.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vorlin {
namespace {

TEST(MipChain, HalvesEachSideDownToOnePixel) {
  // Sides halve rounding down but stop at 1, so 5x1 gives 2x1 and then 1x1. A 1x1 or an empty base
  // has nothing to halve and gives no levels.
  const struct {
    int w, h;
    std::vector<std::pair<int, int>> sizes;
  } cases[] = {
      {256, 384, {{128, 192}, {64, 96}, {32, 48}, {16, 24}, {8, 12}, {4, 6}, {2, 3}, {1, 1}}},
      {5, 1, {{2, 1}, {1, 1}}},
      {1, 3, {{1, 1}}},
      {1, 1, {}},
      {0, 0, {}},
  };
  for (const auto& c : cases) {
    const auto levels = mip_chain(Image(c.w, c.h));
    ASSERT_EQ(levels.size(), c.sizes.size()) << c.w << "x" << c.h;
    for (size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].width(), c.sizes[i].first) << c.w << "x" << c.h << " level " << i + 1;
      EXPECT_EQ(levels[i].height(), c.sizes[i].second) << c.w << "x" << c.h << " level " << i + 1;
    }
  }
}

TEST(MipChain, EachTexelIsTheRoundedMeanOfTheOnesItCovers) {
  Image base(3, 2);
  // Column pairs (0, 1) make the one texel; the odd third column has no partner.
  const std::uint8_t values[2][3] = {{10, 20, 250}, {30, 41, 250}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) base.data()[(y * 3 + x) * 4 + c] = values[y][x];
  const auto levels = mip_chain(base);
  ASSERT_EQ(levels.size(), 1u);
  ASSERT_EQ(levels[0].width(), 1);
  ASSERT_EQ(levels[0].height(), 1);
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(levels[0].data()[c], 25) << "channel " << c;  // (10 + 20 + 30 + 41 + 2) / 4
}

TEST(MipChain, ThinPicturesAverageAlongTheirLongSide) {
  Image column(1, 4);
  const std::uint8_t values[4] = {0, 255, 100, 101};
  // With a width of 1 and four bytes a texel, row y starts at y * 4. Only the first channel is set
  // and checked.
  for (int y = 0; y < 4; ++y) column.data()[y * 4] = values[y];
  const auto levels = mip_chain(column);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].data()[0], 128);  // (0 + 255 + 0 + 255 + 2) / 4
  EXPECT_EQ(levels[0].data()[4], 101);  // (100 + 101 + 100 + 101 + 2) / 4
  // The second level is averaged from the rounded first one: the base values taken directly would
  // give (0 + 255 + 100 + 101 + 2) / 4 = 114.
  EXPECT_EQ(levels[1].data()[0], 115);  // (128 + 101 + 128 + 101 + 2) / 4
}

}  // namespace
}  // namespace vorlin
