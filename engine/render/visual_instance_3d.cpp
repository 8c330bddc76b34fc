/*
 * Switches single layers of a node's mask by number, and stamps a whole mask onto a subtree.
 */
#include "engine/render/visual_instance_3d.hpp"

namespace vorlin {

void VisualInstance3D::set_layer(int layer_number, bool enabled) {
  // Other numbers are ignored, as shifting by them would be undefined; layer 3 is bit value 4.
  if (layer_number < 1 || layer_number > 32) return;
  const unsigned bit = 1u << (layer_number - 1);
  layers_ = enabled ? (layers_ | bit) : (layers_ & ~bit);
}

bool VisualInstance3D::is_on_layer(int layer_number) const {
  if (layer_number < 1 || layer_number > 32) return false;
  return (layers_ >> (layer_number - 1)) & 1u;
}

void set_layers_recursive(Node& root, unsigned mask) {
  if (auto* v = dynamic_cast<VisualInstance3D*>(&root)) v->set_layers(mask);
  for (const auto& c : root.children()) set_layers_recursive(*c, mask);
}

}  // namespace vorlin
