// A filled region as a signed distance field in picture pixels (negative inside), with the
// primitives and combinators the drawings are built from.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "tools/art/geometry.hpp"

namespace vorlin::art {

// Every distance function here changes by at most one pixel per pixel moved (min, max,
// offsets and similarity transforms keep that), which lets the rasteriser settle whole
// tiles from one sample.
class Shape {
 public:
  using Distance = std::function<double(Vec)>;

  Shape() = default;
  Shape(Box bounds, Distance distance) : bounds_(bounds), distance_(std::move(distance)) {}

  double distance(Vec p) const { return distance_ ? distance_(p) : 1e9; }
  // Everything inside lies in here; outside it the distance is positive.
  const Box& bounds() const { return bounds_; }
  bool empty() const { return !distance_; }

 private:
  Box bounds_{};
  Distance distance_;
};

using Contour = std::vector<Vec>;

Shape circle(Vec centre, double radius);
Shape ellipse(Vec centre, double rx, double ry, double angle = 0.0);
Shape rounded_rect(const Box& box, double radius);
// Segment from a to b with round caps: a thick line.
Shape capsule(Vec a, Vec b, double radius);
// Closed contours, filled by the non-zero winding rule (font outlines rely on it for holes).
Shape polygon(std::vector<Contour> contours);
Shape polygon(Contour contour);
// An open polyline drawn with the given width and round joins.
Shape polyline(Contour points, double width);

Shape unite(const Shape& a, const Shape& b);
Shape unite(std::span<const Shape> shapes);
Shape intersect(const Shape& a, const Shape& b);
Shape subtract(const Shape& a, const Shape& b);
// Grows (positive) or shrinks (negative) the region by r pixels.
Shape grown(const Shape& s, double r);
// The band of the given width centred on the region's edge.
Shape outline(const Shape& s, double width);
Shape transformed(const Shape& s, const Frame& frame);
Shape translated(const Shape& s, Vec offset);
// Moves the shape so that the centre of its bounds lands on `centre`.
Shape centred_at(const Shape& s, Vec centre);

}  // namespace vorlin::art
