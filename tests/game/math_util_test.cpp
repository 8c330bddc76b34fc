#include <gtest/gtest.h>

#include "engine/core/random.hpp"
#include "game/shell/math_util.hpp"

using namespace vorlin;

namespace {

TEST(MathUtil, SmoothStep) {
  const std::pair<double, double> cases[] = {
      {0.0, 0.0}, {0.25, 0.15625}, {0.5, 0.5}, {0.75, 0.84375}, {1.0, 1.0}};
  for (const auto& [t, expected] : cases) EXPECT_DOUBLE_EQ(MathUtil::smooth_step(t), expected) << t;
}

TEST(MathUtil, IntersectPlaneMeetsTheLineEvenBehindItsOrigin) {
  const Vec3 up{0, 1, 0};
  struct Case {
    Vec3 origin, dir, expected;
  };
  const Case cases[] = {
      {{1, 5, 2}, {0, -1, 0}, {1, 1, 2}},    // straight down onto the table top at y = 1
      {{0, 2, 0}, {1, -0.5, 0}, {2, 1, 0}},  // oblique, direction not normalised
      {{0, 5, 0}, {0, 2, 0}, {0, 1, 0}},     // pointing away: s is negative
  };
  for (const auto& c : cases) {
    const auto hit = MathUtil::intersect_plane(c.origin, c.dir, {0, 1, 0}, up);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(glm::length(*hit - c.expected), 0.0, 1e-12);
  }
}

TEST(MathUtil, IntersectPlaneRefusesParallelRays) {
  EXPECT_FALSE(MathUtil::intersect_plane({0, 5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}));
  EXPECT_FALSE(MathUtil::intersect_plane({0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}));
  EXPECT_FALSE(MathUtil::intersect_plane({0, 5, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}));
}

TEST(MathUtil, GenUniqueStringDrawsFromTheGivenGenerator) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  RandomNumberGenerator rng, twin;
  rng.seed_from_text("seat");
  twin.seed_from_text("seat");
  const std::string code = MathUtil::gen_unique_string(rng, 8);
  ASSERT_EQ(code.size(), 8u);
  // Seat codes follow one another through the shared generator, so the draw must be exactly one
  // next_u32() per character.
  for (const char c : code) EXPECT_EQ(c, alphabet[twin.next_u32() % 62]);
  EXPECT_EQ(rng.next_u32(), twin.next_u32());
  EXPECT_EQ(MathUtil::gen_unique_string(rng, 0), "");
  EXPECT_EQ(MathUtil::gen_unique_string(rng, -3), "");
}

}  // namespace
