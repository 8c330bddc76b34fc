// The UI font atlas, grown as text needs it: Dear ImGui's atlas holds only the glyphs asked for
// so far (ASCII and Latin-1 at first), each from the first face that has it: DejaVu Sans (Latin,
// Greek, Cyrillic), then Noto Sans CJK where the system has it (Chinese, Japanese, Korean). A
// code point no face has shows as an empty box. The controls name what they lack while they draw
// (ui::note_text); the atlas is built again before the next frame.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/ui/frame_notes.hpp"

namespace vorlin {

class UiRenderer;

class UiGlyphs : public ui::FrameNotes {
 public:
  // Faces of one style, most wanted first; a face of a collection file is chosen by index.
  struct Face {
    std::filesystem::path file;
    int index = 0;
  };
  // The regular and bold faces this system offers: the packaged DejaVu, and Noto CJK if present.
  static std::vector<Face> regular_faces();
  static std::vector<Face> bold_faces();
  static constexpr char32_t BOX = 0xfffd;

  // `em_px`: the UI text's em size in pixels.
  UiGlyphs(double em_px, std::vector<Face> regular, std::vector<Face> bold);

  // Builds ImGui's atlas (the current context's) with every glyph asked for so far; false, with
  // a line on standard error, when no face could be read.
  bool build();
  // When some text asked for glyphs since the last build: builds again and uploads the atlas.
  // Call between frames.
  void rebuild_if_wished(UiRenderer& renderer);
  bool has_wishes() const { return !wished_.empty(); }

  void wish_glyph(char32_t codepoint) override;

 private:
  void add_style(const std::vector<Face>& faces, std::vector<std::string>& kept_bytes,
                 std::vector<int>& boxes);
  void paint_boxes(const std::vector<int>& boxes);

  double em_px_;
  std::vector<Face> regular_, bold_;
  // Asked for and built (whether a face had them or not), and asked for since the last build.
  std::set<char32_t> built_;
  std::set<char32_t> wished_;
  // ImGui reads the ranges while the atlas lives.
  std::vector<ImWchar> ranges_;
};

}  // namespace vorlin
