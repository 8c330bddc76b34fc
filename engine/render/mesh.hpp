// Triangle geometry for MeshInstance3D: one or more surfaces (each drawn with its own material),
// built procedurally. Texture coordinates put (0, 0) at a picture's top-left corner.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/math.hpp"
#include "engine/render/gl_object.hpp"

namespace vorlin {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
};

struct Surface {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from the front
};

// Surfaces of Mesh::card(): the face on +Y, the back on -Y and the four thin edges.
enum CardSurface : int { CARD_FACE = 0, CARD_BACK = 1, CARD_EDGE = 2 };

class Mesh {
 public:
  explicit Mesh(std::vector<Surface> surfaces);

  // A box centred on the origin, one surface.
  static std::shared_ptr<Mesh> box(const Vec3& size);
  // A box split into face (+Y), back (-Y) and edge surfaces, so a card can carry a face picture
  // and a back picture. Seen from above with -Z away from the viewer, the face picture reads
  // upright; the back picture reads upright once the card is turned over about its Z axis.
  static std::shared_ptr<Mesh> card(const Vec3& size);
  // A horizontal rectangle in the XZ plane facing +Y (picture top towards -Z).
  static std::shared_ptr<Mesh> plane(const Vec2& size);
  // A vertical rectangle in the XY plane facing +Z (picture top towards +Y).
  static std::shared_ptr<Mesh> quad(const Vec2& size);
  // A capped cylinder along Y; the radii may differ (a cone when one is 0).
  static std::shared_ptr<Mesh> cylinder(double top_radius, double bottom_radius, double height,
                                        int segments = 32);
  static std::shared_ptr<Mesh> sphere(double radius, int segments = 32, int rings = 16);

  size_t surface_count() const { return surfaces_.size(); }
  const Surface& surface(size_t i) const { return surfaces_.at(i); }
  // Axis-aligned bounds in mesh space.
  Vec3 aabb_min() const { return aabb_min_; }
  Vec3 aabb_max() const { return aabb_max_; }

  // The fewest texels of a width x height picture that one unit of length in mesh space spans
  // on surface `i`, in whichever direction along the surface spans fewest (0 where its picture
  // coordinates collapse). Worked out once per surface and picture size (renderer use).
  double min_texel_density(size_t i, int width, int height) const;

  // GPU copies, made on first draw (renderer use).
  struct GpuSurface {
    GlName vao, vbo, ibo;
    int index_count = 0;
  };
  const std::vector<GpuSurface>& gpu() const { return gpu_; }
  std::vector<GpuSurface>& gpu_mutable() const { return gpu_; }

 private:
  std::vector<Surface> surfaces_;
  Vec3 aabb_min_{0.0}, aabb_max_{0.0};
  mutable std::vector<GpuSurface> gpu_;
  struct Density {
    int width = 0, height = 0;
    double texels = 0.0;
  };
  mutable std::vector<Density> densities_;
};

}  // namespace vorlin
