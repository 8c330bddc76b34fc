#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/physics/kinematic_body.hpp"
#include "engine/physics/static_body.hpp"

using namespace vorlin;

namespace {

class Dropping : public KinematicBody3D {
 public:
  explicit Dropping(std::string name) : KinematicBody3D(std::move(name)) {
    add_box({0.3, 0.0055, 0.45});
    set_physics_process(true);
  }
  void physics_process(double dt) override { move_and_collide({0, -5 * dt, 0}); }
};

// A pile's trigger volume on a table, with a log of what it reported.
class Areas : public ::testing::Test {
 protected:
  Areas() {
    auto& table = tree.root().add<StaticBody3D>("Table");
    table.add_box({10, 0.1, 10});
    area = &tree.root().add<Area3D>("Pile");
    area->add_box({0.35, 0.15, 0.5});
    area->set_position({0, 0.25, 0});
    area->set_collision_mask(0b10);  // cards only, not the table
    area->body_entered.connect([this](Node* n) { log.push_back("in " + n->name()); });
    area->body_exited.connect([this](Node* n) { log.push_back("out " + n->name()); });
  }
  Dropping& card(const std::string& name, Vec3 pos) {
    auto& c = tree.root().add<Dropping>(name);
    c.set_collision_layer(0b10);
    c.set_collision_mask(0b11);
    c.set_position(pos);
    return c;
  }
  std::vector<std::string> log;  // outlives the tree: tearing it down reports exits too
  SceneTree tree;
  Area3D* area = nullptr;
};

TEST_F(Areas, ABodyFallingInIsReportedOnceAndRestsInside) {
  auto& c = card("Card", {0, 1.5, 0});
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

  area->set_monitoring(false);
  EXPECT_EQ(log.back(), "out B");
  tree.advance_frames(2);  // B is freed by the handler; nothing more is reported
  EXPECT_EQ(log.size(), 4u);
  EXPECT_FALSE(area->has_overlapping_bodies());

  auto& c = card("C", {0, 0.2, 0});
  area->set_monitoring(true);
  tree.advance_frames(1);
  EXPECT_EQ(log.back(), "in C");
  EXPECT_EQ(area->overlapping_bodies(), std::vector<Node*>{&c});
}

TEST_F(Areas, AMovingAreaPicksUpRestingBodies) {
  auto& c = card("Card", {3, 0.11, 0});
  tree.advance_frames(2);
  EXPECT_TRUE(log.empty());
  area->set_position({3, 0.25, 0});
  tree.advance_frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"in Card"});
  EXPECT_TRUE(area->overlaps_body(c));
}

}  // namespace
