/*
 * Derives a picture's world size from its pixels, 200 x 100 at 0.01 giving 2 x 1, and its material
 * from the public fields.
 */
#include "engine/render/sprite_3d.hpp"

namespace vorlin {

Sprite3D::Sprite3D(std::string name, std::shared_ptr<Texture> texture)
    : VisualInstance3D(std::move(name)), texture_(std::move(texture)) {}

Vec2 Sprite3D::world_size() const {
  if (!texture_) return {0.0, 0.0};
  return Vec2(texture_->width(), texture_->height()) * pixel_size;
}

const Material& Sprite3D::material() {
  // Field changes reach the material only through this call, which overwrites the same material_
  // each time.
  material_.albedo_texture = texture_;
  material_.albedo_color = modulate;
  material_.unshaded = !shaded;
  material_.double_sided = double_sided;
  material_.transparent = transparent;
  material_.no_depth_test = no_depth_test;
  material_.alpha_scissor = alpha_cut;
  return material_;
}

}  // namespace vorlin
