// A sun-like light shining along the node's -Z axis.
#pragma once

#include "engine/core/color.hpp"
#include "engine/core/node3d.hpp"

namespace vorlin {

class DirectionalLight3D : public Node3D {
 public:
  explicit DirectionalLight3D(std::string name = "DirectionalLight3D") : Node3D(std::move(name)) {}

  Color color{1.0, 1.0, 1.0, 1.0};
  double energy = 1.0;
  // Render layers this light lights (bit mask).
  unsigned cull_mask = 0xffffffffu;

  // Unit vector the light travels along, in world space.
  Vec3 direction() const { return -glm::normalize(global_transform().basis[2]); }
};

}  // namespace vorlin
