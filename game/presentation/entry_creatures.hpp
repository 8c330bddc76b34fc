// The creatures that keep the entry screen company: a fox sitting at the table's near corner, a
// flyer circling over the falling cards, and at the back a window onto a small night sky where
// another one hovers.
#pragma once

#include "engine/core/math.hpp"

namespace vorlin {

class Node3D;

// `table_top` is the centre of the baize's top face, `table_size` its width and depth.
void add_entry_creatures(Node3D& screen, Vec3 table_top, Vec2 table_size);

}  // namespace vorlin
