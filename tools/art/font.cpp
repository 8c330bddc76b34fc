/*
 * Turns text into filled shapes by way of a TrueType file. A loaded Font holds the file's bytes
 * and the parsed tables that refer to them. The private outline method lays the glyphs side by
 * side along a baseline at y = 0, and the public methods build on it to make, measure or centre a
 * shape.
 */
#include "tools/art/font.hpp"

#include <stb_truetype.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "tools/art/path.hpp"

namespace vorlin::art {

std::unique_ptr<Font> Font::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "vorlin_artgen: cannot open font " << path << "\n";
    return nullptr;
  }
  // The constructor is private, out of reach of make_unique, hence the plain new.
  std::unique_ptr<Font> font(new Font());
  // stb_truetype keeps a pointer to these bytes instead of copying them, so data_ must stay
  // unchanged for as long as info_ is used.
  font->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  font->info_ = std::make_unique<stbtt_fontinfo>();
  const int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
  if (font->data_.empty() || offset < 0 ||
      !stbtt_InitFont(font->info_.get(), font->data_.data(), offset)) {
    std::cerr << "vorlin_artgen: " << path << " is not a TrueType font\n";
    return nullptr;
  }
  return font;
}

// Defined here because destroying info_ needs the complete stbtt_fontinfo, which the header only
// declares.
Font::~Font() = default;

std::vector<Contour> Font::outline(std::string_view text, double em_px) const {
  const double scale = stbtt_ScaleForMappingEmToPixels(info_.get(), float(em_px));
  std::vector<Contour> contours;
  double pen = 0.0;
  int previous = 0;
  for (char ch : text) {
    // Each byte counts as one code point, so multi-byte UTF-8 text would come out as several
    // glyphs. The cast keeps bytes above 127 positive.
    const int cp = static_cast<unsigned char>(ch);
    // Kerning belongs to a pair, so it moves the pen before this glyph is placed; 0 marks the
    // first character, which has no partner.
    if (previous != 0) pen += stbtt_GetCodepointKernAdvance(info_.get(), previous, cp) * scale;
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetCodepointShape(info_.get(), cp, &vertices);
    // Font units grow upwards; pictures grow downwards.
    auto at = [&](double x, double y) { return Vec{pen + x * scale, -y * scale}; };
    Path path;
    for (int i = 0; i < count; ++i) {
      const stbtt_vertex& v = vertices[i];
      switch (v.type) {
        case STBTT_vmove:
          path.move_to(at(v.x, v.y));
          break;
        case STBTT_vline:
          path.line_to(at(v.x, v.y));
          break;
        case STBTT_vcurve:
          path.quad_to(at(v.cx, v.cy), at(v.x, v.y));
          break;
        case STBTT_vcubic:
          path.cubic_to(at(v.cx, v.cy), at(v.cx1, v.cy1), at(v.x, v.y));
          break;
        default:
          break;
      }
    }
    stbtt_FreeShape(info_.get(), vertices);
    for (Contour& c : path.contours()) contours.push_back(std::move(c));
    int advance = 0;
    int bearing = 0;
    stbtt_GetCodepointHMetrics(info_.get(), cp, &advance, &bearing);
    // Only the advance moves the pen, as the outline's own coordinates already include the left
    // bearing.
    pen += advance * scale;
    previous = cp;
  }
  return contours;
}

Shape Font::text(std::string_view text, double em_px) const {
  return polygon(outline(text, em_px));
}

double Font::em_for_height(std::string_view reference, double height) const {
  // Measured at a reference size; the outline is rebuilt at the final size rather than
  // scaled afterwards.
  constexpr double kReference = 100.0;
  const double inked = text(reference, kReference).bounds().height();
  // Height grows in proportion to the em: a reference inked 50 pixels tall at 100 needs an em of
  // 60 for a height of 30. Without a positive measured height the result is 100, whatever was
  // asked for.
  return inked > 0.0 ? kReference * height / inked : kReference;
}

Shape Font::text_centred(std::string_view text, double em_px, Vec centre) const {
  const Shape s = this->text(text, em_px);
  // Text without ink, such as a lone space, has no centre to move, so the result is an empty
  // shape.
  if (s.bounds().empty()) return {};
  return centred_at(s, centre);
}

}  // namespace vorlin::art
