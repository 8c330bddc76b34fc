// World-space boxes and the exact tests the physics world runs on them: overlap depth,
// time of first contact under a straight motion, and ray hits. Double precision throughout,
// so resting contacts stay exact no matter how long the game runs.
#pragma once

#include <optional>

#include "engine/core/math.hpp"
#include "engine/physics/collision_shape.hpp"

namespace vorlin {

// Gaps at or below this count as touching, not overlapping: a card laid exactly on another
// may slide across it without being stopped.
inline constexpr double TOUCH_TOLERANCE = 1e-9;

struct OrientedBox {
  Vec3 center{0.0};
  Vec3 axis[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};  // unit length
  Vec3 half{0.0};                                                // along each axis
  // Axes are exactly the world axes (rotations by multiples of 90 degrees are folded into
  // `half`), which allows the three-axis fast path.
  bool aligned = true;

  // Half extents of the world-space bounding box.
  Vec3 aabb_half() const;
  bool contains(const Vec3& point) const;
};

// The box `shape` of an object placed by `transform` (rotation and scale, no shear).
OrientedBox make_world_box(const Transform& transform, const BoxShape& shape);

struct Penetration {
  double depth;  // how far `a` must move along `normal` to just touch `b`
  Vec3 normal;   // unit, pointing from `b` towards `a`
};
// The smallest push that separates two overlapping boxes; none when they are apart or only
// touching.
std::optional<Penetration> penetration(const OrientedBox& a, const OrientedBox& b);
// Whether penetration(a, b) finds an overlap, often without working it out.
bool boxes_overlap(const OrientedBox& a, const OrientedBox& b);

struct SweepHit {
  double toi;           // fraction of the motion at first contact, in [0, 1]
  Vec3 normal;          // unit, pointing from `b` towards `a`
  bool started_inside;  // the boxes already overlapped before moving (toi is then 0)
};
// First contact of `a` moving by `motion` with `b` standing still. Exact for boxes of any
// orientation: under a pure translation the separating axes stay the fifteen box axes.
std::optional<SweepHit> sweep(const OrientedBox& a, const Vec3& motion, const OrientedBox& b);

// A point of the contact region of `a` (already moved to the contact) and `b`.
Vec3 contact_point(const OrientedBox& a, const OrientedBox& b, const Vec3& normal);

struct RayBoxHit {
  double t;     // fraction of the segment
  Vec3 normal;  // unit, the face that was hit
};
// The segment from `origin` to `origin + segment`; a ray that starts inside the box does not
// hit it.
std::optional<RayBoxHit> ray_box(const Vec3& origin, const Vec3& segment, const OrientedBox& box);

}  // namespace vorlin
