/*
 * Turns UTF-8 text into textured quads, drawing each glyph once as a signed distance field into a
 * shared atlas. layout decodes the text and asks glyph for each code point; a cache miss goes
 * through rasterise, which tries the font, then the fallback faces, then a drawn box, and place
 * packs the result. The atlas image grows in memory as needed, and layout sends it to the texture
 * once at the end if glyphs were added.
 */
#include "engine/render/font.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"

namespace vorlin {

namespace {
constexpr int ATLAS_WIDTH = 1024;
constexpr int FIRST_ATLAS_HEIGHT = 256;
// Empty texels between neighbours, so that sampling at one glyph's edge does not pick up the next.
constexpr int GLYPH_GAP = 1;
}  // namespace

// One TrueType face and its scale: font units to base pixels, an em of BASE_SIZE.
struct FontFace {
  // info points into these bytes, so they must live as long as the face and stay where they are.
  std::string bytes;
  stbtt_fontinfo info{};
  float base_scale = 1.0f;

  // False, with a line on standard error, when the bytes hold no face at `index`.
  bool load(std::string data, int index, const std::string& what) {
    bytes = std::move(data);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The index selects a face within a collection file; empty data is refused before stb reads a
    // header from it.
    const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(p, index);
    if (offset < 0 || !stbtt_InitFont(&info, p, offset)) {
      log_error("Not a TrueType font: ", what);
      return false;
    }
    base_scale = stbtt_ScaleForMappingEmToPixels(&info, Font::BASE_SIZE);
    return true;
  }
};

struct Font::Impl {
  FontFace face;
  // Faces for the code points the font lacks, read when the first such code point comes.
  std::vector<std::pair<std::filesystem::path, int>> fallback_files = default_fallback_files();
  // Held by pointer so that a growing vector does not move a face and the bytes its info refers
  // to.
  std::vector<std::unique_ptr<FontFace>> fallbacks;
  bool fallbacks_read = false;

  const std::vector<std::unique_ptr<FontFace>>& fallback_faces() {
    if (fallbacks_read) return fallbacks;
    // Set before reading, so a file that is absent or broken is not tried again for every code
    // point the font lacks.
    fallbacks_read = true;
    for (const auto& [path, index] : fallback_files) {
      auto bytes = read_file(path);
      if (!bytes) continue;
      auto face = std::make_unique<FontFace>();
      if (face->load(std::move(*bytes), index, path.string())) fallbacks.push_back(std::move(face));
    }
    return fallbacks;
  }
};

std::vector<std::pair<std::filesystem::path, int>> Font::default_fallback_files() {
  // Debian's fonts-noto-cjk: Chinese, Japanese and Korean.
  const std::filesystem::path cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  // The error code overload reports a failed lookup as false instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(cjk, ec)) return {{cjk, 0}};
  return {};
}

// The lead byte gives the length and top bits, and each continuation byte adds six more. For C3
// A9, the lead leaves 3 and one byte to come, then (3 << 6) | 0x29 gives U+00E9.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    char32_t cp = b;
    if (b >= 0x80) {
      if ((b >> 5) == 0x6) {
        extra = 1;
        cp = b & 0x1f;
      } else if ((b >> 4) == 0xe) {
        extra = 2;
        cp = b & 0x0f;
      } else if ((b >> 3) == 0x1e) {
        extra = 3;
        cp = b & 0x07;
      } else {
        // A length that can't fit makes the bounds check below fail, so the byte takes the
        // replacement path.
        extra = text.size();  // a stray continuation or invalid lead byte
      }
    }
    // Also false for a sequence cut short by the end of the text.
    bool ok = i + extra < text.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      ok = (c & 0xc0) == 0x80;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (!ok) {
      out.push_back(0xfffd);
      // Skips only one byte, so a valid character right after a broken sequence is still decoded.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::shared_ptr<Font> Font::load_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) {
    log_error("Cannot read the font file ", path.string());
    return nullptr;
  }
  return from_bytes(std::move(*bytes), path.string());
}

std::shared_ptr<Font> Font::load_resource(std::string_view relative) {
  const auto path = resource_path(relative);
  if (!path) {
    log_error("Cannot load the font resource \"", relative, "\": not a resource name");
    return nullptr;
  }
  return load_file(*path);
}

std::shared_ptr<Font> Font::from_bytes(std::string bytes, const std::string& what) {
  auto impl = std::make_unique<Impl>();
  if (!impl->face.load(std::move(bytes), 0, what)) return nullptr;
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

void Font::set_fallback_files(std::vector<std::pair<std::filesystem::path, int>> files) {
  impl_->fallback_files = std::move(files);
  impl_->fallbacks.clear();
  // Makes the next code point the font lacks read the new list.
  impl_->fallbacks_read = false;
}

Font::Font(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), atlas_image_(ATLAS_WIDTH, FIRST_ATLAS_HEIGHT, Color{1, 1, 1, 0}) {
  // Em-based scale, so that a font size means the same as in other engines and in the UI.
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->face.info, &ascent, &descent, &gap);
  // Metrics become fractions of an em: with 1000 units to the em, an ascent of 800 is stored as
  // 0.8.
  const double per_px = impl_->face.base_scale / BASE_SIZE;
  ascent_ = ascent * per_px;
  // The descent is negative below the baseline, so subtracting it adds its depth.
  line_height_ = (ascent - descent + gap) * per_px;
  atlas_ = Texture::from_image(atlas_image_, "font atlas");
}

