// Draws Dear ImGui's frame with OpenGL 3.3 (the window's UI layer; needs the GL context and the
// ImGui context current). Most of a UI's pixels are plain fills: those triangles are drawn
// with a program that reads no texture, and only text and pictures sample one, which a
// software rasteriser notices.
#pragma once

#include <memory>
#include <span>

#include "engine/render/changed_region.hpp"
#include "engine/render/gl_object.hpp"
#include "engine/render/shader_program.hpp"

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;

namespace vorlin {

class UiRenderer {
 public:
  // Uploads ImGui's font atlas and registers as its renderer; nullptr, with a line on standard
  // error, when the programs cannot be built.
  static std::unique_ptr<UiRenderer> create();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws the whole UI, or, given regions of the target (GL's way up), only its pixels inside
  // them.
  void render(const ImDrawData& data, std::span<const PixelRect> regions = {});
  // Uploads ImGui's font atlas as it stands (again, after it was built anew) and lets its
  // pixels go.
  void upload_fonts();

 private:
  UiRenderer(ShaderProgram solid, ShaderProgram textured);
  void set_up_state(const ImDrawData& data, int width, int height);
  void draw_command(const ImDrawList& list, const ImDrawCmd& cmd);
  void draw_run(const ImDrawCmd& cmd, unsigned first, unsigned count, bool solid);

  ShaderProgram solid_;
  ShaderProgram textured_;
  GlName font_texture_ = gl_gen(GlKind::TEXTURE);
  GlName vao_ = gl_gen(GlKind::VERTEX_ARRAY);
  GlName vertices_ = gl_gen(GlKind::BUFFER);
  GlName indices_ = gl_gen(GlKind::BUFFER);
  const ShaderProgram* bound_ = nullptr;
};

}  // namespace vorlin
