// Small numeric helpers shared by the game: easing, ray-plane intersection, random names.
#pragma once

#include <optional>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/random.hpp"

namespace vorlin {

struct MathUtil {
  // t*t*(3 - 2t): eases in and out between 0 and 1. Not clamped; callers clamp t.
  static double smooth_step(double t);

  // Where the line through `ray_origin` along `ray_dir` meets the plane through `plane_origin`
  // with normal `plane_normal`. Points behind the origin count too (the line, not a half-line).
  // nullopt when the ray runs parallel to the plane (or the direction is zero), where the
  // intersection does not exist, or when the result is not finite.
  static std::optional<Vec3> intersect_plane(const Vec3& ray_origin, const Vec3& ray_dir,
                                             const Vec3& plane_origin, const Vec3& plane_normal);

  // `length` letters and digits, each the character at next_u32() % 62 of
  // "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789". Empty for length <= 0.
  static std::string gen_unique_string(RandomNumberGenerator& rng, int length);
};

}  // namespace vorlin
