// A TrueType font whose glyph outlines become shapes, so text is drawn, outlined and turned
// like any other region of a picture.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "tools/art/shape.hpp"

struct stbtt_fontinfo;

namespace vorlin::art {

class Font {
 public:
  // nullptr, with a line on standard error, when the file cannot be read as a font.
  static std::unique_ptr<Font> load(const std::filesystem::path& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The text's outline with an em of `em_px` pixels, baseline at y = 0, starting at x = 0.
  Shape text(std::string_view text, double em_px) const;
  // The em size at which `reference` is inked `height` pixels tall; digits share one size
  // when they are all measured against the same reference.
  double em_for_height(std::string_view reference, double height) const;
  // The text with its ink centred on `centre`.
  Shape text_centred(std::string_view text, double em_px, Vec centre) const;

 private:
  Font() = default;
  std::vector<Contour> outline(std::string_view text, double em_px) const;

  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
};

}  // namespace vorlin::art
