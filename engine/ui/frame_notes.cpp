#include "engine/ui/frame_notes.hpp"

#include <imgui.h>

namespace vorlin::ui {

namespace {

FrameNotes* current_notes() {
  return ImGui::GetCurrentContext() ? static_cast<FrameNotes*>(ImGui::GetIO().UserData) : nullptr;
}

// The next code point of UTF-8 text from `i`, moving `i` past it; malformed bytes give U+FFFD.
char32_t next_codepoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const int extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : -1;
  if (extra < 0) return 0xfffd;
  char32_t cp = lead & (0x3f >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3f);
  }
  return cp;
}

}  // namespace

void set_frame_notes(FrameNotes* notes) {
  if (ImGui::GetCurrentContext()) ImGui::GetIO().UserData = notes;
}

void note_text(std::string_view utf8) {
  FrameNotes* notes = current_notes();
  if (!notes) return;
  const ImFont* font = ImGui::GetFont();
  for (size_t i = 0; i < utf8.size();) {
    // Plain ASCII is always in the atlas.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t cp = next_codepoint(utf8, i);
    if (cp == 0xfffd || cp > 0xffff) continue;  // the atlas's code points are 16-bit
    if (!font || !font->FindGlyphNoFallback(static_cast<ImWchar>(cp))) notes->wish_glyph(cp);
  }
}

void note_content(std::uint64_t value) {
  if (FrameNotes* notes = current_notes()) notes->add_content(value);
}

std::uint64_t frame_content_digest() {
  FrameNotes* notes = current_notes();
  return notes ? notes->take_content() : 0;
}

}  // namespace vorlin::ui
