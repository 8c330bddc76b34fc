// A green baize card table with a wooden rim, for screens that show cards on a table.
#pragma once

#include "engine/core/math.hpp"

namespace vorlin {

class Node3D;

struct CardTableShape {
  Vec3 top_centre{0.0};   // the middle of the baize's top surface
  Vec2 size{18.0, 14.0};  // width along x, depth along z, of the baize
};

// Adds "Table" (baize, rim and legs) under `parent`; the returned node is its root.
Node3D& add_card_table(Node3D& parent, const CardTableShape& shape);

}  // namespace vorlin
