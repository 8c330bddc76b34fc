// Kinematic motion: push a body out of anything it overlaps, then sweep it along the motion and
// stop it a safe margin short of the first solid body in the way.
#include <limits>

#include "engine/physics/kinematic_body.hpp"
#include "engine/physics/physics_entry.hpp"
#include "engine/physics/physics_world.hpp"

namespace vorlin {

namespace {

// A body wedged between several others is pushed out a few times at most; what overlap is
// left then only blocks motion that would go deeper.
constexpr int MAX_RECOVERY_STEPS = 4;
// Contacts this close in time are the same contact: the older object wins the tie, so every
// peer reports the same collider.
constexpr double TOI_TIE = 1e-12;
// Movements shorter than this are not made at all, so resting bodies never creep.
constexpr double MIN_TRAVEL = 1e-12;

bool blocks(const PhysicsEntry& self, const PhysicsEntry& other) {
  return &other != &self && other.solid() && (self.mask & other.layer) != 0;
}

// Far wider than the rounding of the bounds, far narrower than anything on the table.
constexpr double BOUNDS_PAD = 1e-7;

// Whether `other`'s exact bounds meet [lo, hi]. Boxes whose bounds are apart neither overlap
// nor meet during a sweep whose bounds those are, so this spares the separating-axis tests
// for most broadphase candidates, whose boxes in the tree are padded and stretched.
[[gnu::always_inline]] inline bool bounds_meet(const PhysicsEntry& other, const Vec3& lo,
                                               const Vec3& hi) {
  return glm::all(glm::lessThanEqual(other.aabb_min, hi + BOUNDS_PAD)) &&
         glm::all(glm::greaterThanEqual(other.aabb_max, lo - BOUNDS_PAD));
}

struct Best {
  double toi = std::numeric_limits<double>::infinity();
  const PhysicsEntry* collider = nullptr;
  Vec3 normal{0.0, 1.0, 0.0};
  size_t self_box = 0, other_box = 0;
};

}  // namespace

std::optional<Collision> PhysicsWorld::move_body(KinematicBody3D& body, const Vec3& motion,
                                                 bool test_only) {
  PhysicsEntry* self = body.physics_entry();
  if (!self) return std::nullopt;
  sync();
  if (self->boxes.empty()) {
    if (!test_only) body.translate_global(motion);
    return std::nullopt;
  }

  gather(Space::SOLIDS, glm::min(self->aabb_min, self->aabb_min + motion),
         glm::max(self->aabb_max, self->aabb_max + motion));
  // Scratch lists kept by the world: this runs for every resting card on every step.
  std::vector<PhysicsEntry*>& others = others_;
  others.clear();
  for (PhysicsEntry* c : candidates_)
    if (blocks(*self, *c)) others.push_back(c);

  // 1. Recovery: a body placed into another (by a tween, a teleport) is pushed out along the
  //    shortest way, so that it rests on what it sank into instead of staying inside.
  Vec3 offset(0.0);
  std::vector<OrientedBox>& boxes = moving_boxes_;
  boxes.assign(self->boxes.begin(), self->boxes.end());
  for (int step = 0; step < MAX_RECOVERY_STEPS; ++step) {
    // Equal depths go to the older object, so the push does not depend on the order in which
    // the broadphase hands out its candidates.
    std::optional<Penetration> deepest;
    uint64_t deepest_id = 0;
    const Vec3 lo = self->aabb_min + offset, hi = self->aabb_max + offset;
    for (const PhysicsEntry* o : others)
      if (bounds_meet(*o, lo, hi))
        for (const OrientedBox& mine : boxes)
          for (const OrientedBox& theirs : o->boxes)
            if (auto p = penetration(mine, theirs);
                p && (!deepest || p->depth > deepest->depth ||
                      (p->depth == deepest->depth && o->id < deepest_id))) {
              deepest = p;
              deepest_id = o->id;
            }
    if (!deepest) break;
    const Vec3 push = deepest->normal * (deepest->depth + SAFE_MARGIN);
    offset += push;
    for (OrientedBox& b : boxes) b.center += push;
  }
  if (offset != Vec3(0.0)) {
    // The push may have left the region searched above.
    gather(Space::SOLIDS,
           glm::min(self->aabb_min, self->aabb_min + motion) + glm::min(offset, Vec3(0.0)),
           glm::max(self->aabb_max, self->aabb_max + motion) + glm::max(offset, Vec3(0.0)));
    others.clear();
    for (PhysicsEntry* c : candidates_)
      if (blocks(*self, *c)) others.push_back(c);
  }

  // 2. Sweep: the earliest contact along the motion.
  Best best;
  const Vec3 swept_lo = glm::min(self->aabb_min, self->aabb_min + motion) + offset;
  const Vec3 swept_hi = glm::max(self->aabb_max, self->aabb_max + motion) + offset;
  for (const PhysicsEntry* o : others) {
    if (!bounds_meet(*o, swept_lo, swept_hi)) continue;
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = 0; j < o->boxes.size(); ++j) {
        std::optional<SweepHit> hit = sweep(boxes[i], motion, o->boxes[j]);
        if (!hit) continue;
        if (hit->started_inside) {
          // Left over after recovery: only motion deeper into it is stopped.
          const std::optional<Penetration> p = penetration(boxes[i], o->boxes[j]);
          if (!p || glm::dot(motion, p->normal) >= 0.0) continue;
          hit->normal = p->normal;
        }
        const bool earlier = hit->toi < best.toi - TOI_TIE;
        const bool tie = !earlier && hit->toi <= best.toi + TOI_TIE && best.collider &&
                         o->id < best.collider->id;
        if (earlier || tie) best = {hit->toi, o, hit->normal, i, j};
      }
    }
  }

  std::optional<Collision> result;
  Vec3 travel = offset + motion;
  if (best.collider) {
    const double length = glm::length(motion);
    double safe = best.toi * length - SAFE_MARGIN;
    if (safe < MIN_TRAVEL) safe = 0.0;  // resting: rounding must not show as a tiny move
    const double fraction = length > 0.0 ? safe / length : 0.0;
    travel = offset + motion * fraction;
    OrientedBox at_contact = boxes[best.self_box];
    at_contact.center += motion * best.toi;
    Collision c;
    c.collider = best.collider->node;
    c.normal = best.normal;
    c.position = contact_point(at_contact, best.collider->boxes[best.other_box], best.normal);
    c.travel = travel;
    c.remainder = motion * (1.0 - fraction);
    c.fraction = fraction;
    result = c;
  }
  if (!test_only && glm::length(travel) > MIN_TRAVEL) body.translate_global(travel);
  return result;
}

}  // namespace vorlin
