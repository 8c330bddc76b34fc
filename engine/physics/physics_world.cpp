#include "engine/physics/physics_world.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <algorithm>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/core/scene_tree.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/physics/physics_entry.hpp"
#include "engine/physics/physics_world_internal.hpp"

namespace vorlin {

namespace {

// Broadphase boxes are floats: widen them so that rounding never loses a candidate.
constexpr double BROADPHASE_PAD = 1e-3;
// Broadphase leaves are kept a little larger than their objects, and stretched along the
// latest motion by this many steps of it (for motions up to MAX_PREDICTED_STEP), so that a
// moving body's leaf is moved in the tree only every few steps. Queries stay exact: the
// candidates are tested box against box.
constexpr double FAT_MARGIN = 0.02;
constexpr double PREDICTED_STEPS = 3.0;
constexpr double MAX_PREDICTED_STEP = 0.25;
// Bullet's default margin (0.04) is thicker than a card; the mirror shapes use a thin one.
constexpr btScalar BULLET_MARGIN = 1e-4f;

btVector3 to_bt(const Vec3& v) {
  return btVector3(static_cast<btScalar>(v.x), static_cast<btScalar>(v.y),
                   static_cast<btScalar>(v.z));
}

// A query box in the layout of Bullet's vectors (the fourth lane is ignored).
struct QueryBox {
  alignas(16) float lo[4];
  alignas(16) float hi[4];
};

// Whether a tree node's box meets the query box: the test the tree walk makes for every node
// it visits, so it compares the three axes at once where the processor can.
[[gnu::always_inline]] inline bool meets(const btDbvtNode* n, const QueryBox& q) {
  const btScalar* mn = n->volume.Mins().m_floats;
  const btScalar* mx = n->volume.Maxs().m_floats;
#if defined(__SSE__)
  const __m128 below = _mm_cmple_ps(_mm_loadu_ps(mn), _mm_load_ps(q.hi));
  const __m128 above = _mm_cmpge_ps(_mm_loadu_ps(mx), _mm_load_ps(q.lo));
  return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7;
#else
  return (mn[0] <= q.hi[0]) & (mx[0] >= q.lo[0]) & (mn[1] <= q.hi[1]) & (mx[1] >= q.lo[1]) &
         (mn[2] <= q.hi[2]) & (mx[2] >= q.lo[2]);
#endif
}

struct RayCollector : btBroadphaseRayCallback {
  explicit RayCollector(std::vector<PhysicsEntry*>& out) : out(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    out.push_back(entry_of(proxy));
    return true;
  }
  std::vector<PhysicsEntry*>& out;
};

template <class T>
void erase_value(std::vector<T*>& list, T* value) {
  std::erase(list, value);
}

}  // namespace

PhysicsEntry* entry_of(const btBroadphaseProxy* proxy) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  return static_cast<PhysicsEntry*>(object->getUserPointer());
}

// Only the broadphases of the collision worlds are used; pairs are never cached, since the
// world asks for the candidates of one query at a time. Areas live in a world of their own:
// they never block motion, so sweeps do not wade through them, and the bodies' area checks
// search a small tree.
struct PhysicsWorld::Bullet {
  struct Part {
    Part(btDispatcher& dispatcher, btCollisionConfiguration& config)
        : world(&dispatcher, &broadphase, &config) {
      broadphase.m_deferedcollide = true;
    }
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world;
  };
  Part& part(Space space) { return space == Space::AREAS ? areas : solids; }
  Part& part_of(const PhysicsEntry& e) { return e.is_area() ? areas : solids; }

  // Bullet sizes its manifold and algorithm pools for a full dynamics world (megabytes); the
  // broadphase alone never draws on them, and a full pool only falls back to the heap.
  static btDefaultCollisionConstructionInfo small_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    return info;
  }
  btDefaultCollisionConfiguration config{small_pools()};
  btCollisionDispatcher dispatcher{&config};
  Part solids{dispatcher, config};
  Part areas{dispatcher, config};
};

PhysicsWorld::PhysicsWorld(SceneTree& tree) : tree_(tree), bullet_(std::make_unique<Bullet>()) {
  tree_.add_input_handler([this](InputEvent& event) { handle_input(event); });
}

