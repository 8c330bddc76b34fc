// A picture in the UI (an avatar, a captured snapshot): a texture fitted into the rect by a
// stretch mode, tinted, with optional rounded corners.
#pragma once

#include <memory>
#include <string>

#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"

namespace vorlin {
class Texture;
}

namespace vorlin::ui {

enum class StretchMode {
  SCALE,                 // fill the rect, ignoring the picture's shape
  KEEP,                  // the picture's own pixel size at the top left
  KEEP_CENTERED,         // its own pixel size, centred
  KEEP_ASPECT,           // as large as fits, shape kept, at the top left
  KEEP_ASPECT_CENTERED,  // as large as fits, shape kept, centred
  KEEP_ASPECT_COVERED,   // cover the whole rect, shape kept, the overflow cut off
};

// Where the picture lands and which part of it shows (texture coordinates, v downwards).
struct ImagePlacement {
  Rect2 rect;
  Vec2 uv0{0.0, 0.0};
  Vec2 uv1{1.0, 1.0};
};

class TextureRect : public Control {
 public:
  explicit TextureRect(std::string name = "TextureRect");

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void set_texture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
  StretchMode stretch_mode() const { return stretch_; }
  void set_stretch_mode(StretchMode mode) { stretch_ = mode; }
  const Color& modulate() const { return modulate_; }
  void set_modulate(Color tint) { modulate_ = tint; }
  double corner_radius() const { return corner_radius_; }
  void set_corner_radius(double radius) { corner_radius_ = radius; }

  // Placement of a picture of `picture_size` pixels in `own` (nothing shows for an empty picture).
  static ImagePlacement place_picture(StretchMode mode, Vec2 picture_size, const Rect2& own);

  bool draws() const override { return texture_ != nullptr; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  std::shared_ptr<Texture> texture_;
  StretchMode stretch_ = StretchMode::KEEP_ASPECT_CENTERED;
  Color modulate_{1.0, 1.0, 1.0, 1.0};
  double corner_radius_ = 0.0;
};

}  // namespace vorlin::ui
