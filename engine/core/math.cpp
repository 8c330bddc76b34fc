#include "engine/core/math.hpp"

#include <cmath>

namespace vorlin {

namespace {
Mat3 rot_x(double a) {
  const double c = std::cos(a), s = std::sin(a);
  // glm is column-major: Mat3(col0, col1, col2).
  return Mat3(Vec3(1, 0, 0), Vec3(0, c, s), Vec3(0, -s, c));
}
Mat3 rot_y(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return Mat3(Vec3(c, 0, -s), Vec3(0, 1, 0), Vec3(s, 0, c));
}
Mat3 rot_z(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return Mat3(Vec3(c, s, 0), Vec3(-s, c, 0), Vec3(0, 0, 1));
}
}  // namespace

Mat3 basis_from_euler(const Vec3& euler) {
  return rot_y(euler.y) * rot_x(euler.x) * rot_z(euler.z);
}

Vec3 euler_from_basis(const Mat3& basis) {
  // Remove scale so that a scaled node reports its pure rotation.
  Mat3 m = basis;
  for (int c = 0; c < 3; ++c) {
    const double len = glm::length(m[c]);
    if (len > 1e-12) m[c] /= len;
  }
  // m = Ry * Rx * Rz; element (row r, col c) is m[c][r].
  const double m12 = m[2][1];  // row 1, col 2 = -sin(x)
  Vec3 e;
  if (m12 < 0.9999999 && m12 > -0.9999999) {
    e.x = std::asin(-m12);
    e.y = std::atan2(m[2][0], m[2][2]);
    e.z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: pitch is +-90 degrees; put everything into yaw.
    e.x = m12 < 0 ? glm::half_pi<double>() : -glm::half_pi<double>();
    e.y = std::atan2(-m[0][2], m[0][0]);
    e.z = 0.0;
  }
  return e;
}

Transform Transform::inverse() const {
  const Mat3 inv = glm::inverse(basis);
  return {inv, -(inv * origin)};
}

Mat4 Transform::to_mat4() const {
  Mat4 m(basis);
  m[3] = glm::dvec4(origin, 1.0);
  return m;
}

double smooth_step(double t) {
  return t * t * (3.0 - 2.0 * t);
}

std::optional<Vec3> intersect_plane(const Vec3& ray_origin, const Vec3& ray_dir,
                                    const Vec3& plane_origin, const Vec3& plane_normal) {
  const double denominator = glm::dot(ray_dir, plane_normal);
  if (denominator == 0.0) return std::nullopt;
  const double s = glm::dot(plane_origin - ray_origin, plane_normal) / denominator;
  const Vec3 hit = ray_origin + ray_dir * s;
  if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) return std::nullopt;
  return hit;
}

}  // namespace vorlin
