// A node that draws a Mesh, each surface with the override material, its own surface
// material, or a plain white one, in that order of preference.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/visual_instance_3d.hpp"

namespace vorlin {

class MeshInstance3D : public VisualInstance3D {
 public:
  explicit MeshInstance3D(std::string name = "MeshInstance3D", std::shared_ptr<Mesh> mesh = nullptr,
                          std::shared_ptr<Material> material = nullptr);

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void set_mesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

  // One material for every surface (wins over the surface materials).
  const std::shared_ptr<Material>& material_override() const { return override_; }
  void set_material_override(std::shared_ptr<Material> m) { override_ = std::move(m); }

  // A material for one surface (a card's face or back).
  void set_surface_material(size_t surface, std::shared_ptr<Material> m);
  std::shared_ptr<Material> surface_material(size_t surface) const;

  // The material that surface `i` is drawn with; never null.
  const Material& active_material(size_t surface) const;

  // Drawn not as a surface but as a dim of what the main view shows beyond the instance's plane
  // (its local XZ plane): those surfaces mix its first surface's colour into their own shading,
  // by its alpha, as if a blended plane of that colour lay over them (transparent surfaces
  // drawn after such a plane, by their priority and depth, stay clear of it), without the pass
  // over every pixel that the plane would cost.
  void set_dims_beneath(bool dims) { dims_beneath_ = dims; }
  bool dims_beneath() const { return dims_beneath_; }

 private:
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> override_;
  std::vector<std::shared_ptr<Material>> surface_materials_;
  bool dims_beneath_ = false;
};

}  // namespace vorlin
