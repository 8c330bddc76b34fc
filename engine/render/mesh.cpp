/*
 * Builds triangle surfaces for boxes, cards, planes, quads, cylinders and spheres, and measures
 * them. The flat shapes go through add_rect, while the cylinder and sphere lay out rings of
 * vertices and index them directly. Each factory hands its finished surfaces to the Mesh
 * constructor, which takes the bounds once. min_texel_density fills a per-surface cache on demand,
 * so both results rely on the surfaces staying unchanged after construction.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vorlin {

namespace {

// Appends a rectangle centred at `c` spanned by half-axes `right` (picture left to right) and
// `down` (picture top to bottom); the front faces along right x down's opposite, i.e. `normal`.
void add_rect(Surface& s, glm::vec3 c, glm::vec3 right, glm::vec3 down, glm::vec3 normal) {
  // Read before the four vertices go in, so that several rectangles can share one surface: the
  // second one's indices start at 4.
  const auto base = static_cast<std::uint32_t>(s.vertices.size());
  s.vertices.push_back({c - right - down, normal, {0, 0}});
  s.vertices.push_back({c + right - down, normal, {1, 0}});
  s.vertices.push_back({c + right + down, normal, {1, 1}});
  s.vertices.push_back({c - right + down, normal, {0, 1}});
  // Wind counter-clockwise as seen from the normal's side.
  const glm::vec3 winding = glm::cross(right, -down);
  // A quad has right +X and up +Y, whose cross product is +Z like its normal, so it takes the
  // first order: top left, bottom left, bottom right. A negative size mirrors one axis and takes
  // the other order, which keeps the front on the normal's side.
  if (glm::dot(winding, normal) >= 0) {
    s.indices.insert(s.indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  } else {
    s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

struct BoxSides {
  Surface top, bottom, sides;
};

BoxSides box_sides(const Vec3& size) {
  // add_rect takes half-axes, so a size of 2 puts the faces at -1 and +1.
  const glm::vec3 h = glm::vec3(size) * 0.5f;
  BoxSides b;
  // Top: picture top towards -Z, left towards -X.
  add_rect(b.top, {0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
  // Bottom: seen from below after turning over about Z, so picture left is at +X.
  add_rect(b.bottom, {0, -h.y, 0}, {-h.x, 0, 0}, {0, 0, h.z}, {0, -1, 0});
  // For each side, `right` points to the right as seen from outside, so a picture reads unmirrored
  // on all four. Each side has its own four vertices, because corners shared between sides would
  // need two normals.
  add_rect(b.sides, {0, 0, h.z}, {h.x, 0, 0}, {0, -h.y, 0}, {0, 0, 1});
  add_rect(b.sides, {0, 0, -h.z}, {-h.x, 0, 0}, {0, -h.y, 0}, {0, 0, -1});
  add_rect(b.sides, {h.x, 0, 0}, {0, 0, -h.z}, {0, -h.y, 0}, {1, 0, 0});
  add_rect(b.sides, {-h.x, 0, 0}, {0, 0, h.z}, {0, -h.y, 0}, {-1, 0, 0});
  return b;
}

void append(Surface& into, const Surface& from) {
  // The indices of `from` count from its own first vertex, so they are shifted by the vertices
  // already present: index 3 of a box's bottom becomes 7 after the top's four. The base must be
  // read before the insertion, and `from` must not be `into` itself.
  const auto base = static_cast<std::uint32_t>(into.vertices.size());
  into.vertices.insert(into.vertices.end(), from.vertices.begin(), from.vertices.end());
  for (auto i : from.indices) into.indices.push_back(base + i);
}

}  // namespace

Mesh::Mesh(std::vector<Surface> surfaces) : surfaces_(std::move(surfaces)) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starts inside out, so that the first vertex sets both corners.
  Vec3 lo(inf), hi(-inf);
  for (const auto& s : surfaces_)
    for (const auto& v : s.vertices) {
      lo = glm::min(lo, Vec3(v.position));
      hi = glm::max(hi, Vec3(v.position));
    }
  // Without a vertex the corners are still inside out, and the bounds keep their zero defaults
  // instead of infinities.
  if (lo.x <= hi.x) {
    aabb_min_ = lo;
    aabb_max_ = hi;
  }
}

namespace {

// The smaller singular value of the map from a triangle's plane to picture texels: the fewest
// texels one unit of length along the triangle spans. Nullopt for a triangle without area.
std::optional<double> fewest_texels_per_unit(const Vertex& a, const Vertex& b, const Vertex& c,
                                             int width, int height) {
  const glm::dvec3 e1 = glm::dvec3(b.position) - glm::dvec3(a.position);
  const glm::dvec3 e2 = glm::dvec3(c.position) - glm::dvec3(a.position);
  const glm::dvec3 normal = glm::cross(e1, e2);
  // The length of `normal` is that of e1 times the triangle's height over it, so the second test
  // drops heights below 1e-12. This has to come before the normalising and the inverse, which
  // would divide by zero.
  if (glm::length(e1) < 1e-12 || glm::length(normal) < 1e-12 * glm::length(e1)) return {};
  // The edges in an orthonormal frame of the triangle's plane.
  const glm::dvec3 x = glm::normalize(e1), y = glm::normalize(glm::cross(normal, e1));
  // Columns are e1 and e2 in the (x, y) frame. The determinant is twice the triangle's area, which
  // the test above keeps from being zero.
  const glm::dmat2 edges(glm::dot(e1, x), glm::dot(e1, y), glm::dot(e2, x), glm::dot(e2, y));
  const glm::dvec2 w(width, height);
  const glm::dmat2 texels(glm::dvec2(b.uv - a.uv) * w, glm::dvec2(c.uv - a.uv) * w);
  // The columns of `texels` are the same two edges measured in texels, so undoing `edges` first
  // leaves a map from mesh units to texels.
  const glm::dmat2 m = texels * glm::inverse(edges);
  // For a 2 x 2 map, s1^2 + s2^2 is the sum of its squared entries and s1 s2 its determinant.
  const double sum = glm::dot(m[0], m[0]) + glm::dot(m[1], m[1]);
  const double det = glm::determinant(m);
  // The smaller root of q^2 - sum q + det^2 = 0. A 2 x 1 quad with a 256 x 256 picture has 128 and
  // 256 texels per unit: sum 81920, det 32768, root 49152, so this is 16384 and the result 128.
  // The max() calls absorb rounding just below zero.
  const double smaller_squared = 0.5 * (sum - std::sqrt(std::max(0.0, sum * sum - 4 * det * det)));
  return std::sqrt(std::max(0.0, smaller_squared));
}

}  // namespace

double Mesh::min_texel_density(size_t i, int width, int height) const {
  // The cache is made on first use and written from a const method, so calls on one mesh from
  // several threads need outside locking.
  if (densities_.size() != surfaces_.size()) densities_.assign(surfaces_.size(), {});
  Density& d = densities_.at(i);
  // One picture size is remembered per surface; asking with two sizes in turn works the value out
  // each time. A fresh entry holds 0 x 0 and so misses for any real picture.
  if (d.width == width && d.height == height) return d.texels;
  const Surface& s = surfaces_[i];
  double fewest = std::numeric_limits<double>::infinity();
  for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
    const auto texels =
        fewest_texels_per_unit(s.vertices.at(s.indices[t]), s.vertices.at(s.indices[t + 1]),
                               s.vertices.at(s.indices[t + 2]), width, height);
    if (texels) fewest = std::min(fewest, *texels);
  }
  // If no triangle has area, `fewest` is still infinite and 0 is stored. The renderer's
  // shows_only_smaller_levels then answers false, which keeps the picture at full detail.
  d = {width, height, std::isfinite(fewest) ? fewest : 0.0};
  return d.texels;
}

std::shared_ptr<Mesh> Mesh::box(const Vec3& size) {
  BoxSides b = box_sides(size);
  // Six rectangles end up in one surface of 24 vertices and 36 indices, so a single material
  // covers the whole box.
  Surface all;
  append(all, b.top);
  append(all, b.bottom);
  append(all, b.sides);
  return std::make_shared<Mesh>(std::vector<Surface>{std::move(all)});
}

std::shared_ptr<Mesh> Mesh::card(const Vec3& size) {
  BoxSides b = box_sides(size);
  // The order must match CardSurface: face 0, back 1, edges 2.
  return std::make_shared<Mesh>(
      std::vector<Surface>{std::move(b.top), std::move(b.bottom), std::move(b.sides)});
}

std::shared_ptr<Mesh> Mesh::plane(const Vec2& size) {
  Surface s;
  add_rect(s, {0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, 0, size.y * 0.5f}, {0, 1, 0});
  return std::make_shared<Mesh>(std::vector<Surface>{std::move(s)});
}

std::shared_ptr<Mesh> Mesh::quad(const Vec2& size) {
  Surface s;
  add_rect(s, {0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, -size.y * 0.5f, 0}, {0, 0, 1});
  return std::make_shared<Mesh>(std::vector<Surface>{std::move(s)});
}

std::shared_ptr<Mesh> Mesh::cylinder(double top_radius, double bottom_radius, double height,
                                     int segments) {
  segments = std::max(segments, 3);
  Surface s;
  const float h = static_cast<float>(height * 0.5);
  const float rt = static_cast<float>(top_radius), rb = static_cast<float>(bottom_radius);
  // How far the side's normal tilts up: radii 0 and 1 over a height of 1 give a slope of 1, or 45
  // degrees. The height divides here, so it must not be 0.
  const float slope = (rb - rt) / static_cast<float>(height);
  // Side: a ring of vertex pairs, with a seam duplicated for the texture wrap.
  for (int i = 0; i <= segments; ++i) {
    const float u = static_cast<float>(i) / segments;
    const float a = u * glm::two_pi<float>();
    const float c = std::cos(a), sn = std::sin(a);
    const glm::vec3 n = glm::normalize(glm::vec3(sn, slope, c));
    s.vertices.push_back({{sn * rt, h, c * rt}, n, {u, 0}});
    s.vertices.push_back({{sn * rb, -h, c * rb}, n, {u, 1}});
  }
  for (int i = 0; i < segments; ++i) {
    // Pair i has its top vertex at 2i and its bottom at 2i + 1, with the next pair to the right as
    // seen from outside. Where one radius is 0, one of the two triangles collapses, and
    // fewest_texels_per_unit skips it.
    const auto a = static_cast<std::uint32_t>(2 * i);
    s.indices.insert(s.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
  // Caps: a fan around a centre vertex each.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? h : -h;
    const float r = cap == 0 ? rt : rb;
    // The pointed end of a cone needs no cap.
    if (r <= 0) continue;
    const glm::vec3 n(0, cap == 0 ? 1 : -1, 0);
    // The ring follows directly after the centre, from centre + 1 on. It cannot reuse the side's
    // vertices, whose normals and picture coordinates differ.
    const auto centre = static_cast<std::uint32_t>(s.vertices.size());
    s.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int i = 0; i <= segments; ++i) {
      const float a = static_cast<float>(i) / segments * glm::two_pi<float>();
      const float c = std::cos(a), sn = std::sin(a);
      s.vertices.push_back({{sn * r, y, c * r}, n, {0.5f + sn * 0.5f, 0.5f - c * 0.5f}});
    }
    for (int i = 0; i < segments; ++i) {
      const auto v = centre + 1 + static_cast<std::uint32_t>(i);
      // The angle grows from +Z towards +X, which is counter-clockwise from above, so the lower
      // cap swaps its last two indices to face down.
      if (cap == 0)
        s.indices.insert(s.indices.end(), {centre, v, v + 1});
      else
        s.indices.insert(s.indices.end(), {centre, v + 1, v});
    }
  }
  return std::make_shared<Mesh>(std::vector<Surface>{std::move(s)});
}

std::shared_ptr<Mesh> Mesh::sphere(double radius, int segments, int rings) {
  segments = std::max(segments, 3);
  // With a single ring the rows would be the two poles alone, and no triangle would have area.
  rings = std::max(rings, 2);
  Surface s;
  const float r = static_cast<float>(radius);
  for (int j = 0; j <= rings; ++j) {
    const float v = static_cast<float>(j) / rings;
    const float polar = v * glm::pi<float>();
    for (int i = 0; i <= segments; ++i) {
      const float u = static_cast<float>(i) / segments;
      const float a = u * glm::two_pi<float>();
      // Already of unit length, so it serves as the normal and, times the radius, as the position.
      // Row 0 is the +Y pole, where the vertices share a position but differ in u.
      const glm::vec3 n(std::sin(polar) * std::sin(a), std::cos(polar),
                        std::sin(polar) * std::cos(a));
      s.vertices.push_back({n * r, n, {u, v}});
    }
  }
  // Each row has one vertex more than it has segments, for the seam. With 32 segments a row is 33
  // long, so the vertex at j = 1, i = 2 is 35 and the one below it 68.
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      const auto a = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
      s.indices.insert(s.indices.end(), {a, a + row, a + row + 1, a, a + row + 1, a + 1});
    }
  return std::make_shared<Mesh>(std::vector<Surface>{std::move(s)});
}

}  // namespace vorlin
