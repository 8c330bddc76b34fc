// A node with a 3D transform: local position, Euler rotation (radians) and scale, composed
// with its parent's world transform.
#pragma once

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"

namespace vorlin {

class Node3D : public Node {
 public:
  explicit Node3D(std::string name = "Node3D") : Node(std::move(name)) {}

  // --- Local transform (relative to the nearest Node3D ancestor) ---
  const Vec3& position() const { return position_; }
  const Vec3& rotation() const { return rotation_; }
  const Vec3& scale() const { return scale_; }
  void set_position(const Vec3& p);
  void set_rotation(const Vec3& euler);
  void set_scale(const Vec3& s);
  Transform transform() const;
  void set_transform(const Transform& t);

  // --- World transform ---
  const Transform& global_transform() const;
  void set_global_transform(const Transform& t);
  Vec3 global_position() const { return global_transform().origin; }
  void set_global_position(const Vec3& p);
  Vec3 global_rotation() const { return euler_from_basis(global_transform().basis); }
  void set_global_rotation(const Vec3& euler);

  // Rotates about the node's own (local) axis, after its current rotation.
  void rotate_object_local(const Vec3& axis, double angle);
  // Rotates about an axis of the parent's space.
  void rotate(const Vec3& axis, double angle);
  void translate(const Vec3& offset) { set_position(position_ + offset); }
  // Turns the node so that its -Z axis points at `target` (world space).
  void look_at(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

  // Visibility for drawing; a hidden node hides its subtree.
  bool visible() const { return visible_; }
  void set_visible(bool v) { visible_ = v; }
  bool is_visible_in_tree() const;

  void propagate_transform_changed() override;
  Node3D* as_node3d() override { return this; }
  const Node3D* as_node3d() const override { return this; }
  // The nearest ancestor that is a Node3D (the space of the local transform), or null.
  Node3D* parent_3d() const;

 protected:
  // Called after this node's world transform changed (physics bodies sync here).
  virtual void on_transform_changed() {}

 private:
  Vec3 position_{0.0};
  Vec3 rotation_{0.0};
  Vec3 scale_{1.0};
  // Moving bodies change their position on every physics step but rarely their rotation, so
  // the rotation-and-scale basis is kept apart from the position and rebuilt only when needed.
  mutable Mat3 local_basis_{1.0};
  mutable bool basis_dirty_ = false;
  mutable Transform global_cache_;
  mutable bool global_dirty_ = true;
  bool visible_ = true;
};

}  // namespace vorlin
