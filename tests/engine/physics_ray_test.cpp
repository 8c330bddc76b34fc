#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/physics/kinematic_body.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/render/camera3d.hpp"

using namespace vorlin;

namespace {

// Along the z axis, nearest first: an area, a card, the table edge.
class Rays : public ::testing::Test {
 protected:
  Rays() {
    area = &tree.root().add<Area3D>("Volume");
    area->add_box({1, 1, 0.5});
    area->set_position({0, 0, 2});
    card = &tree.root().add<KinematicBody3D>("Card");
    card->add_box({0.3, 0.45, 0.0055});
    card->set_position({0, 0, 0});
    card->set_collision_layer(0b10);
    wall = &tree.root().add<StaticBody3D>("Wall");
    wall->add_box({2, 2, 0.1});
    wall->set_position({0, 0, -2});
  }
  PhysicsWorld& world() { return tree.physics(); }
  SceneTree tree;
  Area3D* area = nullptr;
  KinematicBody3D* card = nullptr;
  StaticBody3D* wall = nullptr;
};

TEST_F(Rays, HitTheFirstSolidBodyThroughAreas) {
  const auto hit = world().intersect_ray({0.1, 0.2, 5}, {0.1, 0.2, -5});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, card);
  EXPECT_NEAR(hit->position.z, 0.0055, 1e-12);
  EXPECT_NEAR(hit->position.x, 0.1, 1e-12);
  EXPECT_EQ(hit->normal, Vec3(0, 0, 1));

  // Masked or excluded, the card lets the ray on to the wall.
  EXPECT_EQ(world().intersect_ray({0.1, 0.2, 5}, {0.1, 0.2, -5}, 0b01)->collider, wall);
  const Node* skip[] = {card};
  EXPECT_EQ(world()
                .intersect_ray({0.1, 0.2, 5}, {0.1, 0.2, -5}, PhysicsWorld::ALL_LAYERS, skip)
                ->collider,
            wall);
  // Too short to reach, or started inside the card: nothing / the wall.
  EXPECT_FALSE(world().intersect_ray({0.1, 0.2, 5}, {0.1, 0.2, 1}).has_value());
  EXPECT_EQ(world().intersect_ray({0.1, 0.2, 0}, {0.1, 0.2, -5})->collider, wall);
  // Missing sideways.
  EXPECT_FALSE(world().intersect_ray({3, 0, 5}, {3, 0, -5}).has_value());
}

TEST_F(Rays, FollowMovedAndTurnedBodies) {
  card->set_position({0, 0, 1.0});
  card->set_rotation({glm::radians(90.0), 0, 0});  // now flat: thin along y, long along z
  const auto hit = world().intersect_ray({0, 5, 1.3}, {0, -5, 1.3});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, card);
  EXPECT_NEAR(hit->position.y, 0.0055, 1e-12);
  EXPECT_NEAR(hit->normal.y, 1.0, 1e-12);
  card->set_rotation({glm::radians(30.0), 0, 0});
  const auto tilted = world().intersect_ray({0, 0.1, 5}, {0, 0.1, -5});
  ASSERT_TRUE(tilted.has_value());
  EXPECT_NEAR(tilted->normal.z, std::cos(glm::radians(30.0)), 1e-9);
  EXPECT_NEAR(tilted->normal.y, -std::sin(glm::radians(30.0)), 1e-9);
}

// A camera at z = 10 looking down -z; a press at the centre of the 1152x648 viewport.
class Picking : public Rays {
 protected:
  Picking() {
    auto& camera = tree.root().add<Camera3D>("Camera");
    camera.set_position({0, 0, 10});
    area->input_event.connect([this](Camera3D*, InputEvent& e, Vec3 pos, Vec3 normal) {
      if (e.is_pointer_press()) hits.push_back({"area", pos, normal});
    });
    card->input_event.connect([this](Camera3D*, InputEvent& e, Vec3 pos, Vec3 normal) {
      if (e.is_pointer_press()) hits.push_back({"card", pos, normal});
    });
  }
  void press(Vec2 at = {576, 324}) {
    tree.push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, true, at}));
    tree.advance_frames(1);
  }
  struct Hit {
    std::string who;
    Vec3 position, normal;
  };
  std::vector<Hit> hits;
};

TEST_F(Picking, APressReachesTheNearestPickableObject) {
  press();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].who, "area");
  EXPECT_NEAR(hits[0].position.z, 2.5, 1e-9);
  EXPECT_NEAR(hits[0].normal.z, 1.0, 1e-12);

  // An area that is not pickable is passed over, and so is one that stands still in a pause.
  area->set_input_ray_pickable(false);
  press();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].who, "card");
  area->set_input_ray_pickable(true);
  area->set_process_mode(ProcessMode::PAUSABLE);
  tree.set_paused(true);
  card->set_process_mode(ProcessMode::ALWAYS);
  press();
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[2].who, "card");
  tree.set_paused(false);

  // Off to the side the ray meets nothing pickable but the wall, which has no listener.
  press({20, 20});
  EXPECT_EQ(hits.size(), 3u);
}

TEST_F(Picking, AHandledEventIsNotPicked) {
  class Eater : public Node {
   public:
    Eater() : Node("Eater") { set_process_input(true); }
    void input(InputEvent& e) override { e.set_handled(); }
  };
  tree.root().add<Eater>();
  press();
  EXPECT_TRUE(hits.empty());
}

}  // namespace
