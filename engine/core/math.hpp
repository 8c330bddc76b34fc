// Vector and transform types shared by the whole engine (thin aliases over glm).
#pragma once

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
