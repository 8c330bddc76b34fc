// The tree's collision world: Bullet's collision world keeps the objects and their broadphase
// (a dynamic AABB tree); exact box tests in double precision decide contacts. It moves
// kinematic bodies, reports bodies entering and leaving areas after each physics step,
// answers ray queries and routes pointer presses to the object under the pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/input_event.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/oriented_box.hpp"
#include "engine/physics/physics_hits.hpp"

struct btDbvtNode;

namespace vorlin {

class SceneTree;
class Node;
class CollisionObject3D;
class KinematicBody3D;
class Area3D;
struct PhysicsEntry;

class PhysicsWorld {
 public:
  // The gap a stopped body keeps to what it met: small against a card's 0.011, large against
  // rounding, so a resting body finds the same contact every step without creeping.
  static constexpr double SAFE_MARGIN = 1e-6;
  static constexpr uint32_t ALL_LAYERS = 0xffffffffu;

  explicit PhysicsWorld(SceneTree& tree);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Called by the tree after each physics step's physics_process calls: reports bodies that
  // entered or left areas since the last step.
  void detect_area_overlaps();

  // The first solid body on the segment whose layer meets `mask`; areas do not stop rays, and
  // a body the segment starts in is not hit.
  std::optional<RayHit> intersect_ray(const Vec3& from, const Vec3& to, uint32_t mask = ALL_LAYERS,
                                      std::span<const Node* const> exclude = {});

  struct PickHit {
    CollisionObject3D* object;
    Vec3 position;
    Vec3 normal;
  };
  // The nearest input_ray_pickable object (area or body) on the segment that can process now.
  std::optional<PickHit> pick_ray(const Vec3& from, const Vec3& to);

  size_t object_count() const { return entries_.size(); }

  // --- Used by the physics nodes ---
  void add_object(CollisionObject3D& object);
  // `notify` reports the body as exited to the areas it was inside.
  void remove_object(CollisionObject3D& object, bool notify = true);
  void object_moved(CollisionObject3D& object);
  // Shape, layer, mask or pickability changed.
  void object_changed(CollisionObject3D& object);
  std::optional<Collision> move_body(KinematicBody3D& body, const Vec3& motion, bool test_only);
  void monitoring_changed(Area3D& area);
  std::vector<Node*> overlapping_bodies(const Area3D& area) const;

 private:
  struct Bullet;
  struct AreaEvent;
  enum class Space { SOLIDS, AREAS };

  void sync();
  void tidy_broadphase();
  void sync_entry(PhysicsEntry& entry);
  void update_broadphase_box(PhysicsEntry& entry, const Vec3& moved_by);
  void rebuild_shape(PhysicsEntry& entry);
  void mark_moved(PhysicsEntry& entry);
  // Fills candidates_ with the objects of `space` whose broadphase box meets [lo, hi].
  void gather(Space space, const Vec3& lo, const Vec3& hi);
  // Appends to candidates_ the objects of `space` whose broadphase box meets the segment.
  void gather_ray(Space space, const Vec3& from, const Vec3& to);
  void update_area(PhysicsEntry& area);
  void update_body(PhysicsEntry& body);
  void enter(PhysicsEntry& area, PhysicsEntry& body);
  void leave(PhysicsEntry& area, PhysicsEntry& body);
  void emit_events();
  void handle_input(InputEvent& event);

  SceneTree& tree_;
  std::unique_ptr<Bullet> bullet_;
  std::vector<std::unique_ptr<PhysicsEntry>> entries_;
  std::vector<PhysicsEntry*> sync_list_;     // transform or shape changed since the last sync
  std::vector<PhysicsEntry*> overlap_list_;  // area membership to decide again
  std::vector<PhysicsEntry*> candidates_;    // scratch for broadphase queries
  std::vector<const btDbvtNode*> walk_stack_;
  std::vector<PhysicsEntry*> others_;      // scratch for move_body
  std::vector<OrientedBox> moving_boxes_;  // scratch for move_body
  std::vector<AreaEvent> events_;
  std::vector<PhysicsEntry*> inside_now_, inside_before_;  // scratch for area membership
  // A leaf was moved, added or removed since the broadphase trees were last tidied.
  bool tree_changed_ = true;
  uint64_t next_id_ = 1;
  size_t pickable_count_ = 0;
};

}  // namespace vorlin
