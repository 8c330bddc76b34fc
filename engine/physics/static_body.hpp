// A solid body that never moves by itself (the table, a pile's base); code may still place it.
#pragma once

#include "engine/physics/collision_object.hpp"

namespace vorlin {

class StaticBody3D : public CollisionObject3D {
 public:
  explicit StaticBody3D(std::string name = "StaticBody3D")
      : CollisionObject3D(std::move(name), Kind::STATIC) {}
};

}  // namespace vorlin
