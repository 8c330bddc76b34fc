// A second view of the world: its own camera (the first Camera3D below it) draws into a
// texture that materials and UI pictures can show. The world is shared with the main view;
// render layers keep the two apart.
#pragma once

#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/render/gl_object.hpp"
#include "engine/render/texture.hpp"

namespace vorlin {

class Camera3D;

class SubViewport : public Node {
 public:
  explicit SubViewport(std::string name = "SubViewport", Vec2 size = {512, 512});

  // Size in pixels (at least 1 x 1).
  Vec2 size() const { return size_; }
  void set_size(Vec2 size);
  // The picture this view draws into; it keeps its identity across resizes.
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // The camera that draws this view: the first Camera3D below it, or none.
  Camera3D* camera() const;

  // Clear to transparent black instead of the world's background colour.
  bool transparent_background = false;
  // False stops drawing (the texture keeps its last picture).
  bool render_enabled = true;

  // GPU targets, made by the renderer.
  struct Gpu {
    GlName framebuffer, depth;
    int width = 0, height = 0;
  };
  Gpu& gpu() const { return gpu_; }

 private:
  Vec2 size_;
  std::shared_ptr<Texture> texture_;
  mutable Gpu gpu_;
};

// The sub-viewport a node draws into, if it sits below one.
const SubViewport* enclosing_sub_viewport(const Node& node);

}  // namespace vorlin
