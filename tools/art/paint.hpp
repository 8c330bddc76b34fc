// What a filled region is painted with: one colour, or a colour that varies over the picture.
#pragma once

#include <functional>

#include "tools/art/colour.hpp"
#include "tools/art/geometry.hpp"

namespace vorlin::art {

using Paint = std::function<Rgba(Vec)>;

inline Paint solid(Rgba c) {
  return [c](Vec) { return c; };
}

// From `c0` at `p0` to `c1` at `p1`, constant beyond both ends.
inline Paint linear_gradient(Vec p0, Rgba c0, Vec p1, Rgba c1) {
  const Vec axis = p1 - p0;
  const double len2 = std::max(dot(axis, axis), 1e-12);
  return [=](Vec p) { return mix(c0, c1, std::clamp(dot(p - p0, axis) / len2, 0.0, 1.0)); };
}

// `inner` at the centre to `outer` at `radius` and beyond.
inline Paint radial_gradient(Vec centre, double radius, Rgba inner, Rgba outer) {
  return
      [=](Vec p) { return mix(inner, outer, std::clamp(length(p - centre) / radius, 0.0, 1.0)); };
}

}  // namespace vorlin::art
