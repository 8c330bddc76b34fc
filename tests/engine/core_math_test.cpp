/*
 * Checks smooth_step at five points and intersect_plane against hits worked out by hand, including
 * lines that meet the plane behind their origin and directions that give no single hit.
 */
#include <gtest/gtest.h>

#include "engine/core/math.hpp"

using namespace vorlin;

namespace {

TEST(CoreMath, SmoothStep) {
  // The values follow 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
  const std::pair<double, double> cases[] = {
      {0.0, 0.0}, {0.25, 0.15625}, {0.5, 0.5}, {0.75, 0.84375}, {1.0, 1.0}};
  for (const auto& [t, expected] : cases) EXPECT_DOUBLE_EQ(smooth_step(t), expected) << t;
}

TEST(CoreMath, IntersectPlaneMeetsTheLineEvenBehindItsOrigin) {
  const Vec3 up{0, 1, 0};
  struct Case {
    Vec3 origin, dir, expected;
  };
  // In the oblique case the height 2 - 0.5s reaches 1 at s = 2, which gives x = 2.
  const Case cases[] = {
      {{1, 5, 2}, {0, -1, 0}, {1, 1, 2}},    // straight down onto the table top at y = 1
      {{0, 2, 0}, {1, -0.5, 0}, {2, 1, 0}},  // oblique, direction not normalised
      {{0, 5, 0}, {0, 2, 0}, {0, 1, 0}},     // pointing away: s is negative
  };
  for (const auto& c : cases) {
    const auto hit = intersect_plane(c.origin, c.dir, {0, 1, 0}, up);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(glm::length(*hit - c.expected), 0.0, 1e-12);
  }
}

TEST(CoreMath, IntersectPlaneRefusesParallelRays) {
  EXPECT_FALSE(intersect_plane({0, 5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}));
  // An origin already in the plane is refused too, as is the zero direction below.
  EXPECT_FALSE(intersect_plane({0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}));
  EXPECT_FALSE(intersect_plane({0, 5, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}));
}

}  // namespace
