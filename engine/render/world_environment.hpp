// The scene's background and ambient light; the first visible one in the tree is used.
#pragma once

#include "engine/core/color.hpp"
#include "engine/core/node.hpp"

namespace vorlin {

class WorldEnvironment : public Node {
 public:
  explicit WorldEnvironment(std::string name = "WorldEnvironment") : Node(std::move(name)) {}

  Color background_color{0.3, 0.3, 0.3, 1.0};
  Color ambient_color{1.0, 1.0, 1.0, 1.0};
  double ambient_energy = 0.35;
};

}  // namespace vorlin
