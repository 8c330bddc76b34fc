#include "engine/render/texture_cache.hpp"

#include "engine/core/scene_tree.hpp"

namespace vorlin {

TextureCache& TextureCache::of(SceneTree& tree) {
  if (auto* cache = tree.find_singleton<TextureCache>()) return *cache;
  return tree.add_singleton(std::make_unique<TextureCache>());
}

std::shared_ptr<Texture> TextureCache::load(std::string_view resource) {
  if (auto it = cache_.find(resource); it != cache_.end()) return it->second;
  // A failed load is remembered as nullptr so the error line is not repeated every frame.
  std::shared_ptr<Texture> texture;
  if (auto image = Image::load_resource(resource))
    texture = Texture::from_image(std::move(*image), std::string(resource));
  cache_.emplace(std::string(resource), texture);
  return texture;
}

}  // namespace vorlin
