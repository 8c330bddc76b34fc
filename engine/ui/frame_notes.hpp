// What the controls tell the window about the frame they draw, beyond ImGui's draw lists: the
// glyphs the font atlas lacks for their text, and the content of the pictures they show (a
// picture changed in place keeps its texture name, so the lists alone would not show it).
// The window hangs its notes on its ImGui context; without them every call does nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlin::ui {

class FrameNotes {
 public:
  virtual ~FrameNotes() = default;
  // A code point that some text needs and the atlas does not hold.
  virtual void wish_glyph(char32_t codepoint) = 0;
  void add_content(std::uint64_t value) {
    content_ = (content_ ^ value) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
  }
  // What add_content gathered since the last call.
  std::uint64_t take_content() {
    const std::uint64_t c = content_;
    content_ = 0;
    return c;
  }

 private:
  std::uint64_t content_ = 0;
};

// Makes `notes` the current ImGui context's (null: none).
void set_frame_notes(FrameNotes* notes);
// Asks for every glyph of `utf8` that the current ImGui font lacks.
void note_text(std::string_view utf8);
// Counts a shown picture's content (its version) into the frame.
void note_content(std::uint64_t value);
// What the frame's controls noted about their pictures (taken once per frame).
std::uint64_t frame_content_digest();

}  // namespace vorlin::ui
