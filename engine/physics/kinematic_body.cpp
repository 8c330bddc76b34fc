#include "engine/physics/kinematic_body.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"

namespace vorlin {

std::optional<Collision> KinematicBody3D::move_and_collide(const Vec3& motion, bool test_only) {
  // Outside a tree there is nothing to meet.
  if (!is_inside_tree()) {
    if (!test_only) translate_global(motion);
    return std::nullopt;
  }
  return get_tree().physics().move_body(*this, motion, test_only);
}

void KinematicBody3D::translate_global(const Vec3& offset) {
  // Going through set_global_position would rebuild the Euler angles from the basis on every
  // step; a local offset keeps the rotation exactly as it was.
  const Node3D* parent3d = parent_3d();
  if (!parent3d) {
    set_position(position() + offset);
    return;
  }
  const Mat3& basis = parent3d->global_transform().basis;
  set_position(position() + (basis == Mat3(1.0) ? offset : glm::inverse(basis) * offset));
}

}  // namespace vorlin
