/*
 * Builds shapes as a bounding box plus a function giving the signed distance from a point to the
 * edge: negative inside, zero on the edge, positive outside. Basic shapes compute that distance
 * from their geometry, and the combining functions wrap the functions of other shapes, so a
 * drawing becomes a tree that is evaluated point by point. The box has to contain the whole shape,
 * and each function therefore derives its own box along with the distance.
 */
#include "tools/art/shape.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorlin::art {
namespace {

double segment_distance(Vec p, Vec a, Vec b) {
  const Vec pa = p - a;
  const Vec ba = b - a;
  const double len2 = dot(ba, ba);
  // h is the position of the nearest point along the segment, held between its ends. Two equal
  // points give a zero length, and the segment then acts as the single point a.
  const double h = len2 > 0.0 ? std::clamp(dot(pa, ba) / len2, 0.0, 1.0) : 0.0;
  return length(pa - ba * h);
}

// Nearest point on an axis-aligned ellipse with semi-axes a, b to a point in the first
// quadrant, by a few curvature-guided steps; three are already far below a pixel.
Vec nearest_on_ellipse(double a, double b, Vec p) {
  double tx = std::numbers::sqrt2 / 2.0;
  double ty = std::numbers::sqrt2 / 2.0;
  for (int i = 0; i < 4; ++i) {
    const double x = a * tx;
    const double y = b * ty;
    // (ex, ey) is the centre of curvature at the current guess, and r the radius there. The next
    // guess is where the line from that centre towards p meets this circle, scaled back to the
    // unit quadrant.
    const double ex = (a * a - b * b) * tx * tx * tx / a;
    const double ey = (b * b - a * a) * ty * ty * ty / b;
    const double r = length(Vec{x - ex, y - ey});
    const double q = std::max(length(Vec{p.x - ex, p.y - ey}), 1e-12);
    tx = std::clamp(((p.x - ex) * r / q + ex) / a, 0.0, 1.0);
    ty = std::clamp(((p.y - ey) * r / q + ey) / b, 0.0, 1.0);
    // Clamping can leave (tx, ty) off the unit circle, so it is normalised to put the guess back
    // on the ellipse.
    const double t = std::max(std::sqrt(tx * tx + ty * ty), 1e-12);
    tx /= t;
    ty /= t;
  }
  return {a * tx, b * ty};
}

// Edges in runs of kRun with the box around each run: a run whose box lies farther than the
// nearest edge so far cannot hold a nearer one, and a run wholly left of the point or
// outside its row cannot cross the ray that counts the winding.
constexpr std::size_t kRun = 12;

struct Edge {
  Vec a;
  Vec ba;
  // Zero for an edge without length, so the projection in polygon_distance becomes 0 and no
  // division by zero occurs.
  double inv_len2;
};

struct PolygonData {
  std::vector<Edge> edges;
  std::vector<Box> runs;
};

PolygonData build_polygon(const std::vector<Contour>& contours) {
  PolygonData data;
  for (const Contour& c : contours) {
    const std::size_t n = c.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Vec a = c[i];
      // The modulo joins the last point to the first, so contours need not repeat their starting
      // point.
      const Vec ba = c[(i + 1) % n] - a;
      const double len2 = dot(ba, ba);
      data.edges.push_back({a, ba, len2 > 0.0 ? 1.0 / len2 : 0.0});
    }
  }
  for (std::size_t start = 0; start < data.edges.size(); start += kRun) {
    Box box;
    for (std::size_t i = start; i < std::min(start + kRun, data.edges.size()); ++i) {
      box = box.include(data.edges[i].a).include(data.edges[i].a + data.edges[i].ba);
    }
    data.runs.push_back(box);
  }
  return data;
}

