// The solid form of a physics object: one or more boxes, each placed by an offset in the
// object's own space. Boxes cover everything the table needs (cards, piles, table, volumes).
#pragma once

#include <span>
#include <vector>

#include "engine/core/math.hpp"

namespace vorlin {

struct BoxShape {
  Vec3 half_extents{0.5};
  Vec3 local_offset{0.0};
};

class CollisionShape {
 public:
  CollisionShape() = default;
  // A shape of one box centred on the object.
  static CollisionShape box(const Vec3& half_extents) {
    CollisionShape s;
    s.add_box(half_extents);
    return s;
  }

  void add_box(const Vec3& half_extents, const Vec3& local_offset = Vec3(0.0)) {
    boxes_.push_back({glm::abs(half_extents), local_offset});
  }
  void clear() { boxes_.clear(); }
  bool empty() const { return boxes_.empty(); }
  std::span<const BoxShape> boxes() const { return boxes_; }

 private:
  std::vector<BoxShape> boxes_;
};

}  // namespace vorlin
