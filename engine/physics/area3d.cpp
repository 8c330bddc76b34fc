/*
 * Forwards monitoring changes and overlap queries to the physics world; outside the tree the
 * queries find no bodies.
 */
#include "engine/physics/area3d.hpp"

#include "engine/physics/physics_world.hpp"

namespace vorlin {

void Area3D::set_monitoring(bool monitoring) {
  if (monitoring == monitoring_) return;
  monitoring_ = monitoring;
  // The flag is already stored here, so the world sees the new state.
  if (world()) world()->monitoring_changed(*this);
}

std::vector<Node*> Area3D::overlapping_bodies() const {
  return world() ? world()->overlapping_bodies(*this) : std::vector<Node*>{};
}

bool Area3D::has_overlapping_bodies() const {
  return world() && !world()->overlapping_bodies(*this).empty();
}

bool Area3D::overlaps_body(const Node& body) const {
  for (Node* n : overlapping_bodies())
    if (n == &body) return true;
  return false;
}

}  // namespace vorlin
