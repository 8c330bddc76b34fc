/*
 * Turns straight and curved pieces into point lists as they are added, so no curve is left to
 * evaluate later. The calls that draw append to one open piece; starting another piece or closing
 * it files it away if it has at least two points, and a lone point is dropped. Filling and
 * stroking both work from the filed pieces plus the open one.
 */
#include "tools/art/path.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin::art {
namespace {

// Pieces enough that the chord strays from the curve by at most ~0.1 units: the error of n
// even steps is the control polygon's bend divided by 8 n^2.
int steps_for(double bend) {
  constexpr double kTolerance = 0.1;
  return std::clamp(int(std::ceil(std::sqrt(bend / (8.0 * kTolerance)))), 1, 32);
}

}  // namespace

Path& Path::move_to(Vec p) {
  if (current_.size() > 1) done_.push_back(current_);
  current_.clear();
  current_.push_back(p);
  return *this;
}

Path& Path::line_to(Vec p) {
  current_.push_back(p);
  return *this;
}

Path& Path::quad_to(Vec control, Vec end) {
  const Vec start = current_.empty() ? control : current_.back();
  // The bend is the size of the curve's second derivative. From (0,0) by (10,0) to (10,10) it is 2
  // * 14.1 = 28.3, and sqrt(28.3 / 0.8) rounds up to 6 steps.
  const int steps = steps_for(2.0 * length(start - control * 2.0 + end));
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    current_.push_back(lerp(lerp(start, control, t), lerp(control, end, t), t));
  }
  return *this;
}

Path& Path::cubic_to(Vec c1, Vec c2, Vec end) {
  const Vec start = current_.empty() ? c1 : current_.back();
  const double bend = std::max(length(start - c1 * 2.0 + c2), length(c1 - c2 * 2.0 + end));
  // A cubic's second derivative blends these two second differences, times 6, so the larger one
  // bounds the bend.
  const int steps = steps_for(6.0 * bend);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const Vec a = lerp(start, c1, t);
    const Vec b = lerp(c1, c2, t);
    const Vec c = lerp(c2, end, t);
    current_.push_back(lerp(lerp(a, b, t), lerp(b, c, t), t));
  }
  return *this;
}

Path& Path::close() {
  if (current_.size() > 1) done_.push_back(current_);
  current_.clear();
  return *this;
}

std::vector<Contour> Path::contours() const {
  std::vector<Contour> all = done_;
  if (current_.size() > 1) all.push_back(current_);
  return all;
}

Shape Path::fill() const {
  return polygon(contours());
}

Shape Path::stroke(double width) const {
  std::vector<Shape> lines;
  for (Contour& c : contours()) lines.push_back(polyline(std::move(c), width));
  return unite(lines);
}

}  // namespace vorlin::art
