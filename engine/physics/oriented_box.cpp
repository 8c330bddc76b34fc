#include "engine/physics/oriented_box.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlin {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Axis components this close to 0 or 1 are snapped: Euler angles of multiples of 90 degrees
// leave residues near 1e-16 that must not push the common case off the fast path.
constexpr double ALIGN_TOLERANCE = 1e-9;
// Edge pairs this close to parallel give no separating axis of their own.
constexpr double PARALLEL_TOLERANCE_SQ = 1e-12;
constexpr double ZERO_SPEED = 1e-15;

// Inlined: the separating-axis tests call it twice per axis, and it is most of their work.
[[gnu::always_inline]] inline double radius_along(const OrientedBox& box, const Vec3& l) {
  if (box.aligned) return glm::dot(box.half, glm::abs(l));
  return box.half.x * std::abs(glm::dot(box.axis[0], l)) +
         box.half.y * std::abs(glm::dot(box.axis[1], l)) +
         box.half.z * std::abs(glm::dot(box.axis[2], l));
}

// Calls fn(axis) for every candidate separating axis of the pair until fn returns false.
// Two aligned boxes share their three axes; otherwise there are the six face normals and the
// nine edge cross products.
template <class Fn>
bool for_each_axis(const OrientedBox& a, const OrientedBox& b, Fn&& fn) {
  static const Vec3 world[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  if (a.aligned && b.aligned) {
    for (const Vec3& l : world)
      if (!fn(l)) return false;
    return true;
  }
  for (const Vec3& l : a.axis)
    if (!fn(l)) return false;
  for (const Vec3& l : b.axis)
    if (!fn(l)) return false;
  for (const Vec3& ea : a.axis) {
    for (const Vec3& eb : b.axis) {
      const Vec3 c = glm::cross(ea, eb);
      const double len_sq = glm::dot(c, c);
      if (len_sq < PARALLEL_TOLERANCE_SQ) continue;
      if (!fn(c / std::sqrt(len_sq))) return false;
    }
  }
  return true;
}

// The middle of the face, edge or corner of `box` that lies furthest along `dir`.
Vec3 support_center(const OrientedBox& box, const Vec3& dir) {
  Vec3 p = box.center;
  for (int i = 0; i < 3; ++i) {
    const double d = glm::dot(box.axis[i], dir);
    if (d > 1e-6) p += box.axis[i] * box.half[i];
    if (d < -1e-6) p -= box.axis[i] * box.half[i];
  }
  return p;
}

}  // namespace

Vec3 OrientedBox::aabb_half() const {
  if (aligned) return half;
  return glm::abs(axis[0]) * half.x + glm::abs(axis[1]) * half.y + glm::abs(axis[2]) * half.z;
}

bool OrientedBox::contains(const Vec3& point) const {
  const Vec3 p = point - center;
  for (int i = 0; i < 3; ++i)
    if (std::abs(glm::dot(axis[i], p)) > half[i]) return false;
  return true;
}

OrientedBox make_world_box(const Transform& transform, const BoxShape& shape) {
  OrientedBox box;
  box.center = transform.apply(shape.local_offset);
  Vec3 axes[3];
  Vec3 half;
  for (int i = 0; i < 3; ++i) {
    const Vec3 col = transform.basis[i];
    const double len = glm::length(col);
    axes[i] = len > 0.0 ? col / len : box.axis[i];
    half[i] = shape.half_extents[i] * len;
  }
  // A rotation by multiples of 90 degrees maps each box axis onto a world axis.
  Vec3 world_half(0.0);
  bool aligned = true;
  unsigned used = 0;
  for (int i = 0; i < 3 && aligned; ++i) {
    int target = -1;
    for (int j = 0; j < 3; ++j)
      if (std::abs(axes[i][j]) > 1.0 - ALIGN_TOLERANCE) target = j;
    if (target < 0 || (used & (1u << target)) != 0) {
      aligned = false;
    } else {
      used |= 1u << target;
      world_half[target] = half[i];
    }
  }
  box.aligned = aligned;
  if (aligned) {
    box.half = world_half;
  } else {
    for (int i = 0; i < 3; ++i) box.axis[i] = axes[i];
    box.half = half;
  }
  return box;
}

