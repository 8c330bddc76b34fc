// A solid body moved by code: move_and_collide sweeps its boxes along a displacement, stops it
// just short of the first solid body in the way and reports that contact.
#pragma once

#include <optional>

#include "engine/physics/collision_object.hpp"
#include "engine/physics/physics_hits.hpp"

namespace vorlin {

class KinematicBody3D : public CollisionObject3D {
 public:
  explicit KinematicBody3D(std::string name = "KinematicBody3D")
      : CollisionObject3D(std::move(name), Kind::KINEMATIC) {}

  // Moves by `motion` up to the first contact with a solid body whose layer meets this body's
  // mask, leaving a gap of PhysicsWorld::SAFE_MARGIN. A body found overlapping another is
  // pushed out first. With test_only the body stays where it is.
  std::optional<Collision> move_and_collide(const Vec3& motion, bool test_only = false);
  // Whether move_and_collide(motion) would meet something.
  bool test_move(const Vec3& motion) { return move_and_collide(motion, true).has_value(); }

  // Moves the node by a world-space offset without touching its rotation.
  void translate_global(const Vec3& offset);
};

}  // namespace vorlin
