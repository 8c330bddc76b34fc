// Packaged pictures loaded once per tree: every card face shares one Texture per resource path.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/render/texture.hpp"

namespace vorlin {

class SceneTree;

// An application singleton under /root, made on first use.
class TextureCache : public Node {
 public:
  TextureCache() : Node("TextureCache") {}

  // The tree's cache, created and added as a singleton when missing.
  static TextureCache& of(SceneTree& tree);

  // The texture of a packaged picture ("assets/images/card_faces/0_0.png"); nullptr (with a line
  // on standard error, once per path) when it cannot be loaded.
  std::shared_ptr<Texture> load(std::string_view resource);
  // Drops the cache's references (textures still in use stay alive with their users).
  void clear() { cache_.clear(); }
  size_t size() const { return cache_.size(); }

 private:
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache_;
};

}  // namespace vorlin