Font::~Font() = default;

void Font::grow_atlas() {
  Image bigger(ATLAS_WIDTH, atlas_image_.height() * 2, Color{1, 1, 1, 0});
  // The width stays the same, so the old rows copy as one block and every glyph already placed
  // keeps its pixel position.
  std::memcpy(bigger.data().data(), atlas_image_.data().data(), atlas_image_.data().size());
  atlas_image_ = std::move(bigger);
}

// Packs glyphs left to right on shelves as tall as their tallest glyph. With the shelf filled to
// 1000, a glyph 40 wide passes 1024 and opens a new shelf below.
void Font::place(Glyph& g, const unsigned char* sdf, int w, int h) {
  w = std::min(w, ATLAS_WIDTH);
  if (shelf_x_ + w > ATLAS_WIDTH) {
    shelf_x_ = 0;
    shelf_y_ += shelf_h_ + GLYPH_GAP;
    shelf_h_ = 0;
  }
  while (shelf_y_ + h > atlas_image_.height()) grow_atlas();
  auto px = atlas_image_.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = (static_cast<size_t>(shelf_y_ + y) * ATLAS_WIDTH + shelf_x_ + x) * 4;
      // Only alpha carries the distance; the colour stays the white the image was filled with.
      px[at + 3] = sdf[static_cast<size_t>(y) * w + x];
    }
  g.atlas_pos = {shelf_x_, shelf_y_};
  g.atlas_size = {w, h};
  shelf_x_ += w + GLYPH_GAP;
  shelf_h_ = std::max(shelf_h_, h);
  atlas_dirty_ = true;
}

Font::Glyph Font::rasterise(char32_t codepoint) {
  // The replacement character of the fonts carries a question mark; the box says "missing".
  if (codepoint == BOX) return box_glyph();
  const FontFace* face = &impl_->face;
  // Index 0 is the font's "no such glyph" answer, which starts the search through the fallbacks.
  int index = stbtt_FindGlyphIndex(&face->info, static_cast<int>(codepoint));
  if (index == 0)
    for (const auto& fallback : impl_->fallback_faces())
      if (int i = stbtt_FindGlyphIndex(&fallback->info, static_cast<int>(codepoint)); i != 0) {
        face = fallback.get();
        index = i;
        break;
      }
  // Every missing code point shares the one box.
  if (index == 0) return glyph(BOX);
  Glyph g;
  // 1 stands for any fallback face; layout uses it to leave such glyphs out of kerning.
  g.face = face == &impl_->face ? 0 : 1;
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&face->info, index, &advance, &lsb);
  g.advance = static_cast<float>(advance) * face->base_scale;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The field is 128 on the outline and falls to 0 at SPREAD pixels outside it; box_glyph follows
  // the same scale.
  unsigned char* sdf = stbtt_GetGlyphSDF(&face->info, face->base_scale, index, SPREAD, 128,
                                         128.0f / SPREAD, &w, &h, &xoff, &yoff);
  // Null for a glyph without an outline, such as a space, which takes no atlas room but still
  // advances the pen.
  if (sdf) {
    place(g, sdf, w, h);
    g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
    g.visible = true;
    stbtt_FreeSDF(sdf, nullptr);
  }
  return g;
}

// The glyph of a code point no face has: an empty box standing on the baseline, as a distance
// field like every other glyph (the field of a frame: the farther of outside the outer edge and
// inside the inner one).
Font::Glyph Font::box_glyph() {
  const float em = BASE_SIZE;
  const float box_w = 0.55f * em, box_h = 0.72f * em, stroke = 0.07f * em;
  const int w = static_cast<int>(std::ceil(box_w)) + 2 * SPREAD;
  const int h = static_cast<int>(std::ceil(box_h)) + 2 * SPREAD;
  const auto rect_distance = [](float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = std::max({x0 - x, 0.0f, x - x1});
    const float dy = std::max({y0 - y, 0.0f, y - y1});
    const float outside = std::sqrt(dx * dx + dy * dy);
    // Distance to the nearest edge, returned negative below to mark the inside.
    const float inside = std::min({x - x0, x1 - x, y - y0, y1 - y});
    return outside > 0.0f ? outside : -inside;
  };
  std::vector<unsigned char> field(static_cast<size_t>(w) * h);
  const float x0 = SPREAD, y0 = SPREAD, x1 = SPREAD + box_w, y1 = SPREAD + box_h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Distances are measured from pixel centres.
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float outer = rect_distance(px, py, x0, y0, x1, y1);
      const float inner = rect_distance(px, py, x0 + stroke, y0 + stroke, x1 - stroke, y1 - stroke);
      // In the hollow, 5 pixels from the stroke, inner is -5, so d is 5 and counts as outside.
      // Midway through the stroke both terms are negative, so d is inside.
      const float d = std::max(outer, -inner);
      const float v = 128.0f - d * (128.0f / SPREAD);
      field[static_cast<size_t>(y) * w + x] =
          static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f));
    }
  Glyph g;
  g.face = 0;
  place(g, field.data(), w, h);
  // Lifts the field by the box height plus its padding, so the box's bottom edge lands on the
  // baseline. The 0.1 em on the left is matched on the right by the advance, 0.75 em in all.
  g.offset = {0.1f * em - SPREAD, -box_h - SPREAD};
  g.advance = box_w + 0.2f * em;
  g.visible = true;
  return g;
}

