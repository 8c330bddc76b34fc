// A picture standing in the 3D world (the seat portrait's picture), sized by its pixels.
#pragma once

#include <memory>

#include "engine/render/material.hpp"
#include "engine/render/visual_instance_3d.hpp"

namespace vorlin {

class Sprite3D : public VisualInstance3D {
 public:
  explicit Sprite3D(std::string name = "Sprite3D", std::shared_ptr<Texture> texture = nullptr);

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void set_texture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }

  // World units per picture pixel.
  double pixel_size = 0.01;
  Color modulate{1.0, 1.0, 1.0, 1.0};
  // Turns to face the camera; otherwise the picture faces the node's +Z side.
  bool billboard = false;
  // Lit by the scene's lights (off: the picture's colours as they stand).
  bool shaded = false;
  bool double_sided = true;
  bool transparent = true;
  bool no_depth_test = false;
  // Fragments with alpha below this are dropped.
  double alpha_cut = 0.0;

  // Width and height in world units; zero without a texture.
  Vec2 world_size() const;
  // The material the renderer draws the picture with, refreshed from the fields above.
  const Material& material();

 private:
  std::shared_ptr<Texture> texture_;
  Material material_;
};

}  // namespace vorlin
