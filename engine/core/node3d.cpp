/*
 * Keeps a node's local position, Euler rotation and scale as the source and derives the local
 * basis and the world transform from them when they are read. A local change sends a notice down
 * the subtree that marks the cached world transforms stale. World-space setters convert into the
 * parent's space first and then take the same local path.
 */
#include "engine/core/node3d.hpp"

#include <cmath>

namespace vorlin {

namespace {
Mat3 axis_angle(const Vec3& axis, double angle) {
  return Mat3(glm::mat3_cast(glm::angleAxis(angle, glm::normalize(axis))));
}
// Scales the columns, so the scale acts along the node's own axes, before the rotation. scale_of()
// reads it back as column lengths, which are never negative.
Mat3 scaled(const Mat3& rot, const Vec3& s) {
  Mat3 m = rot;
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  return m;
}
Vec3 scale_of(const Mat3& m) {
  return {glm::length(m[0]), glm::length(m[1]), glm::length(m[2])};
}
}  // namespace

Node3D* Node3D::parent_3d() const {
  for (Node* p = parent(); p; p = p->parent())
    if (Node3D* n3 = p->as_node3d()) return n3;
  return nullptr;
}

void Node3D::set_position(const Vec3& p) {
  position_ = p;
  propagate_transform_changed();
}
void Node3D::set_rotation(const Vec3& euler) {
  rotation_ = euler;
  basis_dirty_ = true;
  propagate_transform_changed();
}
void Node3D::set_scale(const Vec3& s) {
  scale_ = s;
  basis_dirty_ = true;
  propagate_transform_changed();
}

Transform Node3D::transform() const {
  if (basis_dirty_) {
    local_basis_ = scaled(basis_from_euler(rotation_), scale_);
    basis_dirty_ = false;
  }
  return {local_basis_, position_};
}

void Node3D::set_transform(const Transform& t) {
  position_ = t.origin;
  scale_ = scale_of(t.basis);
  rotation_ = euler_from_basis(t.basis);
  basis_dirty_ = true;
  propagate_transform_changed();
}

const Transform& Node3D::global_transform() const {
  if (global_dirty_) {
    const Node3D* p = parent_3d();
    // A stale ancestor refreshes its own cache within this call, so a read costs one product per
    // stale level.
    global_cache_ = p ? p->global_transform() * transform() : transform();
    global_dirty_ = false;
  }
  return global_cache_;
}

void Node3D::set_global_transform(const Transform& t) {
  const Node3D* p = parent_3d();
  set_transform(p ? p->global_transform().inverse() * t : t);
}

void Node3D::set_global_position(const Vec3& p) {
  Transform t = global_transform();
  t.origin = p;
  set_global_transform(t);
}

void Node3D::set_global_rotation(const Vec3& euler) {
  Transform t = global_transform();
  t.basis = scaled(basis_from_euler(euler), scale_of(t.basis));
  set_global_transform(t);
}

void Node3D::rotate_object_local(const Vec3& axis, double angle) {
  // Multiplying on the right turns about the node's own axes; rotate() multiplies on the left to
  // turn about the parent's. Scale stays out of both products.
  const Mat3 rot = basis_from_euler(rotation_) * axis_angle(axis, angle);
  rotation_ = euler_from_basis(rot);
  basis_dirty_ = true;
  propagate_transform_changed();
}

void Node3D::rotate(const Vec3& axis, double angle) {
  const Mat3 rot = axis_angle(axis, angle) * basis_from_euler(rotation_);
  rotation_ = euler_from_basis(rot);
  basis_dirty_ = true;
  propagate_transform_changed();
}

void Node3D::look_at(const Vec3& target, const Vec3& up) {
  const Vec3 eye = global_position();
  const Vec3 forward = glm::normalize(target - eye);
  Vec3 right = glm::cross(forward, up);
  // Looking along `up` leaves no sideways direction, so Z stands in: forward (0, -1, 0) then gives
  // right (-1, 0, 0).
  if (glm::length(right) < 1e-9) right = glm::cross(forward, Vec3(0, 0, 1));
  right = glm::normalize(right);
  const Vec3 true_up = glm::cross(right, forward);
  Transform t = global_transform();
  t.basis = scaled(Mat3(right, true_up, -forward), scale_of(t.basis));
  set_global_transform(t);
}

bool Node3D::is_visible_in_tree() const {
  for (const Node* n = this; n; n = n->parent())
    if (const Node3D* n3 = n->as_node3d(); n3 && !n3->visible_) return false;
  return true;
}

void Node3D::propagate_transform_changed() {
  // Marked before the hook runs, so a hook that reads global_transform() gets the new value.
  global_dirty_ = true;
  on_transform_changed();
  for (const auto& c : children()) c->propagate_transform_changed();
}

}  // namespace vorlin
