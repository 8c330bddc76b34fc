// Helpers shared by the physics world's source files (internal to engine/physics).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/physics/physics_world.hpp"

class btBroadphaseProxy;

namespace vorlin {

struct PhysicsEntry;

// The world's record behind a broadphase proxy.
PhysicsEntry* entry_of(const btBroadphaseProxy* proxy);

// A body entering or leaving an area, reported after the world's lists are consistent. Handlers
// may free nodes or move bodies, so each report checks that both sides still exist.
struct PhysicsWorld::AreaEvent {
  Area3D* area;
  CollisionObject3D* body;
  std::weak_ptr<const void> area_life, body_life;
  uint64_t area_id, body_id;
  bool entered;

  static AreaEvent make(const PhysicsEntry& area, const PhysicsEntry& body, bool entered);
  // `body_left`: the body has just left the world (it is still alive but unregistered).
  void emit(bool body_left = false) const;
};

}  // namespace vorlin
