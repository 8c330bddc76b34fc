/*
 * Stateless helpers: an easing polynomial, a line-plane intersection that reports failure as
 * nullopt, and random text drawn from the caller's generator.
 */
#include "game/shell/math_util.hpp"

#include <cmath>
#include <string_view>

namespace vorlin {

namespace {
constexpr std::string_view UNIQUE_STRING_CHARS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}  // namespace

double MathUtil::smooth_step(double t) {
  return t * t * (3.0 - 2.0 * t);
}

std::optional<Vec3> MathUtil::intersect_plane(const Vec3& ray_origin, const Vec3& ray_dir,
                                              const Vec3& plane_origin, const Vec3& plane_normal) {
  const double denominator = glm::dot(ray_dir, plane_normal);
  if (denominator == 0.0) return std::nullopt;
  // From (0, 5, 0) along (0, -1, 0) to the plane y = 0: -5 / -1 = 5, which hits (0, 0, 0).
  const double s = glm::dot(plane_origin - ray_origin, plane_normal) / denominator;
  const Vec3 hit = ray_origin + ray_dir * s;
  // A tiny denominator passes the zero test but can still overflow the quotient.
  if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) return std::nullopt;
  return hit;
}

std::string MathUtil::gen_unique_string(RandomNumberGenerator& rng, int length) {
  std::string text;
  for (int i = 0; i < length; ++i)
    text += UNIQUE_STRING_CHARS[rng.next_u32() % UNIQUE_STRING_CHARS.size()];
  return text;
}

}  // namespace vorlin
