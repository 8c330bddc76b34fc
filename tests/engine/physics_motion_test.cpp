#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/kinematic_body.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/static_body.hpp"

using namespace vorlin;

namespace {

constexpr double CARD = 0.011;
constexpr double TABLE_TOP = 0.1;

// Falls every physics step, as a resting card does, and remembers what it met.
class Faller : public KinematicBody3D {
 public:
  explicit Faller(std::string name, Vec3 half) : KinematicBody3D(std::move(name)) {
    add_box(half);
    set_physics_process(true);
  }
  void physics_process(double dt) override { last = move_and_collide(Vec3(0, -5 * dt, 0)); }
  std::optional<Collision> last;
};

class Motion : public ::testing::Test {
 protected:
  Motion() {
    table = &tree.root().add<StaticBody3D>("Table");
    table->add_box(Vec3(10, 0.1, 10));
  }
  Faller& card(const std::string& name, Vec3 pos) {
    auto& c = tree.root().add<Faller>(name, Vec3(0.3, CARD / 2, 0.45));
    c.set_position(pos);
    return c;
  }
  SceneTree tree;
  StaticBody3D* table = nullptr;
};

TEST_F(Motion, FallingBoxStopsOnTheTableAndStaysPut) {
  auto& box = tree.root().add<Faller>("Box", Vec3(0.5));
  box.set_position({0.3, 2.0, -0.2});
  tree.advance(1.0);
  ASSERT_TRUE(box.last.has_value());
  EXPECT_EQ(box.last->collider, table);
  EXPECT_NEAR(box.global_position().y, TABLE_TOP + 0.5, 1e-4);
  EXPECT_GT(box.global_position().y, TABLE_TOP + 0.5);  // touching, not inside
  EXPECT_NEAR(box.last->normal.y, 1.0, 1e-12);
  EXPECT_NEAR(box.last->position.y, TABLE_TOP, 1e-12);
  EXPECT_NEAR(box.last->position.x, 0.3, 1e-12);
  EXPECT_EQ(box.last->fraction, 0.0);
  EXPECT_EQ(box.last->remainder, Vec3(0, -5.0 / 60.0, 0));

  // Thousands of resting steps later it has not moved by a single bit.
  const Vec3 rest = box.global_position();
  tree.advance(60.0);
  EXPECT_EQ(box.global_position(), rest);
}

TEST_F(Motion, ReportsTravelAndRemainderOfAPartialMove) {
  auto& box = tree.root().add<KinematicBody3D>("Box");
  box.add_box(Vec3(0.5));
  box.set_position({0, 1.0, 0});
  // 0.4 of free fall before the bottom face meets the table top, out of 1.0 asked.
  const auto hit = box.move_and_collide({0, -1.0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->fraction, 0.4, 1e-4);
  EXPECT_NEAR(hit->travel.y, -0.4, 1e-4);
  EXPECT_NEAR(hit->remainder.y, -0.6, 1e-4);
  EXPECT_NEAR(box.position().y, 0.6, 1e-4);

  // test_move asks without moving; a move away from the table meets nothing.
  EXPECT_TRUE(box.test_move({0, -0.1, 0}));
  EXPECT_NEAR(box.position().y, 0.6, 1e-4);
  EXPECT_FALSE(box.move_and_collide({0, 0.5, 0}).has_value());
  EXPECT_NEAR(box.position().y, 1.1, 1e-4);
}

TEST_F(Motion, CardsStackExactlyOneThicknessApart) {
  std::vector<Faller*> cards;
  for (int i = 0; i < 12; ++i)
    cards.push_back(&card("Card" + std::to_string(i), {0.05 * (i % 3), 1.0 + 0.3 * i, 0.0}));
  tree.advance(5.0);
  for (int i = 0; i < 12; ++i) {
    const double expected = TABLE_TOP + CARD / 2 + CARD * i;
    EXPECT_NEAR(cards[i]->global_position().y, expected, 1e-4) << "card " << i;
    if (i > 0) {
      EXPECT_GE(cards[i]->global_position().y - cards[i - 1]->global_position().y, CARD);
    }
  }
}

TEST_F(Motion, ABodyPlacedInsideAnotherIsPushedOutOntoIt) {
  auto& bottom = card("Bottom", {0, 0.5, 0});
  tree.advance(0.5);
  // Teleported a third of a thickness into the resting card, as a late tween might leave it.
  auto& top = card("Top", bottom.position() + Vec3(0.02, CARD * 2 / 3, 0));
  tree.advance_frames(2);
  EXPECT_NEAR(top.position().y - bottom.position().y, CARD, 1e-4);
  EXPECT_GE(top.position().y - bottom.position().y, CARD);
}

TEST_F(Motion, LayersAndMasksChooseWhatStopsABody) {
  auto& ghost = tree.root().add<KinematicBody3D>("Ghost");
  ghost.add_box(Vec3(0.5));
  ghost.set_position({0, 1.0, 0});
  ghost.set_collision_mask(0b10);  // the table is on layer 1 only
  EXPECT_FALSE(ghost.move_and_collide({0, -1.0, 0}).has_value());
  EXPECT_NEAR(ghost.position().y, 0.0, 1e-12);
  // Once it sees the table, its next move first lifts it out onto the table top.
  ghost.set_collision_mask(0b11);
  EXPECT_FALSE(ghost.move_and_collide({2.0, 0, 0}).has_value());
  EXPECT_NEAR(ghost.position().y, TABLE_TOP + 0.5, 1e-4);
  EXPECT_NEAR(ghost.position().x, 2.0, 1e-12);
}

// Rotated shapes, on the exact path for any angle and the aligned path for quarter turns.
struct RotatedCase {
  const char* name;
  Vec3 rotation;      // of the falling box
  Vec3 half;          // of the falling box
  double rest_above;  // expected height of its centre above the table top
};

class RotatedFall : public Motion, public ::testing::WithParamInterface<RotatedCase> {};

TEST_P(RotatedFall, RestsOnItsLowestPoint) {
  const RotatedCase& c = GetParam();
  auto& box = tree.root().add<Faller>("Box", c.half);
  box.set_rotation(c.rotation);
  box.set_position({0.1, 3.0, 0.2});
  tree.advance(1.5);
  ASSERT_TRUE(box.last.has_value());
  EXPECT_NEAR(box.global_position().y, TABLE_TOP + c.rest_above, 1e-4);
  EXPECT_GT(box.global_position().y, TABLE_TOP + c.rest_above - 1e-9);
}

constexpr double PI = std::numbers::pi;

INSTANTIATE_TEST_SUITE_P(
    Physics, RotatedFall,
    ::testing::Values(RotatedCase{"Diamond", {0, 0, PI / 4}, Vec3(0.5), 0.5 * std::sqrt(2.0)},
                      RotatedCase{"Corner",
                                  {std::atan(1 / std::sqrt(2.0)), 0, PI / 4},
                                  Vec3(0.5),
                                  0.5 * std::sqrt(3.0)},
                      RotatedCase{"FlippedCard", {0, 0.3, PI}, Vec3(0.3, CARD / 2, 0.45), CARD / 2},
                      RotatedCase{"StandingCard", {PI / 2, 0, 0}, Vec3(0.3, CARD / 2, 0.45), 0.45},
                      RotatedCase{"LeaningCard",
                                  {0, 0, 0.1},
                                  Vec3(0.3, CARD / 2, 0.45),
                                  0.3 * std::sin(0.1) + CARD / 2 * std::cos(0.1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Motion, SlidingIntoARotatedPileStopsAtItsSide) {
  // A pile turned by 90 degrees about y on a side seat: its long side now runs along x.
  auto& pile = tree.root().add<StaticBody3D>("Pile");
  pile.add_box(Vec3(0.3, 0.2, 0.45));
  pile.set_rotation({0, PI / 2, 0});
  pile.set_position({2.0, 0.3, 0});
  // A box turned by 30 degrees: its half width along x is 0.25 (cos 30 + sin 30) / 1.
  auto& box = tree.root().add<KinematicBody3D>("Box");
  box.add_box(Vec3(0.25, 0.1, 0.25));
  box.set_rotation({0, PI / 6, 0});
  box.set_position({0, 0.3, 0});
  const auto hit = box.move_and_collide({3.0, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, &pile);
  EXPECT_NEAR(hit->normal.x, -1.0, 1e-9);
  const double reach = 0.25 * (std::cos(PI / 6) + std::sin(PI / 6));
  EXPECT_NEAR(box.position().x, 2.0 - 0.45 - reach, 1e-4);
  EXPECT_LT(box.position().x, 2.0 - 0.45 - reach);
}

TEST_F(Motion, ABoxSlidesPastACornerThatATurnedBoxWouldMeet) {
  // Aligned, the two boxes pass 0.05 apart; turned by 45 degrees the wall's corner sticks out.
  auto& wall = tree.root().add<StaticBody3D>("Wall");
  wall.add_box(Vec3(0.5, 0.5, 0.5));
  wall.set_position({0, 0.6, 1.05});
  auto& box = tree.root().add<KinematicBody3D>("Box");
  box.add_box(Vec3(0.5, 0.4, 0.5));
  box.set_position({-3.0, 0.6, 0});
  EXPECT_FALSE(box.move_and_collide({6.0, 0, 0}).has_value());
  box.set_position({-3.0, 0.6, 0});
  wall.set_rotation({0, PI / 4, 0});
  const auto hit = box.move_and_collide({6.0, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, &wall);
  // The turned wall's face meets the box's leading top corner at z = 0.5.
  const double reach = 0.5 * std::sqrt(2.0) - (1.05 - 0.5);
  EXPECT_NEAR(box.position().x, -0.5 - reach, 1e-4);
  EXPECT_NEAR(hit->normal.x, -std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(hit->normal.z, -std::sqrt(0.5), 1e-9);
}

// Most syncs are pure translations and reuse the boxes' axes: a turn or a new box between moves
// must still be seen by the next move.
TEST_F(Motion, TurnsAndNewBoxesBetweenMovesChangeWhatIsMet) {
  auto& wall = tree.root().add<StaticBody3D>("Wall");
  wall.add_box(Vec3(0.1, 1, 1));
  wall.set_position({3, 1, 0});
  auto& bar = tree.root().add<KinematicBody3D>("Bar");
  bar.add_box(Vec3(0.5, 0.1, 0.1));  // long along x
  bar.set_position({0, 1, 0});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(bar.move_and_collide({0.1, 0, 0}).has_value());
  bar.set_rotation({0, PI / 2, 0});  // now long along z, thin along x
  ASSERT_TRUE(bar.move_and_collide({5, 0, 0}).has_value());
  EXPECT_NEAR(bar.position().x, 3 - 0.1 - 0.1, 1e-4);

  // A second box, one unit along the bar's own x (world -z after the turn), reaching past the
  // wall's far edge: a ray there now meets the bar.
  bar.move_and_collide({-1, 0, 0});
  bar.add_box(Vec3(0.1), Vec3(1.2, 0, 0));
  const auto hit =
      tree.physics().intersect_ray({bar.position().x, 5, -1.2}, {bar.position().x, -5, -1.2});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, &bar);
  EXPECT_NEAR(hit->position.y, 1.1, 1e-9);
}

// The broadphase keeps boxes a little ahead of moving bodies; what rays and moves meet is still
// exactly the body where it is now, step after step and after a jump.
TEST_F(Motion, QueriesSeeAMovingBodyExactlyWhereItIs) {
  auto& runner = tree.root().add<KinematicBody3D>("Runner");
  runner.add_box(Vec3(0.1));
  runner.set_position({0, 1, 0});
  auto ray_down_at = [&](double x) {
    return tree.physics().intersect_ray({x, 5, 0}, {x, -5, 0}, PhysicsWorld::ALL_LAYERS);
  };
  for (int i = 1; i <= 20; ++i) {
    runner.move_and_collide({0.05, 0, 0});
    const double x = 0.05 * i;
    ASSERT_TRUE(ray_down_at(x + 0.09)) << "step " << i;
    EXPECT_EQ(ray_down_at(x + 0.09)->collider, &runner);
    EXPECT_EQ(ray_down_at(x + 0.11)->collider, table) << "step " << i;  // just ahead of it
  }
  runner.set_position({-4, 1, 0});
  EXPECT_EQ(ray_down_at(-4)->collider, &runner);
  EXPECT_EQ(ray_down_at(1.0)->collider, table);
  auto& stone = tree.root().add<KinematicBody3D>("Stone");
  stone.add_box(Vec3(0.1));
  stone.set_position({-4, 3, 0});
  const auto fall = stone.move_and_collide({0, -3, 0});
  ASSERT_TRUE(fall.has_value());
  EXPECT_EQ(fall->collider, &runner);
}

}  // namespace
