// Plane geometry for the picture generator: points, boxes and similarity transforms.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlin::art {

struct Vec {
  double x = 0.0;
  double y = 0.0;
};

inline Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
inline Vec operator-(Vec a) {
  return {-a.x, -a.y};
}
inline Vec operator*(Vec a, double s) {
  return {a.x * s, a.y * s};
}
inline Vec operator*(double s, Vec a) {
  return {a.x * s, a.y * s};
}
inline Vec operator/(Vec a, double s) {
  return {a.x / s, a.y / s};
}
inline double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y;
}
inline double cross(Vec a, Vec b) {
  return a.x * b.y - a.y * b.x;
}
inline double length(Vec a) {
  return std::sqrt(a.x * a.x + a.y * a.y);
}
inline Vec lerp(Vec a, Vec b, double t) {
  return a + (b - a) * t;
}
inline Vec rotated(Vec a, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
inline double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// Axis-aligned box; an empty box has x0 > x1.
struct Box {
  double x0 = 1.0;
  double y0 = 1.0;
  double x1 = 0.0;
  double y1 = 0.0;

  static Box around(Vec c, double rx, double ry) {
    return {c.x - rx, c.y - ry, c.x + rx, c.y + ry};
  }
  bool empty() const { return x0 > x1 || y0 > y1; }
  Vec centre() const { return {(x0 + x1) * 0.5, (y0 + y1) * 0.5}; }
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  Box grown(double r) const { return {x0 - r, y0 - r, x1 + r, y1 + r}; }
  Box include(Vec p) const {
    if (empty()) return {p.x, p.y, p.x, p.y};
    return {std::min(x0, p.x), std::min(y0, p.y), std::max(x1, p.x), std::max(y1, p.y)};
  }
  Box unite(const Box& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  Box intersect(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// Maps a drawing's own coordinates onto the picture: mirror, scale, rotate, then move.
// Only similarity transforms, so distances scale by one factor and shapes keep their
// distance fields exact.
class Frame {
 public:
  Frame() = default;
  Frame(Vec origin, double scale, double angle = 0.0, bool mirror_x = false)
      : origin_(origin), scale_(scale), angle_(angle), mirror_x_(mirror_x) {}

  Vec apply(Vec p) const {
    if (mirror_x_) p.x = -p.x;
    return origin_ + rotated(p * scale_, angle_);
  }
  Vec inverse(Vec p) const {
    Vec q = rotated(p - origin_, -angle_) / scale_;
    if (mirror_x_) q.x = -q.x;
    return q;
  }
  Box apply(const Box& b) const {
    return Box{}
        .include(apply(Vec{b.x0, b.y0}))
        .include(apply(Vec{b.x1, b.y0}))
        .include(apply(Vec{b.x0, b.y1}))
        .include(apply(Vec{b.x1, b.y1}));
  }
  double scale() const { return scale_; }
  // The same frame seen in a mirror along its own vertical axis.
  Frame mirrored() const {
    Frame f = *this;
    f.mirror_x_ = !mirror_x_;
    return f;
  }
  // This frame applied after `inner`: inner coordinates -> this frame's picture.
  Frame then_inner(Vec offset, double scale, double angle = 0.0) const {
    Frame f = *this;
    f.origin_ = apply(offset);
    f.scale_ = scale_ * scale;
    f.angle_ = angle_ + (mirror_x_ ? -angle : angle);
    return f;
  }

 private:
  Vec origin_{};
  double scale_ = 1.0;
  double angle_ = 0.0;
  bool mirror_x_ = false;
};

}  // namespace vorlin::art
