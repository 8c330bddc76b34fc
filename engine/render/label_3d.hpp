// Text standing in the 3D world (names, scores, table labels), drawn from the packaged font.
#pragma once

#include <memory>
#include <string>

#include "engine/render/font.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/visual_instance_3d.hpp"

namespace vorlin {

class Label3D : public VisualInstance3D {
 public:
  explicit Label3D(std::string name = "Label3D", std::string text = {});

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  // Em size of the glyphs in pixels; together with pixel_size it gives the size in the world.
  double font_size() const { return font_size_; }
  void set_font_size(double px);
  // World units per pixel: a 32 px label with pixel size 0.005 is 0.16 units tall per em.
  double pixel_size() const { return pixel_size_; }
  void set_pixel_size(double units);
  HorizontalAlignment alignment() const { return alignment_; }
  void set_alignment(HorizontalAlignment a);
  double line_spacing() const { return line_spacing_; }
  void set_line_spacing(double px);
  // None draws with the renderer's default font (the packaged DejaVu Sans).
  const std::shared_ptr<Font>& font() const { return font_; }
  void set_font(std::shared_ptr<Font> font);

  Color modulate{1.0, 1.0, 1.0, 1.0};
  // Outline width in pixels of the font size (0 for none) and its colour.
  double outline_size = 0.0;
  Color outline_modulate{0.0, 0.0, 0.0, 1.0};
  // Turns to face the camera; otherwise the text reads from the node's +Z side.
  bool billboard = false;
  bool no_depth_test = false;
  bool double_sided = true;

  // The text's quads in node space, rebuilt when the text or its look changed (renderer use).
  const Mesh* mesh_for(Font& font);
  // The material the renderer draws the text with, refreshed from the fields above.
  const Material& material_for(Font& font);
  // Width and height of the text in world units (0 until first drawn or measured with a font).
  Vec2 world_size() const { return world_size_; }

 private:
  std::string text_;
  double font_size_ = 32.0;
  double pixel_size_ = 0.005;
  double line_spacing_ = 0.0;
  HorizontalAlignment alignment_ = HorizontalAlignment::CENTER;
  std::shared_ptr<Font> font_;
  std::shared_ptr<Mesh> mesh_;
  const Font* mesh_font_ = nullptr;
  bool mesh_dirty_ = true;
  Material material_;
  Vec2 world_size_{0.0};
};

// The built-in fragment code for distance-field text, with outline (renderer use).
extern const char* const TEXT_FRAGMENT_SHADER;

}  // namespace vorlin