double polygon_distance(const PolygonData& data, Vec p) {
  // Squared distance, so that the loops need no square root; one is taken at the end. Without
  // edges it stays huge and the winding 0, so an empty polygon is outside everywhere.
  double best = 1e300;
  int winding = 0;
  for (std::size_t r = 0; r < data.runs.size(); ++r) {
    const Box& box = data.runs[r];
    const double dx = std::max({box.x0 - p.x, 0.0, p.x - box.x1});
    const double dy = std::max({box.y0 - p.y, 0.0, p.y - box.y1});
    const bool may_be_nearer = dx * dx + dy * dy < best;
    // The ray runs towards positive x. A run wholly to the right of the point can still cross it,
    // so only the right side of the box is tested.
    const bool may_cross = p.y >= box.y0 && p.y <= box.y1 && p.x <= box.x1;
    if (!may_be_nearer && !may_cross) continue;
    const std::size_t end = std::min((r + 1) * kRun, data.edges.size());
    for (std::size_t i = r * kRun; i < end; ++i) {
      const Edge& e = data.edges[i];
      const Vec pa = p - e.a;
      if (may_be_nearer) {
        const double h = std::clamp(dot(pa, e.ba) * e.inv_len2, 0.0, 1.0);
        const Vec d = pa - e.ba * h;
        best = std::min(best, dot(d, d));
      }
      if (may_cross) {
        const double by = e.a.y + e.ba.y;
        // An edge counts if it starts at or above the ray's row and ends strictly below it, or the
        // other way round. A corner lying exactly on the row is thus not counted twice when the
        // outline passes through it. For p = (0, 0.5), the edge from (1, 0) to (1, 1) adds 1.
        if (e.a.y <= p.y) {
          if (by > p.y && cross(e.ba, pa) > 0.0) ++winding;
        } else if (by <= p.y && cross(e.ba, pa) < 0.0) {
          --winding;
        }
      }
    }
  }
  const double dist = std::sqrt(best);
  return winding != 0 ? -dist : dist;
}

Box bounds_of(const std::vector<Contour>& contours) {
  Box box;
  for (const Contour& c : contours) {
    for (Vec p : c) box = box.include(p);
  }
  return box;
}

}  // namespace

Shape circle(Vec centre, double radius) {
  return Shape(Box::around(centre, radius, radius),
               [centre, radius](Vec p) { return length(p - centre) - radius; });
}

Shape ellipse(Vec centre, double rx, double ry, double angle) {
  // Equal radii need no search, and the angle makes no difference to a circle.
  if (std::abs(rx - ry) < 1e-9) return circle(centre, rx);
  // A square of the larger radius holds the ellipse at any angle, though it may be looser than
  // needed.
  const double reach = std::max(rx, ry);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return Shape(Box::around(centre, reach, reach), [=](Vec p) {
    const Vec d0 = p - centre;
    const Vec local{d0.x * c + d0.y * s, -d0.x * s + d0.y * c};
    // The ellipse is symmetrical about both axes, so folding the point into the first quadrant
    // leaves its distance unchanged.
    const Vec q{std::abs(local.x), std::abs(local.y)};
    const Vec n = nearest_on_ellipse(rx, ry, q);
    const double d = length(q - n);
    const double k = (q.x * q.x) / (rx * rx) + (q.y * q.y) / (ry * ry);
    return k < 1.0 ? -d : d;
  });
}

Shape rounded_rect(const Box& box, double radius) {
  const Vec c = box.centre();
  // A radius above half the shorter side is reduced to it: a 10 by 6 box asked for 5 gets 3 and
  // has fully round ends.
  const double r = std::min({radius, box.width() * 0.5, box.height() * 0.5});
  const Vec half{box.width() * 0.5 - r, box.height() * 0.5 - r};
  return Shape(box, [=](Vec p) {
    const Vec q{std::abs(p.x - c.x) - half.x, std::abs(p.y - c.y) - half.y};
    const Vec outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    // The first term measures outside the inner core, the second inside it. In a 20 by 10 box with
    // radius 2, the centre has q = (-8, -3), which gives 0 - 3 - 2 = -5, the distance to the
    // nearest side.
    return length(outside) + std::min(std::max(q.x, q.y), 0.0) - r;
  });
}

