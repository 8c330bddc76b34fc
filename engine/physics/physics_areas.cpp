// Area membership: which bodies are inside which areas, decided again only for objects that
// moved or changed since the last physics step.
#include <algorithm>

#include "engine/physics/area3d.hpp"
#include "engine/physics/physics_entry.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/physics_world_internal.hpp"

namespace vorlin {

namespace {

bool overlap(const PhysicsEntry& a, const PhysicsEntry& b) {
  for (const OrientedBox& ba : a.boxes)
    for (const OrientedBox& bb : b.boxes)
      if (boxes_overlap(ba, bb)) return true;
  return false;
}

bool contains(const std::vector<PhysicsEntry*>& list, const PhysicsEntry* e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

bool by_id(const PhysicsEntry* a, const PhysicsEntry* b) {
  return a->id < b->id;
}

bool monitors(const PhysicsEntry& area) {
  return static_cast<const Area3D*>(area.node)->monitoring();
}

// Whether `area` tracks `body` and their boxes overlap.
bool inside(const PhysicsEntry& area, const PhysicsEntry& body) {
  return body.solid() && (area.mask & body.layer) != 0 && overlap(area, body);
}

}  // namespace

PhysicsWorld::AreaEvent PhysicsWorld::AreaEvent::make(const PhysicsEntry& area,
                                                      const PhysicsEntry& body, bool entered) {
  return AreaEvent{static_cast<Area3D*>(area.node),
                   body.node,
                   area.node->watch(),
                   body.node->watch(),
                   area.id,
                   body.id,
                   entered};
}

void PhysicsWorld::AreaEvent::emit(bool body_left) const {
  if (area_life.expired() || body_life.expired()) return;
  const PhysicsEntry* a = area->physics_entry();
  if (!a || a->id != area_id || !area->monitoring()) return;
  if (!body_left) {
    const PhysicsEntry* b = body->physics_entry();
    if (!b || b->id != body_id) return;
  }
  if (entered)
    area->body_entered.emit(body);
  else
    area->body_exited.emit(body);
}

void PhysicsWorld::detect_area_overlaps() {
  tidy_broadphase();
  if (overlap_list_.empty()) return;
  sync();
  std::vector<PhysicsEntry*> dirty = std::move(overlap_list_);
  overlap_list_.clear();
  for (PhysicsEntry* e : dirty) e->needs_overlap_check = false;
  // Areas first, so that a body's pass sees areas already settled at their new place.
  for (PhysicsEntry* e : dirty)
    if (e->is_area()) update_area(*e);
  for (PhysicsEntry* e : dirty)
    if (!e->is_area()) update_body(*e);
  emit_events();
}

void PhysicsWorld::update_area(PhysicsEntry& area) {
  if (!monitors(area)) return;
  gather(Space::SOLIDS, area.aabb_min, area.aabb_max);
  std::vector<PhysicsEntry*>& now = inside_now_;
  now.clear();
  for (PhysicsEntry* c : candidates_)
    if (c != &area && inside(area, *c)) now.push_back(c);
  // Leaving changes the list, so the walk goes over a copy.
  std::vector<PhysicsEntry*>& before = inside_before_;
  before.assign(area.touching.begin(), area.touching.end());
  for (PhysicsEntry* b : before)
    if (!contains(now, b)) leave(area, *b);
  std::sort(now.begin(), now.end(), by_id);
  for (PhysicsEntry* b : now)
    if (!contains(before, b)) enter(area, *b);
}

void PhysicsWorld::update_body(PhysicsEntry& body) {
  gather(Space::AREAS, body.aabb_min, body.aabb_max);
  std::vector<PhysicsEntry*>& now = inside_now_;
  now.clear();
  for (PhysicsEntry* c : candidates_)
    if (c->is_area() && monitors(*c) && inside(*c, body)) now.push_back(c);
  std::vector<PhysicsEntry*>& before = inside_before_;
  before.assign(body.touching.begin(), body.touching.end());
  for (PhysicsEntry* a : before)
    if (!contains(now, a)) leave(*a, body);
  std::sort(now.begin(), now.end(), by_id);
  for (PhysicsEntry* a : now)
    if (!contains(before, a)) enter(*a, body);
}

void PhysicsWorld::enter(PhysicsEntry& area, PhysicsEntry& body) {
  area.touching.push_back(&body);
  body.touching.push_back(&area);
  events_.push_back(AreaEvent::make(area, body, true));
}

void PhysicsWorld::leave(PhysicsEntry& area, PhysicsEntry& body) {
  std::erase(area.touching, &body);
  std::erase(body.touching, &area);
  events_.push_back(AreaEvent::make(area, body, false));
}

void PhysicsWorld::emit_events() {
  // Handlers may move bodies (queued for the next step) or start new detections; take the
  // batch first.
  std::vector<AreaEvent> batch = std::move(events_);
  events_.clear();
  for (const AreaEvent& ev : batch) ev.emit();
}

void PhysicsWorld::monitoring_changed(Area3D& area) {
  PhysicsEntry* e = area.physics_entry();
  if (!e) return;
  if (area.monitoring()) {
    mark_moved(*e);
    return;
  }
  // Switching off reports everything inside as gone, as if the area had been emptied.
  std::vector<AreaEvent> exits;
  for (PhysicsEntry* b : e->touching) {
    std::erase(b->touching, e);
    exits.push_back(AreaEvent::make(*e, *b, false));
  }
  e->touching.clear();
  // The area is no longer monitoring, so report directly rather than through emit().
  for (const AreaEvent& ev : exits) {
    if (ev.body_life.expired()) continue;
    area.body_exited.emit(ev.body);
  }
}

std::vector<Node*> PhysicsWorld::overlapping_bodies(const Area3D& area) const {
  std::vector<Node*> out;
  if (const PhysicsEntry* e = area.physics_entry())
    for (const PhysicsEntry* b : e->touching) out.push_back(b->node);
  return out;
}

}  // namespace vorlin
