// The tree's collision world (placeholder until the physics module lands).
#pragma once

namespace vorlin {

class SceneTree;

class PhysicsWorld {
public:
  explicit PhysicsWorld(SceneTree& tree) : tree_(tree) {}
  // Called after each physics step: reports bodies that entered areas.
  void detect_area_overlaps() {}

private:
  SceneTree& tree_;
};

}  // namespace vorlin
