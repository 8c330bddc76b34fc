// A 3D node that draws something; its render layers decide which cameras see it.
#pragma once

#include "engine/core/node3d.hpp"

namespace vorlin {

class VisualInstance3D : public Node3D {
 public:
  explicit VisualInstance3D(std::string name) : Node3D(std::move(name)) {}

  // Bit mask of render layers (layer 1 is bit 0); a camera draws the node when its cull mask
  // shares a bit with this.
  unsigned layers() const { return layers_; }
  void set_layers(unsigned mask) { layers_ = mask; }
  void set_layer(int layer_number, bool enabled);
  bool is_on_layer(int layer_number) const;

 private:
  unsigned layers_ = 1u;
};

// Puts every VisualInstance3D at or below `root`, at any depth, on exactly `mask`.
void set_layers_recursive(Node& root, unsigned mask);

}  // namespace vorlin
