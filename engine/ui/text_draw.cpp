/*
 * Turns a text into lines, places them in a rect and adds them to the window's draw list. Text is
 * split at newlines, wrapped if asked, and split again at smaller sizes when it must shrink; only
 * then are the block and each line aligned. Lines are pointer pairs into the caller's text, so
 * they are valid only as long as that text is.
 */
#include "engine/ui/text_draw.hpp"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/ui/frame_notes.hpp"
#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

namespace {

using Line = std::pair<const char*, const char*>;

// Expects p < end. Steps over one byte and the UTF-8 continuation bytes after it, so a two-byte
// letter is never split.
const char* next_codepoint(const char* p, const char* end) {
  ++p;
  while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
  return p;
}

// Breaks one paragraph (no '\n') into lines no wider than `width`.
void wrap_paragraph(ImFont* font, float scale, float width, const char* s, const char* end,
                    std::vector<Line>& out) {
  // An empty paragraph still gives a line, so blank lines keep their height.
  if (s == end) {
    out.emplace_back(s, s);
    return;
  }
  while (s < end) {
    const char* e = font->CalcWordWrapPositionA(scale, s, end, width);
    // A single glyph wider than the rect still has to go somewhere.
    if (e <= s) e = next_codepoint(s, end);
    out.emplace_back(s, e);
    // Blanks at the break are dropped, or the next line would start indented.
    s = e;
    while (s < end && (*s == ' ' || *s == '\t')) ++s;
  }
}

std::vector<Line> split_lines(std::string_view text, ImFont* font, float scale, float wrap_w) {
  std::vector<Line> lines;
  const char* s = text.data();
  const char* end = s + text.size();
  while (true) {
    const char* nl = s;
    while (nl < end && *nl != '\n') ++nl;
    if (wrap_w > 0.0f)
      wrap_paragraph(font, scale, wrap_w, s, nl, lines);
    else
      lines.emplace_back(s, nl);
    // Tested after the piece is added, so "a\n" gives two lines, the second one empty.
    if (nl == end) break;
    s = nl + 1;
  }
  return lines;
}

}  // namespace

void draw_text(const Rect2& rect, std::string_view text, const TextStyle& style) {
  if (text.empty()) return;
  note_text(text);
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Bold is the atlas's second font; with only one loaded, the current font is used.
  ImFont* font = style.bold && atlas->Fonts.Size > 1 ? atlas->Fonts[1] : ImGui::GetFont();
  float size = ImGui::GetFontSize();
  const float wrap_w = style.wrap ? static_cast<float>(rect.size.x) : 0.0f;
  std::vector<Line> lines = split_lines(text, font, size / font->FontSize, wrap_w);
  if (style.shrink_to_fit) {
    const float smallest = size * 0.5f;
    const auto rect_h = static_cast<float>(rect.size.y);
    // Wraps again at each step, since smaller glyphs may need fewer lines. Five lines at size 20
    // in a height of 80 take four steps, to about 15.6, if the count stays at five. It stops at
    // half the starting size, so a very long text can still overflow.
    while (size * static_cast<float>(lines.size()) > rect_h && size * 0.94f >= smallest) {
      size *= 0.94f;
      lines = split_lines(text, font, size / font->FontSize, wrap_w);
    }
  }

  const float block_h = size * static_cast<float>(lines.size());
  float y = static_cast<float>(rect.position.y);
  // Negative when the block is taller than the rect: centred text then spills equally at top and
  // bottom, bottom-aligned text at the top.
  const float free_h = static_cast<float>(rect.size.y) - block_h;
  if (style.v_align == VAlign::CENTER) y += free_h * 0.5f;
  if (style.v_align == VAlign::BOTTOM) y += free_h;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 col = to_u32(style.color);
  const ImU32 shadow = style.shadow ? to_u32(*style.shadow) : 0;
  for (const auto& [b, e] : lines) {
    const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, b, e).x;
    float x = static_cast<float>(rect.position.x);
    const float free_w = static_cast<float>(rect.size.x) - w;
    if (style.h_align == HAlign::CENTER) x += free_w * 0.5f;
    if (style.h_align == HAlign::RIGHT) x += free_w;
    // Whole pixels keep the glyphs crisp.
    const ImVec2 pos(std::floor(x), std::floor(y));
    if (style.shadow) dl->AddText(font, size, ImVec2(pos.x + 1.5f, pos.y + 1.5f), shadow, b, e);
    dl->AddText(font, size, pos, col, b, e);
    // y stays unrounded and only the drawn position is floored, so rounding errors do not add up
    // over many lines.
    y += size;
  }
}

}  // namespace vorlin::ui
