#include "engine/render/font.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"

namespace vorlin {

namespace {
constexpr int ATLAS_WIDTH = 1024;
constexpr int FIRST_ATLAS_HEIGHT = 256;
constexpr int GLYPH_GAP = 1;
}  // namespace

struct Font::Impl {
  std::string bytes;
  stbtt_fontinfo info{};
  float base_scale = 1.0f;  // font units to base pixels
};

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
        extra = text.size();  // a stray continuation or invalid lead byte
      }
    }
    bool ok = i + extra < text.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      ok = (c & 0xc0) == 0x80;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (!ok) {
      out.push_back(0xfffd);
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
  impl->bytes = std::move(bytes);
  const auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
  const int offset = impl->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, data, offset)) {
    log_error("Not a TrueType font: ", what);
    return nullptr;
  }
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), atlas_image_(ATLAS_WIDTH, FIRST_ATLAS_HEIGHT, Color{1, 1, 1, 0}) {
  // Em-based scale, so that a font size means the same as in other engines and in the UI.
  impl_->base_scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, BASE_SIZE);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
  const double per_px = impl_->base_scale / BASE_SIZE;
  ascent_ = ascent * per_px;
  line_height_ = (ascent - descent + gap) * per_px;
  atlas_ = Texture::from_image(atlas_image_, "font atlas");
}

Font::~Font() = default;

void Font::grow_atlas() {
  Image bigger(ATLAS_WIDTH, atlas_image_.height() * 2, Color{1, 1, 1, 0});
  std::memcpy(bigger.data().data(), atlas_image_.data().data(), atlas_image_.data().size());
  atlas_image_ = std::move(bigger);
}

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
      px[at + 3] = sdf[static_cast<size_t>(y) * w + x];
    }
  g.atlas_pos = {shelf_x_, shelf_y_};
  g.atlas_size = {w, h};
  shelf_x_ += w + GLYPH_GAP;
  shelf_h_ = std::max(shelf_h_, h);
  atlas_dirty_ = true;
}

Font::Glyph Font::rasterise(char32_t codepoint) {
  Glyph g;
  const auto& info = impl_->info;
  int index = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
  if (index == 0 && codepoint != 0xfffd) index = stbtt_FindGlyphIndex(&info, 0xfffd);
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info, index, &advance, &lsb);
  g.advance = static_cast<float>(advance) * impl_->base_scale;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* sdf = stbtt_GetGlyphSDF(&info, impl_->base_scale, index, SPREAD, 128,
                                         128.0f / SPREAD, &w, &h, &xoff, &yoff);
  if (sdf) {
    place(g, sdf, w, h);
    g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
    g.visible = true;
    stbtt_FreeSDF(sdf, nullptr);
  }
  return g;
}

const Font::Glyph& Font::glyph(char32_t codepoint) {
  auto it = glyphs_.find(codepoint);
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(codepoint, rasterise(codepoint)).first->second;
}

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
  std::vector<Line> lines{{0, 0.0f}};
  float pen = 0.0f;
  char32_t previous = 0;
  for (char32_t cp : text) {
    if (cp == U'\n') {
      lines.back().width = pen;
      lines.push_back({out.quads.size(), 0.0f});
      pen = 0.0f;
      previous = 0;
      continue;
    }
    if (previous)
      pen += static_cast<float>(stbtt_GetCodepointKernAdvance(
                 &impl_->info, static_cast<int>(previous), static_cast<int>(cp))) *
             impl_->base_scale * s;
    const Glyph& g = glyph(cp);
    if (g.visible) {
      const float baseline = -asc - static_cast<float>(lines.size() - 1) * line_h;
      Quad q;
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
  out.size = {widest, static_cast<double>(lines.size()) * line_h - line_spacing};
  if (atlas_dirty_) {
    atlas_->update(atlas_image_);
    atlas_dirty_ = false;
  }
  return out;
}

}  // namespace vorlin
