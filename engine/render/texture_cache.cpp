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
  // Only the header is read here: the pixels wait until something draws or reads them.
  std::shared_ptr<Texture> texture;
  if (auto size = Image::probe_resource(resource))
    texture = Texture::from_resource(std::string(resource), *size);
  cache_.emplace(std::string(resource), texture);
  return texture;
}

}  // namespace vorlin
