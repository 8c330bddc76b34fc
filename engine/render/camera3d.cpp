/*
 * Hands the tree's current-camera role between cameras, and converts between viewport pixels and
 * world space. Cameras inside a sub-viewport never claim the role and measure pixels by that
 * view's size. The ray and the projection share one field of view and aspect, so picking agrees
 * with the drawn picture.
 */
#include "engine/render/camera3d.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.hpp"
#include "engine/render/sub_viewport.hpp"

namespace vorlin {

void Camera3D::make_current() {
  // Remembered even outside a tree, so that enter_tree can claim the role later.
  want_current_ = true;
  // A sub-viewport's camera draws only that view; it never becomes the main view's camera.
  if (enclosing_sub_viewport(*this)) return;
  if (tree()) tree()->set_current_camera(this);
}

bool Camera3D::is_current() const {
  return tree() && tree()->current_camera() == this;
}

void Camera3D::set_current(bool current) {
  want_current_ = current;
  if (!tree()) return;
  if (current) {
    if (!enclosing_sub_viewport(*this)) tree()->set_current_camera(this);
  } else if (is_current()) {
    tree()->set_current_camera(nullptr);
  }
}

void Camera3D::enter_tree() {
  if (enclosing_sub_viewport(*this)) return;
  // With no current camera in the tree, the first to enter takes over unasked.
  if (want_current_ || !tree()->current_camera()) tree()->set_current_camera(this);
}

void Camera3D::exit_tree() {
  if (is_current()) tree()->set_current_camera(nullptr);
}

Vec2 Camera3D::viewport() const {
  if (const SubViewport* view = enclosing_sub_viewport(*this)) return view->size();
  return tree() ? tree()->viewport_size() : Vec2(1152.0, 648.0);
}

Mat4 Camera3D::view_matrix() const {
  return global_transform().inverse().to_mat4();
}

Mat4 Camera3D::projection_matrix(double aspect) const {
  return glm::perspective(glm::radians(fov_), aspect, near_, far_);
}

Vec3 Camera3D::project_ray_origin(const Vec2&) const {
  return global_position();
}

Vec3 Camera3D::project_ray_normal(const Vec2& screen) const {
  const Vec2 size = viewport();
  const double aspect = size.x / size.y;
  const double ndc_x = 2.0 * screen.x / size.x - 1.0;
  const double ndc_y = 1.0 - 2.0 * screen.y / size.y;
  const double tan_half = std::tan(glm::radians(fov_) * 0.5);
  // Camera-space point on the plane z = -1. At 1152 × 648 and 70 degrees, the middle of the right
  // edge has ndc (1, 0) and gives about (1.245, 0, -1).
  const Vec3 dir_camera(ndc_x * tan_half * aspect, ndc_y * tan_half, -1.0);
  const Mat3& basis = global_transform().basis;
  Mat3 rot = basis;
  // Strips the node's scale, which would otherwise bend the ray.
  for (int c = 0; c < 3; ++c) rot[c] = glm::normalize(rot[c]);
  return glm::normalize(rot * dir_camera);
}

Vec2 Camera3D::unproject_position(const Vec3& world) const {
  const Vec2 size = viewport();
  const glm::dvec4 clip = projection_matrix(size.x / size.y) * view_matrix() * glm::dvec4(world, 1);
  // A point in the camera's own plane has w near 0 and no screen position.
  if (std::abs(clip.w) < 1e-12) return {0, 0};
  const Vec3 ndc = Vec3(clip) / clip.w;
  return {(ndc.x + 1.0) * 0.5 * size.x, (1.0 - ndc.y) * 0.5 * size.y};
}

bool Camera3D::is_position_behind(const Vec3& world) const {
  const Vec3 forward = -glm::normalize(global_transform().basis[2]);
  return glm::dot(world - global_position(), forward) < 0.0;
}

}  // namespace vorlin