PhysicsWorld::~PhysicsWorld() {
  // Objects normally leave with their nodes; detach any that outlived the tree's nodes.
  while (!entries_.empty()) remove_object(*entries_.back()->node, false);
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::add_object(CollisionObject3D& object) {
  if (object.world_) return;
  auto owned = std::make_unique<PhysicsEntry>();
  PhysicsEntry& e = *owned;
  e.node = &object;
  e.id = next_id_++;
  e.index = entries_.size();
  e.kind = object.kind();
  e.layer = object.collision_layer();
  e.mask = object.collision_mask();
  e.pickable = object.input_ray_pickable();
  e.object.setUserPointer(&e);
  e.object.setCollisionShape(&e.compound);
  rebuild_shape(e);
  entries_.push_back(std::move(owned));
  // No pair filtering: the pair cache is unused and every query filters by layer itself.
  bullet_->part_of(e).world.addCollisionObject(&e.object, 0, 0);
  tree_changed_ = true;
  object.world_ = this;
  object.entry_ = &e;
  if (e.pickable) ++pickable_count_;
  e.needs_sync = true;
  sync_list_.push_back(&e);
  sync_entry(e);
  e.needs_overlap_check = true;
  overlap_list_.push_back(&e);
}

void PhysicsWorld::remove_object(CollisionObject3D& object, bool notify) {
  PhysicsEntry* e = object.entry_;
  if (!e || object.world_ != this) return;
  // Leaving the tree ends every area membership; an area's listeners hear of a body that left
  // so that they never keep a pointer to it.
  std::vector<PhysicsEntry*> touching = std::move(e->touching);
  e->touching.clear();
  for (PhysicsEntry* other : touching) erase_value(other->touching, e);
  std::vector<AreaEvent> exits;
  if (notify && !e->is_area())
    for (PhysicsEntry* area : touching) exits.push_back(AreaEvent::make(*area, *e, false));

  if (e->pickable) --pickable_count_;
  if (e->needs_sync) erase_value(sync_list_, e);
  if (e->needs_overlap_check) erase_value(overlap_list_, e);
  erase_value(candidates_, e);
  bullet_->part_of(*e).world.removeCollisionObject(&e->object);
  tree_changed_ = true;
  object.world_ = nullptr;
  object.entry_ = nullptr;
  const size_t index = e->index;
  std::unique_ptr<PhysicsEntry> owned = std::move(entries_[index]);
  if (index + 1 != entries_.size()) {
    entries_[index] = std::move(entries_.back());
    entries_[index]->index = index;
  }
  entries_.pop_back();

  for (AreaEvent& ev : exits) ev.emit(/*body_may_be_gone=*/true);
}

void PhysicsWorld::object_moved(CollisionObject3D& object) {
  if (object.entry_) mark_moved(*object.entry_);
}

void PhysicsWorld::mark_moved(PhysicsEntry& e) {
  if (!e.needs_sync) {
    e.needs_sync = true;
    sync_list_.push_back(&e);
  }
  if (!e.needs_overlap_check) {
    e.needs_overlap_check = true;
    overlap_list_.push_back(&e);
  }
}

void PhysicsWorld::object_changed(CollisionObject3D& object) {
  PhysicsEntry* e = object.entry_;
  if (!e) return;
  e->layer = object.collision_layer();
  e->mask = object.collision_mask();
  if (e->pickable != object.input_ray_pickable()) {
    e->pickable = object.input_ray_pickable();
    if (e->pickable)
      ++pickable_count_;
    else
      --pickable_count_;
  }
  rebuild_shape(*e);
  mark_moved(*e);
}

void PhysicsWorld::rebuild_shape(PhysicsEntry& e) {
  while (e.compound.getNumChildShapes() > 0) e.compound.removeChildShapeByIndex(0);
  e.box_shapes.clear();
  for (const BoxShape& box : e.node->shape().boxes()) {
    auto shape = std::make_unique<btBoxShape>(to_bt(box.half_extents));
    shape->setMargin(BULLET_MARGIN);
    btTransform local;
    local.setIdentity();
    local.setOrigin(to_bt(box.local_offset));
    e.compound.addChildShape(local, shape.get());
    e.box_shapes.push_back(std::move(shape));
  }
  e.bullet_scale = Vec3(1.0);
  e.boxes.resize(e.box_shapes.size());
  e.basis_synced = false;  // the new boxes need their axes and extents
}

// ---------------------------------------------------------------- broadphase sync

void PhysicsWorld::sync() {
  for (PhysicsEntry* e : sync_list_) sync_entry(*e);
  sync_list_.clear();
}

void PhysicsWorld::sync_entry(PhysicsEntry& e) {
  e.needs_sync = false;
  const Transform& t = e.node->global_transform();
  const auto boxes = e.node->shape().boxes();
  // Most moves are pure translations: the boxes' axes and extents then stay as they were.
  const bool translated_only = e.basis_synced && t.basis == e.synced_basis;
  e.boxes.resize(boxes.size());
  Vec3 lo(t.origin), hi(t.origin);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (translated_only)
      e.boxes[i].center = t.apply(boxes[i].local_offset);
    else
      e.boxes[i] = make_world_box(t, boxes[i]);
    const Vec3 half = e.boxes[i].aabb_half();
    lo = i == 0 ? e.boxes[i].center - half : glm::min(lo, e.boxes[i].center - half);
    hi = i == 0 ? e.boxes[i].center + half : glm::max(hi, e.boxes[i].center + half);
  }
  const Vec3 moved_by = lo - e.aabb_min;
  e.aabb_min = lo;
  e.aabb_max = hi;

  // Keep Bullet's mirror of the object in place (rotation without scale, scale on the shape).
  if (translated_only) {
    e.object.getWorldTransform().setOrigin(to_bt(t.origin));
  } else {
    const Vec3 scale(glm::length(t.basis[0]), glm::length(t.basis[1]), glm::length(t.basis[2]));
    btMatrix3x3 rot;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        rot[r][c] = static_cast<btScalar>(scale[c] > 0.0 ? t.basis[c][r] / scale[c] : 0.0);
    e.object.setWorldTransform(btTransform(rot, to_bt(t.origin)));
    if (scale != e.bullet_scale) {
      e.compound.setLocalScaling(to_bt(scale));
      e.bullet_scale = scale;
    }
    e.synced_basis = t.basis;
    e.basis_synced = true;
  }
  update_broadphase_box(e, moved_by);
}

