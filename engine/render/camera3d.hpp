// A perspective camera. One camera per tree is current; it turns screen points into rays and
// world points into screen points (pure math, so picking works without a window).
#pragma once

#include "engine/core/node3d.hpp"

namespace vorlin {

class Camera3D : public Node3D {
 public:
  explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) {}

  // Vertical field of view in degrees.
  double fov() const { return fov_; }
  void set_fov(double degrees) { fov_ = degrees; }
  double near_plane() const { return near_; }
  double far_plane() const { return far_; }
  void set_planes(double near_plane, double far_plane) {
    near_ = near_plane;
    far_ = far_plane;
  }

  // Makes this the tree's current camera (the previous one stops being current).
  void make_current();
  bool is_current() const;
  // A camera marked current before it enters the tree becomes current when it enters.
  void set_current(bool current);

  // Rays from a point in window pixels (origin top left), for the tree's viewport size.
  Vec3 project_ray_origin(const Vec2& screen) const;
  Vec3 project_ray_normal(const Vec2& screen) const;
  // Window pixel position of a world point.
  Vec2 unproject_position(const Vec3& world) const;
  bool is_position_behind(const Vec3& world) const;

  Mat4 view_matrix() const;
  Mat4 projection_matrix(double aspect) const;
  // Render layers this camera draws (bit mask).
  unsigned cull_mask() const { return cull_mask_; }
  void set_cull_mask(unsigned mask) { cull_mask_ = mask; }

  void enter_tree() override;
  void exit_tree() override;

 private:
  Vec2 viewport() const;

  double fov_ = 70.0;
  double near_ = 0.05;
  double far_ = 200.0;
  bool want_current_ = false;
  unsigned cull_mask_ = 0xffffffffu;
};

}  // namespace vorlin
