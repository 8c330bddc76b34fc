// A TrueType font rendered as a signed-distance glyph atlas, so one atlas draws sharp 3D text at
// any size and outline width. Glyphs are added to the atlas as text first needs them; a code
// point the font lacks comes from the fallback faces (the system's Noto CJK, for Chinese,
// Japanese and Korean), and one that no face has shows as an empty box.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace vorlin {

enum class HorizontalAlignment { LEFT, CENTER, RIGHT };

class Font {
 public:
  // Glyphs are rasterised at this em size (pixels) ...
  static constexpr float BASE_SIZE = 48.0f;
  // ... with a distance field reaching this many pixels beyond each outline.
  static constexpr int SPREAD = 6;

  // nullptr, with a line on standard error, when the file is missing or not a font.
  static std::shared_ptr<Font> load_file(const std::filesystem::path& path);
  static std::shared_ptr<Font> load_resource(std::string_view relative);
  static std::shared_ptr<Font> from_bytes(std::string bytes, const std::string& what);
  ~Font();
  // Faces (file, index in a collection) asked for the code points this font lacks, in order;
  // read when the first such code point comes. By default the system's Noto Sans CJK, if any.
  void set_fallback_files(std::vector<std::pair<std::filesystem::path, int>> files);
  static std::vector<std::pair<std::filesystem::path, int>> default_fallback_files();
  // The code point drawn as the box: also what malformed UTF-8 decodes to.
  static constexpr char32_t BOX = 0xfffd;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // One positioned glyph of laid-out text, in pixels at the requested size, y up, with the
  // first line's top at y = 0: p0 is the top-left corner, p1 the bottom-right; uv0 and uv1 are
  // the matching atlas coordinates.
  struct Quad {
    glm::vec2 p0, p1;
    glm::vec2 uv0, uv1;
  };
  struct Layout {
    std::vector<Quad> quads;
    Vec2 size{0.0};  // width of the widest line and height of all lines, in pixels
  };
  // Lays out UTF-8 text with '\n' line breaks; lines are aligned within the widest one.
  Layout layout(std::string_view utf8, double font_size, HorizontalAlignment align,
                double line_spacing = 0.0);
  Vec2 measure(std::string_view utf8, double font_size) {
    return layout(utf8, font_size, HorizontalAlignment::LEFT).size;
  }

  // Line metrics in pixels at the requested size.
  double ascent(double font_size) const { return ascent_ * font_size; }
  double line_height(double font_size) const { return line_height_ * font_size; }

  // The atlas picture: white, with the distance field in alpha (0.5 on the outline).
  const std::shared_ptr<Texture>& atlas() { return atlas_; }
  // Distance-field units per pixel of the base size, for outline widths.
  static constexpr float field_per_pixel() { return 0.5f / SPREAD; }

 private:
  struct Impl;
  struct Glyph {
    glm::ivec2 atlas_pos{0}, atlas_size{0};  // pixel rectangle in the atlas
    glm::vec2 offset{0.0f};  // from the pen on the baseline to the quad's top-left, base px, y down
    float advance = 0.0f;    // base px
    bool visible = false;
    int face = 0;  // 0: the font's own face; else a fallback
  };
  explicit Font(std::unique_ptr<Impl> impl);
  const Glyph& glyph(char32_t codepoint);
  Glyph rasterise(char32_t codepoint);
  Glyph box_glyph();
  void place(Glyph& g, const unsigned char* sdf, int w, int h);
  void grow_atlas();

  std::unique_ptr<Impl> impl_;
  std::map<char32_t, Glyph> glyphs_;
  std::shared_ptr<Texture> atlas_;
  Image atlas_image_;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  bool atlas_dirty_ = false;
  // Metrics per pixel of em size.
  double ascent_ = 0.0, line_height_ = 0.0;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace vorlin
