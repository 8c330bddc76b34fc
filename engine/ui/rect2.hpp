// An axis-aligned rectangle in window pixels (origin top left), the unit of 2D layout.
#pragma once

#include "engine/core/math.hpp"

namespace vorlin::ui {

struct Rect2 {
  Vec2 position{0.0};
  Vec2 size{0.0};

  Vec2 end() const { return position + size; }
  Vec2 center() const { return position + size * 0.5; }
  // Half-open on the far edges, so two touching rectangles never both hold a point.
  bool contains(Vec2 p) const {
    return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
           p.y < position.y + size.y;
  }
  bool has_area() const { return size.x > 0.0 && size.y > 0.0; }
  bool operator==(const Rect2&) const = default;
};

}  // namespace vorlin::ui
