// The physics world's record of one registered object (internal to engine/physics).
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/collision_object.hpp"
#include "engine/physics/oriented_box.hpp"

namespace vorlin {

struct PhysicsEntry {
  CollisionObject3D* node = nullptr;
  uint64_t id = 0;   // registration order: breaks ties so that every peer sees the same contact
  size_t index = 0;  // position in the world's entry list
  CollisionObject3D::Kind kind = CollisionObject3D::Kind::STATIC;
  uint32_t layer = 1;
  uint32_t mask = 1;
  bool pickable = true;
  bool needs_sync = false;
  bool needs_overlap_check = false;

  std::vector<OrientedBox> boxes;  // world space, current after sync
  // The world basis `boxes` were made with; while it holds, a sync only moves their centres.
  Mat3 synced_basis{1.0};
  bool basis_synced = false;
  Vec3 aabb_min{0.0}, aabb_max{0.0};
  // The larger box the broadphase holds for it, which contains aabb_min..aabb_max.
  Vec3 fat_min{0.0}, fat_max{0.0};
  bool has_fat_box = false;
  // For an area, the bodies inside in order of entry; for a body, the areas it is inside.
  std::vector<PhysicsEntry*> touching;

  btCollisionObject object;
  btCompoundShape compound{false};
  std::vector<std::unique_ptr<btBoxShape>> box_shapes;
  Vec3 bullet_scale{1.0};

  bool solid() const { return kind != CollisionObject3D::Kind::AREA; }
  bool is_area() const { return kind == CollisionObject3D::Kind::AREA; }
};

}  // namespace vorlin
