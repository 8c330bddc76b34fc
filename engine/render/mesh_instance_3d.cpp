/*
 * Keeps per-surface materials in a list that grows when one is set, so an index past its end
 * simply means that none was chosen.
 */
#include "engine/render/mesh_instance_3d.hpp"

namespace vorlin {

MeshInstance3D::MeshInstance3D(std::string name, std::shared_ptr<Mesh> mesh,
                               std::shared_ptr<Material> material)
    : VisualInstance3D(std::move(name)), mesh_(std::move(mesh)), override_(std::move(material)) {}

void MeshInstance3D::set_surface_material(size_t surface, std::shared_ptr<Material> m) {
  // Setting surface 2 on an empty list leaves null entries for 0 and 1, which active_material
  // passes over.
  if (surface >= surface_materials_.size()) surface_materials_.resize(surface + 1);
  surface_materials_[surface] = std::move(m);
}

std::shared_ptr<Material> MeshInstance3D::surface_material(size_t surface) const {
  return surface < surface_materials_.size() ? surface_materials_[surface] : nullptr;
}

// The reference is good only while something still owns that material.
const Material& MeshInstance3D::active_material(size_t surface) const {
  static const Material kDefault;  // immutable: a shared plain white look
  if (override_) return *override_;
  if (surface < surface_materials_.size() && surface_materials_[surface])
    return *surface_materials_[surface];
  return kDefault;
}

}  // namespace vorlin