Shape capsule(Vec a, Vec b, double radius) {
  const Box box = Box{}.include(a).include(b).grown(radius);
  return Shape(box, [=](Vec p) { return segment_distance(p, a, b) - radius; });
}

Shape polygon(std::vector<Contour> contours) {
  const Box box = bounds_of(contours);
  // The edges are built once and shared by copies of the distance function, which would otherwise
  // copy the whole list.
  auto data = std::make_shared<const PolygonData>(build_polygon(contours));
  return Shape(box, [data](Vec p) { return polygon_distance(*data, p); });
}

Shape polygon(Contour contour) {
  std::vector<Contour> contours;
  contours.push_back(std::move(contour));
  return polygon(std::move(contours));
}

Shape polyline(Contour points, double width) {
  auto data = std::make_shared<const Contour>(std::move(points));
  const double half = width * 0.5;
  const Box box = bounds_of({*data}).grown(half);
  return Shape(box, [data, half](Vec p) {
    const Contour& c = *data;
    // A single point has no segment and becomes a round dot; an empty list stays far from
    // everything. Ends and joints of longer lines are round too, as the distance is taken to the
    // nearest segment.
    if (c.size() == 1) return length(p - c[0]) - half;
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
      best = std::min(best, segment_distance(p, c[i], c[i + 1]));
    }
    return best - half;
  });
}

Shape unite(const Shape& a, const Shape& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // The smaller distance is exact outside both shapes, but where they overlap it can understate
  // the depth.
  return Shape(a.bounds().unite(b.bounds()),
               [a, b](Vec p) { return std::min(a.distance(p), b.distance(p)); });
}

Shape unite(std::span<const Shape> shapes) {
  auto parts = std::make_shared<const std::vector<Shape>>(shapes.begin(), shapes.end());
  Box box;
  for (const Shape& s : *parts) box = box.unite(s.bounds());
  return Shape(box, [parts](Vec p) {
    double best = 1e300;
    for (const Shape& s : *parts) best = std::min(best, s.distance(p));
    return best;
  });
}

Shape intersect(const Shape& a, const Shape& b) {
  return Shape(a.bounds().intersect(b.bounds()),
               [a, b](Vec p) { return std::max(a.distance(p), b.distance(p)); });
}

Shape subtract(const Shape& a, const Shape& b) {
  // Negating b's distance swaps its inside and outside. Cutting away never enlarges a, so its box
  // still holds.
  return Shape(a.bounds(), [a, b](Vec p) { return std::max(a.distance(p), -b.distance(p)); });
}

Shape grown(const Shape& s, double r) {
  // A negative r shrinks the shape; the box then stays as it was, which is loose but still
  // contains it.
  return Shape(s.bounds().grown(std::max(r, 0.0)), [s, r](Vec p) { return s.distance(p) - r; });
}

Shape outline(const Shape& s, double width) {
  const double half = width * 0.5;
  // The band lies half on each side of the edge: a width of 4 covers distances from -2 to 2.
  return Shape(s.bounds().grown(half), [s, half](Vec p) { return std::abs(s.distance(p)) - half; });
}

Shape transformed(const Shape& s, const Frame& frame) {
  // The point goes back into the shape's own coordinates, and the result is scaled up again so
  // that distances are in outer units.
  return Shape(frame.apply(s.bounds()),
               [s, frame](Vec p) { return s.distance(frame.inverse(p)) * frame.scale(); });
}

Shape translated(const Shape& s, Vec offset) {
  const Box& b = s.bounds();
  return Shape(Box{b.x0 + offset.x, b.y0 + offset.y, b.x1 + offset.x, b.y1 + offset.y},
               [s, offset](Vec p) { return s.distance(p - offset); });
}

Shape centred_at(const Shape& s, Vec centre) {
  // Centres the bounding box, so a shape with a loose box, such as one with a part cut away, may
  // look off centre.
  return translated(s, centre - s.bounds().centre());
}

}  // namespace vorlin::art
