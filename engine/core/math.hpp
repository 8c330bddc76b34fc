// Vector and transform types shared by the whole engine (thin aliases over glm).
#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vorlin {

using Vec2 = glm::dvec2;
using Vec3 = glm::dvec3;
using Quat = glm::dquat;
using Mat3 = glm::dmat3;
using Mat4 = glm::dmat4;

// Rotation matrix from Euler angles in radians, applied Y, then X, then Z
// (basis = Ry * Rx * Rz), the usual order for a yaw-pitch-roll camera and table props.
Mat3 basis_from_euler(const Vec3& euler);
// Inverse of basis_from_euler for an orthonormal basis.
Vec3 euler_from_basis(const Mat3& basis);

// t*t*(3 - 2t): eases in and out between 0 and 1. Not clamped; callers clamp t.
double smooth_step(double t);

// Where the line through `ray_origin` along `ray_dir` meets the plane through `plane_origin`
// with normal `plane_normal`. Points behind the origin count too (the line, not a half-line).
// None when the ray runs parallel to the plane (or the direction is zero), where the
// intersection does not exist, or when the result is not finite.
std::optional<Vec3> intersect_plane(const Vec3& ray_origin, const Vec3& ray_dir,
                                    const Vec3& plane_origin, const Vec3& plane_normal);

// A rigid transform with scale: x' = basis * x + origin.
struct Transform {
  Mat3 basis{1.0};
  Vec3 origin{0.0};

  Vec3 apply(const Vec3& p) const { return basis * p + origin; }
  Transform operator*(const Transform& rhs) const {
    return {basis * rhs.basis, basis * rhs.origin + origin};
  }
  Transform inverse() const;
  Mat4 to_mat4() const;
};

}  // namespace vorlin
