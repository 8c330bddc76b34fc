// A trigger volume: not solid (rays and moving bodies pass through it), it reports the bodies
// that enter and leave it, once per physics step, and pointer presses on it.
#pragma once

#include <vector>

#include "engine/physics/collision_object.hpp"

namespace vorlin {

class Area3D : public CollisionObject3D {
 public:
  explicit Area3D(std::string name = "Area3D") : CollisionObject3D(std::move(name), Kind::AREA) {}

  // A monitoring area tracks the bodies (static or kinematic) whose layer meets its mask.
  // Switching monitoring off reports every body inside as exited.
  bool monitoring() const { return monitoring_; }
  void set_monitoring(bool monitoring);

  // The bodies inside as of the last physics step, in the order they entered.
  std::vector<Node*> overlapping_bodies() const;
  bool has_overlapping_bodies() const;
  bool overlaps_body(const Node& body) const;

  // Reported after a physics step, once per entry and once per exit. A body that leaves the
  // tree while inside is reported as exited at once.
  Signal<Node*> body_entered;
  Signal<Node*> body_exited;

 private:
  bool monitoring_ = true;
};

}  // namespace vorlin