std::optional<Penetration> penetration(const OrientedBox& a, const OrientedBox& b) {
  const Vec3 d = b.center - a.center;
  Penetration best{INF, Vec3(0, 1, 0)};
  const bool overlapping = for_each_axis(a, b, [&](const Vec3& l) {
    const double s = glm::dot(d, l);
    const double depth = radius_along(a, l) + radius_along(b, l) - TOUCH_TOLERANCE - std::abs(s);
    if (depth <= 0.0) return false;
    if (depth < best.depth) best = {depth, s > 0.0 ? -l : l};
    return true;
  });
  if (!overlapping) return std::nullopt;
  return best;
}

bool boxes_overlap(const OrientedBox& a, const OrientedBox& b) {
  // A box whose centre lies in the other reaches into it on every axis by at least its
  // thinnest half extent, so it overlaps once that is above the touching tolerance. This
  // settles most pairs that overlap (a card lying in a pile's area) without the fifteen axes.
  const auto thick = [](const OrientedBox& box) {
    return std::min({box.half.x, box.half.y, box.half.z}) > TOUCH_TOLERANCE;
  };
  if ((thick(b) && a.contains(b.center)) || (thick(a) && b.contains(a.center))) return true;
  return penetration(a, b).has_value();
}

std::optional<SweepHit> sweep(const OrientedBox& a, const Vec3& motion, const OrientedBox& b) {
  const Vec3 d = b.center - a.center;
  double t_enter = -INF, t_exit = INF;
  Vec3 normal(0, 1, 0);
  const bool meets = for_each_axis(a, b, [&](const Vec3& l) {
    const double s = glm::dot(d, l);
    const double v = glm::dot(motion, l);
    const double r = radius_along(a, l) + radius_along(b, l) - TOUCH_TOLERANCE;
    if (std::abs(v) < ZERO_SPEED) return std::abs(s) < r;
    const double t1 = (s - r) / v, t2 = (s + r) / v;
    const double enter = std::min(t1, t2), exit = std::max(t1, t2);
    if (enter > t_enter) {
      t_enter = enter;
      normal = v > 0.0 ? -l : l;
    }
    t_exit = std::min(t_exit, exit);
    return t_enter < t_exit && t_enter <= 1.0 && t_exit > 0.0;
  });
  if (!meets) return std::nullopt;
  if (t_enter < 0.0) return SweepHit{0.0, normal, true};
  return SweepHit{t_enter, normal, false};
}

Vec3 contact_point(const OrientedBox& a, const OrientedBox& b, const Vec3& normal) {
  if (a.aligned && b.aligned) {
    // The middle of the touching rectangle, on the plane of contact.
    Vec3 p;
    for (int k = 0; k < 3; ++k) {
      if (std::abs(normal[k]) > 0.5) {
        p[k] = normal[k] > 0.0 ? b.center[k] + b.half[k] : b.center[k] - b.half[k];
      } else {
        const double lo = std::max(a.center[k] - a.half[k], b.center[k] - b.half[k]);
        const double hi = std::min(a.center[k] + a.half[k], b.center[k] + b.half[k]);
        p[k] = 0.5 * (lo + hi);
      }
    }
    return p;
  }
  return 0.5 * (support_center(a, -normal) + support_center(b, normal));
}

std::optional<RayBoxHit> ray_box(const Vec3& origin, const Vec3& segment, const OrientedBox& box) {
  const Vec3 o = origin - box.center;
  double t_enter = -INF, t_exit = INF;
  Vec3 normal(0, 1, 0);
  for (int i = 0; i < 3; ++i) {
    const Vec3& l = box.axis[i];
    const double p = glm::dot(l, o);
    const double v = glm::dot(l, segment);
    const double h = box.half[i];
    if (std::abs(v) < ZERO_SPEED) {
      if (std::abs(p) > h) return std::nullopt;
      continue;
    }
    const double t1 = (-h - p) / v, t2 = (h - p) / v;
    const double enter = std::min(t1, t2), exit = std::max(t1, t2);
    if (enter > t_enter) {
      t_enter = enter;
      normal = v > 0.0 ? -l : l;
    }
    t_exit = std::min(t_exit, exit);
  }
  if (t_enter > t_exit || t_enter > 1.0 || t_enter < 0.0) return std::nullopt;
  return RayBoxHit{t_enter, normal};
}

}  // namespace vorlin
