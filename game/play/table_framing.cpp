#include "game/play/table_framing.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace vorlin {

namespace {

bool inside(const Vec3& eye, const CameraAim& aim, double aspect, const std::vector<Vec3>& points,
            const FrameBox& box) {
  const glm::dmat4 view = glm::lookAt(eye, aim.look, Vec3(0.0, 1.0, 0.0));
  const glm::dmat4 projection = glm::perspective(glm::radians(aim.fov), aspect, 0.05, 500.0);
  const glm::dmat4 both = projection * view;
  for (const Vec3& p : points) {
    const glm::dvec4 clip = both * glm::dvec4(p, 1.0);
    if (clip.w <= 0.0) return false;
    const double x = clip.x / clip.w;
    const double y = clip.y / clip.w;
    if (x < -box.side || x > box.side || y < -box.bottom || y > box.top) return false;
  }
  return true;
}

bool fits(const Vec3& eye, const CameraAim& aim, double aspect, const FramePoints& points,
          const FrameBox& box) {
  const FrameBox anywhere{.side = 0.99, .bottom = 0.99, .top = box.top};
  return inside(eye, aim, aspect, points.clear, box) &&
         inside(eye, aim, aspect, points.seen, anywhere);
}

}  // namespace

Vec3 framed_eye(const CameraAim& aim, double aspect, const FramePoints& points, FrameBox box) {
  const Vec3 away = aim.eye - aim.look;
  const double farthest = glm::length(away);
  if (farthest <= 0.0 || aspect <= 0.0 || points.clear.empty()) return aim.eye;
  const Vec3 direction = away / farthest;
  // A farther eye sees everything a nearer one does, so the nearest fitting distance is found
  // by halving.
  double near = 0.1 * farthest;
  double far = farthest;
  if (!fits(aim.look + direction * far, aim, aspect, points, box)) {
    double out = far;
    for (int i = 0; i < 40 && !fits(aim.look + direction * out, aim, aspect, points, box); ++i)
      out *= 1.05;
    return aim.look + direction * std::min(out, 3.0 * farthest);
  }
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (near + far);
    if (fits(aim.look + direction * mid, aim, aspect, points, box)) {
      far = mid;
    } else {
      near = mid;
    }
  }
  return aim.look + direction * far;
}

}  // namespace vorlin
