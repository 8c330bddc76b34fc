/*
 * Rebuilds ImGui's font atlas from a growing set of code points. Wishes gather in one set while
 * text is drawn; a build merges them into the built set, turns that into ranges, loads the regular
 * and then the bold style, reserves a box glyph for each, and paints the boxes once the atlas has
 * its pixels. The new atlas reaches the GPU only through the renderer's upload, so the order is
 * wish, build, upload, between frames.
 */
#include "engine/render/ui_glyphs.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/ui_renderer.hpp"

namespace vorlin {

namespace {

// Where Debian's fonts-noto-cjk puts its collections.
constexpr const char* CJK_REGULAR = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* CJK_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

std::vector<UiGlyphs::Face> faces(const char* packaged, const char* cjk) {
  std::vector<UiGlyphs::Face> out;
  // The packaged face goes first because add_style bases the font on the first readable one; a
  // path that is not there is simply left out.
  if (const auto path = resource_path(packaged)) out.push_back({*path, 0});
  std::error_code ec;
  if (std::filesystem::is_regular_file(cjk, ec)) out.push_back({cjk, 0});
  return out;
}

// ImGui's size means the line height (stb_truetype's ScaleForPixelHeight); this is the size
// that gives the face an em of `em_px`, so the UI's text matches the 3D labels' sizes.
float imgui_size_for_em(const stbtt_fontinfo& info, double em_px) {
  // The ratio of the two scales turns an em into a line height: with 1000 units per em and 1200
  // from ascent to descent, an em of 20 px needs a size of 24.
  return static_cast<float>(em_px) * stbtt_ScaleForMappingEmToPixels(&info, 1.0f) /
         stbtt_ScaleForPixelHeight(&info, 1.0f);
}

}  // namespace

std::vector<UiGlyphs::Face> UiGlyphs::regular_faces() {
  return faces("assets/fonts/DejaVuSans.ttf", CJK_REGULAR);
}

std::vector<UiGlyphs::Face> UiGlyphs::bold_faces() {
  return faces("assets/fonts/DejaVuSans-Bold.ttf", CJK_BOLD);
}

UiGlyphs::UiGlyphs(double em_px, std::vector<Face> regular, std::vector<Face> bold)
    : em_px_(em_px), regular_(std::move(regular)), bold_(std::move(bold)) {
  // Seeded without wishes, so rebuild_if_wished does nothing yet and the first atlas needs a
  // direct call to build().
  for (char32_t c = 0x20; c <= 0xff; ++c) built_.insert(c);
}

void UiGlyphs::wish_glyph(char32_t codepoint) {
  // Staying at or below 0xffff keeps the cast to ImWchar lossless even where that has 16 bits. BOX
  // is painted here, not taken from a face.
  if (codepoint <= 0xffff && codepoint != BOX && !built_.contains(codepoint))
    wished_.insert(codepoint);
}

void UiGlyphs::rebuild_if_wished(UiRenderer& renderer) {
  if (wished_.empty()) return;
  if (build()) renderer.upload_fonts();
}

bool UiGlyphs::build() {
  // Merged before anything can fail and whether or not a face has the glyph, so a code point is
  // wished for only once.
  built_.insert(wished_.begin(), wished_.end());
  wished_.clear();
  // Runs of consecutive code points, zero-terminated; the box is the atlas's own glyph.
  ranges_.clear();
  // The inner loop does the advancing. A set of 0x20 to 0xff, 0x4e00, 0x4e01 and 0x4e05 gives the
  // pairs 20-ff, 4e00-4e01 and 4e05-4e05.
  for (auto it = built_.begin(); it != built_.end();) {
    const char32_t first = *it;
    char32_t last = first;
    while (++it != built_.end() && *it == last + 1) ++last;
    ranges_.push_back(static_cast<ImWchar>(first));
    ranges_.push_back(static_cast<ImWchar>(last));
  }
  ranges_.push_back(0);

  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // Deletes the old ImFont objects too, so font pointers taken before a build must be fetched
  // again.
  atlas.Clear();
  std::vector<std::string> kept_bytes;  // ImGui reads the files' bytes until Build
  // Room for every face up front, so no push_back moves a string whose data() the atlas already
  // holds.
  kept_bytes.reserve(regular_.size() + bold_.size());
  std::vector<int> boxes;
  add_style(regular_, kept_bytes, boxes);
  add_style(bold_, kept_bytes, boxes);
  if (atlas.Fonts.empty()) {
    log_error("UI font missing: no face could be read");
    atlas.AddFontDefault();
  }
  if (!atlas.Build()) {
    log_error("Cannot build the UI font atlas");
    return false;
  }
  // Runs after Build, which places the rectangles, and before ClearInputData, which drops them.
  paint_boxes(boxes);
  // The glyph tables are all the UI needs from now on.
  atlas.ClearInputData();
  return true;
}

void UiGlyphs::add_style(const std::vector<Face>& faces, std::vector<std::string>& kept_bytes,
                         std::vector<int>& boxes) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  ImFont* font = nullptr;
  float ascent_px = 0.0f;
  bool needs_fallback = false;
  for (const Face& face : faces) {
    if (font && !needs_fallback) break;
    auto bytes = read_file(face.file);
    if (!bytes) {
      log_error("UI font missing: ", face.file.string());
      continue;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(data, face.index);
    if (offset < 0 || !stbtt_InitFont(&info, data, offset)) {
      log_error("Not a font the UI can read: ", face.file.string());
      continue;
    }
    const float size = imgui_size_for_em(info, em_px_);
    // Moving hands over the string's heap buffer, so `info`, which points into these bytes, still
    // works below.
    kept_bytes.push_back(std::move(*bytes));
    std::string& kept = kept_bytes.back();
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.FontNo = face.index;
    // Later faces merge into the first one's font. ImGui keeps the glyph that was added first, so
    // list order is preference order.
    config.MergeMode = font != nullptr;
    ImFont* added = atlas.AddFontFromMemoryTTF(kept.data(), static_cast<int>(kept.size()), size,
                                               &config, ranges_.data());
    if (!font) {
      // The fallbacks (large files) are read only for code points the first face lacks.
      needs_fallback = std::any_of(built_.begin(), built_.end(), [&](char32_t cp) {
        return stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) == 0;
      });
      font = added;
      int ascent = 0, descent = 0, gap = 0;
      stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
      ascent_px = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, size);
    }
  }
  if (!font) return;
  // The box: a frame a little narrower than the em, standing on the baseline.
  const int w = std::max(4, static_cast<int>(std::lround(em_px_ * 0.55)));
  const int h = std::max(5, static_cast<int>(std::lround(em_px_ * 0.72)));
  const float advance = static_cast<float>(w) + static_cast<float>(std::lround(em_px_ * 0.2));
  boxes.push_back(atlas.AddCustomRectFontGlyph(
      font, static_cast<ImWchar>(BOX), w, h, advance,
      ImVec2(static_cast<float>(std::lround(em_px_ * 0.1)), std::round(ascent_px) - h)));
}

void UiGlyphs::paint_boxes(const std::vector<int>& boxes) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // This is the atlas's own RGBA buffer, so upload_fonts() later fetches what is painted here.
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels) return;
  for (int id : boxes) {
    const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(id);
    if (!r) continue;
    for (int y = 0; y < r->Height; ++y)
      for (int x = 0; x < r->Width; ++x) {
        const bool edge = x == 0 || y == 0 || x == r->Width - 1 || y == r->Height - 1;
        unsigned char* px = pixels + (static_cast<size_t>(r->Y + y) * width + r->X + x) * 4;
        px[0] = px[1] = px[2] = 255;
        // White throughout with only alpha varying lets the text colour tint the frame and leaves
        // the inside clear.
        px[3] = edge ? 255 : 0;
      }
  }
}

}  // namespace vorlin
