/*
 * Checks the overlap test between oriented boxes and the trigger areas built on such volumes. A
 * fixture sets a pile's area just above a table, lets card bodies fall and logs each entry and
 * exit the area signals. Bodies move and overlaps are found as the tree advances, so a test
 * changes something, advances some frames and compares the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/physics/kinematic_body.hpp"
#include "engine/physics/oriented_box.hpp"
#include "engine/physics/static_body.hpp"

using namespace vorlin;

namespace {

// Sizes are half extents, measured from the centre. Yaw turns about y and tilt about x, both in
// radians.
OrientedBox world_box(Vec3 half, Vec3 at, double yaw = 0.0, double tilt = 0.0) {
  Transform t;
  t.basis = basis_from_euler({tilt, yaw, 0.0});
  t.origin = at;
  BoxShape shape;
  shape.half_extents = half;
  return make_world_box(t, shape);
}

// The quick answer for a centre inside the other box must be the full test's answer.
TEST(BoxOverlap, AgreesWithTheFullTest) {
  // The card is 0.011 thick. The area spans y from 0.10 to 0.40 around its centre at 0.25.
  const Vec3 card(0.3, 0.0055, 0.45), area(0.35, 0.15, 0.5);
  const OrientedBox pile = world_box(area, {0, 0.25, 0});
  // Touching is not overlapping: the stacked cards have centres 0.1165 - 0.1055 = 0.011 apart,
  // exactly one thickness, and the card beside the pile sits at 0.35 + 0.3 = 0.65. The sheet of
  // zero thickness still overlaps, as it lies inside the pile.
  const struct {
    const char* name;
    OrientedBox a, b;
    bool overlap;
  } cases[] = {
      {"turned card in the pile", pile, world_box(card, {0.1, 0.2, 0}, 0.3, 0.05), true},
      {"pile around a card seen from the card", world_box(card, {0, 0.2, 0}, 0.7), pile, true},
      {"flat sheet in the pile", pile, world_box({0.3, 0.0, 0.45}, {0, 0.25, 0}), true},
      {"card laid exactly on a card", world_box(card, {0, 0.1055, 0}),
       world_box(card, {0, 0.1165, 0}), false},
      {"card beside the pile", pile, world_box(card, {0.65, 0.2, 0}), false},
      {"card under the pile, corner apart", pile, world_box(card, {0.6, 0.05, 0.9}, 0.5), false},
      {"card reaching in from outside", pile, world_box(card, {0.6, 0.2, 0}, 0.4), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(boxes_overlap(c.a, c.b), c.overlap) << c.name;
    // penetration holds a value only when the boxes overlap, so both functions must give the same
    // verdict.
    EXPECT_EQ(penetration(c.a, c.b).has_value(), c.overlap) << c.name;
  }
}

class Dropping : public KinematicBody3D {
 public:
  explicit Dropping(std::string name) : KinematicBody3D(std::move(name)) {
    add_box({0.3, 0.0055, 0.45});
    set_physics_process(true);
  }
  // Falls at a constant 5 units per second with no gathering speed, so positions after a given
  // time are easy to work out.
  void physics_process(double dt) override { move_and_collide({0, -5 * dt, 0}); }
};

// A pile's trigger volume on a table, with a log of what it reported.
class Areas : public ::testing::Test {
 protected:
  Areas() {
    auto& table = tree.root().add<StaticBody3D>("Table");
    // The table's top is at y = 0.1, level with the bottom of the area, so a card at rest has its
    // centre at 0.1 + 0.0055 = 0.1055, inside the area.
    table.add_box({10, 0.1, 10});
    area = &tree.root().add<Area3D>("Pile");
    area->add_box({0.35, 0.15, 0.5});
    area->set_position({0, 0.25, 0});
    area->set_collision_mask(0b10);  // cards only, not the table
    area->body_entered.connect([this](Node* n) { log.push_back("in " + n->name()); });
    area->body_exited.connect([this](Node* n) { log.push_back("out " + n->name()); });
  }
  // Layer 0b10 is the one the area looks for; mask 0b11 lets the card collide with bodies on
  // either of the two layers.
  Dropping& card(const std::string& name, Vec3 pos) {
    auto& c = tree.root().add<Dropping>(name);
    c.set_collision_layer(0b10);
    c.set_collision_mask(0b11);
    c.set_position(pos);
    return c;
  }
  std::vector<std::string> log;  // outlives the tree: tearing it down reports exits too
  SceneTree tree;
  // Not an owner: the tree owns the area, and the pointer is good as long as the tree keeps it.
  Area3D* area = nullptr;
};

TEST_F(Areas, ABodyFallingInIsReportedOnceAndRestsInside) {
  auto& c = card("Card", {0, 1.5, 0});
  // Five frames lower the card by about 0.42 to y = 1.08, still well above the area's top at 0.40.
  tree.advance_frames(5);
  EXPECT_TRUE(log.empty());
  tree.advance(2.0);
  EXPECT_EQ(log, std::vector<std::string>{"in Card"});
  // The area is not solid: the card went through it and lies on the table.
  EXPECT_NEAR(c.position().y, 0.1055, 1e-4);
  EXPECT_EQ(area->overlapping_bodies(), std::vector<Node*>{&c});

  c.set_position({3, 0.1055, 0});  // dragged away
  tree.advance_frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"in Card", "out Card"}));
  EXPECT_FALSE(area->has_overlapping_bodies());
}

TEST_F(Areas, MaskDecidesWhichBodiesCount) {
  auto& c = card("Card", {0, 0.2, 0});
  c.set_collision_layer(0b01);
  tree.advance_frames(3);
  EXPECT_TRUE(log.empty());
  // The card now lies within the area, and only its layer changes. 0b11 shares a bit with the mask
  // 0b10 where 0b01 shared none, so the next frame reports it as an entry.
  c.set_collision_layer(0b11);
  tree.advance_frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"in Card"});
}

TEST_F(Areas, LeavingTheTreeOrStoppingMonitoringReportsAnExit) {
  auto& a = card("A", {0, 0.2, 0});
  auto& b = card("B", {0.1, 0.3, 0});
  tree.advance_frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"in A", "in B"}));

  // A handler that frees what it hears about must not leave the area holding a dead body.
  area->body_exited.connect([](Node* n) { n->queue_free(); });
  a.queue_free();
  tree.advance_frames(1);
  EXPECT_EQ(log.back(), "out A");
  EXPECT_EQ(area->overlapping_bodies(), std::vector<Node*>{&b});

  // Switching monitoring off reports the exit at once, before another frame runs.
  area->set_monitoring(false);
  EXPECT_EQ(log.back(), "out B");
  tree.advance_frames(2);  // B is freed by the handler; nothing more is reported
  // The four entries are A and B going in, then A and B coming out; freeing B afterwards must not
  // report its exit twice.
  EXPECT_EQ(log.size(), 4u);
  EXPECT_FALSE(area->has_overlapping_bodies());

  auto& c = card("C", {0, 0.2, 0});
  // Monitoring starts afresh, so a body already inside counts as entering.
  area->set_monitoring(true);
  tree.advance_frames(1);
  EXPECT_EQ(log.back(), "in C");
  EXPECT_EQ(area->overlapping_bodies(), std::vector<Node*>{&c});
}

TEST_F(Areas, AMovingAreaPicksUpRestingBodies) {
  auto& c = card("Card", {3, 0.11, 0});
  tree.advance_frames(2);
  EXPECT_TRUE(log.empty());
  // Here the area comes to the body: the card already rests on the table at x = 3, and the entry
  // must be noticed all the same.
  area->set_position({3, 0.25, 0});
  tree.advance_frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"in Card"});
  EXPECT_TRUE(area->overlaps_body(c));
}

}  // namespace
