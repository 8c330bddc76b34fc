// 3D text in every script the system's fonts cover: code points the font lacks come from the
// fallback faces, and one no face has is drawn as a box, never as the replacement character's
// question mark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/font.hpp"

namespace vorlin {
namespace {

class FontFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
    font_ = Font::load_resource("assets/fonts/DejaVuSans.ttf");
    ASSERT_NE(font_, nullptr);
  }
  // The first glyph's quad of `text`, at 48 pixels.
  Font::Quad first_quad(const std::string& text) {
    const Font::Layout l = font_->layout(text, 48.0, HorizontalAlignment::LEFT);
    EXPECT_FALSE(l.quads.empty()) << text;
    return l.quads.empty() ? Font::Quad{} : l.quads.front();
  }
  static bool same_glyph(const Font::Quad& a, const Font::Quad& b) {
    return a.uv0 == b.uv0 && a.uv1 == b.uv1;
  }
  std::shared_ptr<Font> font_;
};

TEST_F(FontFallbackTest, MissingCodePointsAreBoxesAndOtherScriptsTheirOwnGlyphs) {
  font_->set_fallback_files({});
  const Font::Quad box = first_quad("\xEE\x80\x80");  // U+E000, in no face
  struct Case {
    const char* what;
    std::string text;
    bool is_box;
  };
  const Case cases[] = {
      {"the replacement character", "\xEF\xBF\xBD", true},
      {"malformed UTF-8", "\xC3", true},
      {"a question mark", "?", false},
      {"Latin with a diaeresis", "\xC3\xAB", false},
      {"Greek", "\xCE\xA9", false},
      {"Cyrillic", "\xD0\x94", false},
      {"Chinese, with no fallback face", "\xE5\xA4\xAA", true},
  };
  for (const Case& c : cases) EXPECT_EQ(same_glyph(first_quad(c.text), box), c.is_box) << c.what;
}

TEST_F(FontFallbackTest, ChineseJapaneseAndKoreanComeFromTheCjkFace) {
  if (Font::default_fallback_files().empty()) GTEST_SKIP() << "Noto Sans CJK is not installed";
  const Font::Quad box = first_quad("\xEE\x80\x80");
  for (const char* text : {"\xE5\xA4\xAA", "\xE3\x81\x82", "\xED\x95\x9C"})  // 太, あ, 한
    EXPECT_FALSE(same_glyph(first_quad(text), box)) << text;
  // The name reads as one line of glyphs, spaces aside: every letter found somewhere.
  const Font::Layout name = font_->layout(
      "Zo\xC3\xAB \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
      "\xE5\xA4\xAA\xE9\x83\x8E",
      48.0, HorizontalAlignment::LEFT);
  ASSERT_EQ(name.quads.size(), 12u);
  for (const Font::Quad& q : name.quads) EXPECT_FALSE(same_glyph(q, box));
}

}  // namespace
}  // namespace vorlin