void PhysicsWorld::update_broadphase_box(PhysicsEntry& e, const Vec3& moved_by) {
  const Vec3 lo = e.aabb_min - BROADPHASE_PAD, hi = e.aabb_max + BROADPHASE_PAD;
  const bool inside =
      glm::all(glm::greaterThanEqual(lo, e.fat_min)) && glm::all(glm::lessThanEqual(hi, e.fat_max));
  if (e.has_fat_box && inside) return;
  // A body that keeps moving the same way would leave a tight box on every step and have its
  // leaf reinserted each time; a box stretched ahead of it lasts for a few steps. A jump
  // (a teleport) predicts nothing.
  const Vec3 ahead =
      glm::length(moved_by) <= MAX_PREDICTED_STEP ? moved_by * PREDICTED_STEPS : Vec3(0.0);
  e.fat_min = lo + glm::min(ahead, Vec3(0.0)) - FAT_MARGIN;
  e.fat_max = hi + glm::max(ahead, Vec3(0.0)) + FAT_MARGIN;
  e.has_fat_box = true;
  tree_changed_ = true;
  bullet_->part_of(e).broadphase.setAabb(e.object.getBroadphaseHandle(), to_bt(e.fat_min),
                                         to_bt(e.fat_max), &bullet_->dispatcher);
}

void PhysicsWorld::tidy_broadphase() {
  // Moved leaves are reinserted greedily; a pass of rebalancing per step keeps the tree from
  // degrading, as Bullet's own step would. A tree that nothing has changed needs none (a pass
  // reinserts a leaf, which is most of a still table's physics step).
  if (!tree_changed_) return;
  tree_changed_ = false;
  bullet_->solids.broadphase.m_sets[0].optimizeIncremental(1);
  bullet_->areas.broadphase.m_sets[0].optimizeIncremental(1);
}

void PhysicsWorld::gather(Space space, const Vec3& lo, const Vec3& hi) {
  // Walks Bullet's tree directly: one query per moving body per step is the hottest path of
  // the world, and the tree's own query pays a virtual call per leaf.
  candidates_.clear();
  const btVector3 qlo = to_bt(lo - BROADPHASE_PAD), qhi = to_bt(hi + BROADPHASE_PAD);
  const QueryBox q{{qlo.x(), qlo.y(), qlo.z(), 0.0f}, {qhi.x(), qhi.y(), qhi.z(), 0.0f}};
  const btDbvtBroadphase& broadphase = bullet_->part(space).broadphase;
  for (const btDbvt& tree : broadphase.m_sets) {
    if (!tree.m_root || !meets(tree.m_root, q)) continue;
    // Only nodes that meet the query go on the stack: children are tested before they are
    // pushed, so a miss costs no round trip through the stack. The stack never holds more
    // than the tree's depth plus one nodes, so room for every leaf is always enough.
    const size_t room = static_cast<size_t>(tree.m_leaves) + 1;
    if (walk_stack_.size() < room) walk_stack_.resize(room);
    const btDbvtNode** const bottom = walk_stack_.data();
    const btDbvtNode** top = bottom;
    *top++ = tree.m_root;
    while (top != bottom) {
      const btDbvtNode* n = *--top;
      if (n->isleaf()) {
        candidates_.push_back(entry_of(static_cast<const btBroadphaseProxy*>(n->data)));
        continue;
      }
      if (meets(n->childs[0], q)) *top++ = n->childs[0];
      if (meets(n->childs[1], q)) *top++ = n->childs[1];
    }
  }
}

void PhysicsWorld::gather_ray(Space space, const Vec3& from, const Vec3& to) {
  const Vec3 seg = to - from;
  const double len = glm::length(seg);
  if (len <= 0.0) return;
  RayCollector collect(candidates_);
  const Vec3 dir = seg / len;
  for (int i = 0; i < 3; ++i) {
    collect.m_rayDirectionInverse[i] =
        dir[i] == 0.0 ? btScalar(BT_LARGE_FLOAT) : static_cast<btScalar>(1.0 / dir[i]);
    collect.m_signs[i] = collect.m_rayDirectionInverse[i] < 0.0 ? 1u : 0u;
  }
  collect.m_lambda_max = static_cast<btScalar>(len);
  bullet_->part(space).broadphase.rayTest(to_bt(from), to_bt(to), collect);
}

}  // namespace vorlin
