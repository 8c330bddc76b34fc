// Ray queries and pointer picking.
#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_object.hpp"
#include "engine/physics/physics_entry.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera3d.hpp"

namespace vorlin {

namespace {

struct Nearest {
  // Starts above the range of ray_box, whose hits lie in 0 to 1, so the first hit found is taken
  // whatever its fraction.
  double t = 2.0;
  const PhysicsEntry* entry = nullptr;
  Vec3 normal{0.0, 1.0, 0.0};

  void consider(const PhysicsEntry& e, const Vec3& from, const Vec3& seg) {
    for (const OrientedBox& box : e.boxes) {
      const std::optional<RayBoxHit> hit = ray_box(from, seg, box);
      if (!hit) continue;
      // An exact tie goes to the lower id, so the order of the candidates does not matter: with
      // ids 7 and 3 both at t = 0.5, 3 wins. Between boxes of one object the first keeps its
      // place.
      if (hit->t < t || (hit->t == t && entry && e.id < entry->id)) {
        t = hit->t;
        entry = &e;
        normal = hit->normal;
      }
    }
  }
};

}  // namespace

// A box that contains `from` is passed over, while one further along can still be hit. A
// zero-length segment gathers no candidates and gives no hit.
std::optional<RayHit> PhysicsWorld::intersect_ray(const Vec3& from, const Vec3& to, uint32_t mask,
                                                  std::span<const Node* const> exclude) {
  sync();
  // Unlike gather, gather_ray appends, so the list must be emptied here.
  candidates_.clear();
  gather_ray(Space::SOLIDS, from, to);
  const Vec3 seg = to - from;
  Nearest nearest;
  for (const PhysicsEntry* e : candidates_) {
    // Filtering before the distance test lets the ray pass through skipped objects to those
    // behind; a mask of 0 matches nothing.
    if (!e->solid() || (e->layer & mask) == 0) continue;
    if (std::find(exclude.begin(), exclude.end(), e->node) != exclude.end()) continue;
    nearest.consider(*e, from, seg);
  }
  if (!nearest.entry) return std::nullopt;
  return RayHit{nearest.entry->node, from + seg * nearest.t, nearest.normal};
}

std::optional<PhysicsWorld::PickHit> PhysicsWorld::pick_ray(const Vec3& from, const Vec3& to) {
  sync();
  candidates_.clear();
  gather_ray(Space::SOLIDS, from, to);
  // Adds to the solids already gathered, so areas and bodies compete by distance alone.
  gather_ray(Space::AREAS, from, to);
  const Vec3 seg = to - from;
  Nearest nearest;
  for (const PhysicsEntry* e : candidates_)
    if (e->pickable && e->node->can_process()) nearest.consider(*e, from, seg);
  if (!nearest.entry) return std::nullopt;
  return PickHit{nearest.entry->node, from + seg * nearest.t, nearest.normal};
}

void PhysicsWorld::handle_input(InputEvent& event) {
  if (pickable_count_ == 0) return;
  const bool pointer = event.as<MouseButtonEvent>() || event.as<MouseMotionEvent>() ||
                       event.as<ScreenTouchEvent>() || event.as<ScreenDragEvent>();
  if (!pointer) return;
  Camera3D* camera = tree_.current_camera();
  const std::optional<Vec2> screen = event.pointer_position();
  if (!camera || !screen) return;
  const Vec3 origin = camera->project_ray_origin(*screen);
  const Vec3 dir = camera->project_ray_normal(*screen);
  // Objects beyond the far plane distance along the ray are not picked.
  const std::optional<PickHit> hit = pick_ray(origin, origin + dir * camera->far_plane());
  if (!hit) return;
  // The object may free itself in its handler; nothing of it is used afterwards.
  hit->object->input_event.emit(camera, event, hit->position, hit->normal);
}

}  // namespace vorlin
