// The common base of physics nodes (static bodies, kinematic bodies, areas): a shape made of
// boxes, collision layer and mask bits, pointer picking, and membership in the tree's
// physics world while the node is inside the tree.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/input_event.hpp"
#include "engine/core/node3d.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/collision_shape.hpp"

namespace vorlin {

class Camera3D;
class PhysicsWorld;
struct PhysicsEntry;

class CollisionObject3D : public Node3D {
 public:
  enum class Kind { STATIC, KINEMATIC, AREA };

  ~CollisionObject3D() override;

  Kind kind() const { return kind_; }
  // Areas are volumes only: rays and moving bodies pass through them.
  bool is_solid() const { return kind_ != Kind::AREA; }

  // --- Shape ---
  const CollisionShape& shape() const { return shape_; }
  void set_shape(CollisionShape shape);
  void add_box(const Vec3& half_extents, const Vec3& local_offset = Vec3(0.0));
  void clear_shape() { set_shape({}); }

  // --- Filtering: an object sees another when its mask shares a bit with the other's layer ---
  uint32_t collision_layer() const { return layer_; }
  uint32_t collision_mask() const { return mask_; }
  void set_collision_layer(uint32_t layer);
  void set_collision_mask(uint32_t mask);

  // --- Pointer picking: the nearest pickable object under the pointer gets the event ---
  bool input_ray_pickable() const { return pickable_; }
  void set_input_ray_pickable(bool pickable);
  // camera, event, hit position, surface normal
  Signal<Camera3D*, InputEvent&, Vec3, Vec3> input_event;

  // The world's record while registered (null outside the tree).
  PhysicsEntry* physics_entry() const { return entry_; }

 protected:
  CollisionObject3D(std::string name, Kind kind) : Node3D(std::move(name)), kind_(kind) {}
  // The world this object is registered with (null outside the tree).
  PhysicsWorld* world() const { return world_; }

  // Registration and transform sync must not be lost by an override that forgets the base:
  // subclasses use ready() and the tree_exiting signal instead.
  void enter_tree() final;
  void exit_tree() final;
  void on_transform_changed() final;

 private:
  friend class PhysicsWorld;

  Kind kind_;
  CollisionShape shape_;
  uint32_t layer_ = 1;
  uint32_t mask_ = 1;
  bool pickable_ = true;
  PhysicsWorld* world_ = nullptr;
  PhysicsEntry* entry_ = nullptr;
};

}  // namespace vorlin
