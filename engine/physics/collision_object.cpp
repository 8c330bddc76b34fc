/*
 * Keeps the physics world in step with a node's shape, filter bits and position while it is in the
 * tree. Entering registers the object, and later moves and setting changes are passed on through
 * world_. Outside the tree that pointer is null, so the setters only store their value.
 */
#include "engine/physics/collision_object.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"

namespace vorlin {

CollisionObject3D::~CollisionObject3D() {
  // Nodes leave the tree before they die; this only guards against a broken teardown order.
  if (world_) world_->remove_object(*this, false);
}

void CollisionObject3D::enter_tree() {
  get_tree().physics().add_object(*this);
}

void CollisionObject3D::exit_tree() {
  if (world_) world_->remove_object(*this);
}

void CollisionObject3D::on_transform_changed() {
  if (world_) world_->object_moved(*this);
}

void CollisionObject3D::set_shape(CollisionShape shape) {
  shape_ = std::move(shape);
  if (world_) world_->object_changed(*this);
}

// Notifies the world once per call: five boxes added here mean five notices, while a shape built
// first and given to set_shape means one.
void CollisionObject3D::add_box(const Vec3& half_extents, const Vec3& local_offset) {
  shape_.add_box(half_extents, local_offset);
  if (world_) world_->object_changed(*this);
}

void CollisionObject3D::set_collision_layer(uint32_t layer) {
  if (layer == layer_) return;
  layer_ = layer;
  if (world_) world_->object_changed(*this);
}

void CollisionObject3D::set_collision_mask(uint32_t mask) {
  if (mask == mask_) return;
  mask_ = mask;
  if (world_) world_->object_changed(*this);
}

void CollisionObject3D::set_input_ray_pickable(bool pickable) {
  if (pickable == pickable_) return;
  pickable_ = pickable;
  if (world_) world_->object_changed(*this);
}

}  // namespace vorlin
