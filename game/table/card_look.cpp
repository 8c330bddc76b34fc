/*
 * Makes the shared mesh and each picture's material on first request, then hands out the same ones
 * again.
 */
#include "game/table/card_look.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/render/texture_cache.hpp"

namespace vorlin {

CardLook& CardLook::of(SceneTree& tree) {
  if (auto* look = tree.find_singleton<CardLook>()) return *look;
  return tree.add_singleton(std::make_unique<CardLook>());
}

const std::shared_ptr<Mesh>& CardLook::mesh() {
  if (!mesh_) mesh_ = Mesh::card(Vec3(WIDTH, THICKNESS, LENGTH));
  return mesh_;
}

std::shared_ptr<Material> CardLook::material(std::string_view picture) {
  if (auto it = materials_.find(picture); it != materials_.end()) return it->second;
  auto material = Material::make();
  material->albedo_texture = TextureCache::of(get_tree()).load(picture);
  // Kept even when the picture could not be loaded, so later requests get the same plain material
  // without another load.
  materials_.emplace(std::string(picture), material);
  return material;
}

}  // namespace vorlin