const Font::Glyph& Font::glyph(char32_t codepoint) {
  auto it = glyphs_.find(codepoint);
  if (it != glyphs_.end()) return it->second;
  // rasterise finishes before the insertion starts, so it can itself call glyph for the shared
  // box.
  return glyphs_.emplace(codepoint, rasterise(codepoint)).first->second;
}

// Works in two passes, because alignment needs the widest line and texture coordinates need the
// final atlas height. The first pass places quads from x = 0 and records where each line begins;
// the second shifts the lines and scales the coordinates.
Font::Layout Font::layout(std::string_view utf8, double font_size, HorizontalAlignment align,
                          double line_spacing) {
  Layout out;
  const std::u32string text = decode_utf8(utf8);
  const auto s = static_cast<float>(font_size / BASE_SIZE);
  const auto line_h = static_cast<float>(line_height(font_size) + line_spacing);
  const auto asc = static_cast<float>(ascent(font_size));
  struct Line {
    size_t first_quad;
    float width;
  };
  // There is always one line, so empty text still has a line's height.
  std::vector<Line> lines{{0, 0.0f}};
  float pen = 0.0f;
  char32_t previous = 0;
  int previous_face = 0;
  for (char32_t cp : text) {
    if (cp == U'\n') {
      lines.back().width = pen;
      lines.push_back({out.quads.size(), 0.0f});
      pen = 0.0f;
      // Stops kerning across the line break.
      previous = 0;
      continue;
    }
    const Glyph& g = glyph(cp);
    // Kerning pairs live within one face.
    if (previous && g.face == 0 && previous_face == 0)
      pen += static_cast<float>(stbtt_GetCodepointKernAdvance(
                 &impl_->face.info, static_cast<int>(previous), static_cast<int>(cp))) *
             impl_->face.base_scale * s;
    previous_face = g.face;
    if (g.visible) {
      // y points up and the text's top is at 0, so the first baseline lies one ascent below it and
      // each further line is lower by line_h.
      const float baseline = -asc - static_cast<float>(lines.size() - 1) * line_h;
      Quad q;
      // Glyph offsets count y downwards, hence the minus; p0 is the top left corner and p1 the
      // bottom right.
      q.p0 = {pen + g.offset.x * s, baseline - g.offset.y * s};
      q.p1 = q.p0 + glm::vec2(g.atlas_size.x * s, -g.atlas_size.y * s);
      q.uv0 = glm::vec2(g.atlas_pos);
      q.uv1 = glm::vec2(g.atlas_pos + g.atlas_size);
      out.quads.push_back(q);
    }
    pen += g.advance * s;
    previous = cp;
  }
  lines.back().width = pen;
  float widest = 0.0f;
  for (const auto& l : lines) widest = std::max(widest, l.width);
  // Atlas coordinates become texture coordinates only now: the atlas may have grown meanwhile.
  const glm::vec2 atlas_size(ATLAS_WIDTH, atlas_image_.height());
  // With a widest line of 100, a line of 60 moves by 20 when centred and by 40 when aligned right.
  for (size_t i = 0; i < lines.size(); ++i) {
    const float shift = align == HorizontalAlignment::LEFT     ? 0.0f
                        : align == HorizontalAlignment::CENTER ? (widest - lines[i].width) * 0.5f
                                                               : widest - lines[i].width;
    const size_t end = i + 1 < lines.size() ? lines[i + 1].first_quad : out.quads.size();
    for (size_t q = lines[i].first_quad; q < end; ++q) {
      out.quads[q].p0.x += shift;
      out.quads[q].p1.x += shift;
    }
  }
  for (auto& q : out.quads) {
    q.uv0 /= atlas_size;
    q.uv1 /= atlas_size;
  }
  // line_h includes the spacing, which belongs only between lines: three lines of 20 plus 4
  // measure 72 - 4 = 68.
  out.size = {widest, static_cast<double>(lines.size()) * line_h - line_spacing};
  if (atlas_dirty_) {
    atlas_->update(atlas_image_);
    atlas_dirty_ = false;
  }
  return out;
}

}  // namespace vorlin
