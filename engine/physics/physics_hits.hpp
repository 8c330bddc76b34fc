// What the physics queries report: the contact of a kinematic move and the hit of a ray.
#pragma once

#include "engine/core/math.hpp"

namespace vorlin {

class Node;

// The first contact met by KinematicBody3D::move_and_collide.
struct Collision {
  Node* collider = nullptr;    // the body that was hit
  Vec3 position{0.0};          // a point of the contact region, world space
  Vec3 normal{0.0, 1.0, 0.0};  // the collider's surface normal, towards the moving body
  Vec3 travel{0.0};            // how far the body moved
  Vec3 remainder{0.0};         // the part of the motion that was not made
  double fraction = 0.0;       // travelled part of the motion, 0 to 1
};

// The first solid body on a segment.
struct RayHit {
  Node* collider = nullptr;
  Vec3 position{0.0};
  Vec3 normal{0.0, 1.0, 0.0};
};

}  // namespace vorlin
