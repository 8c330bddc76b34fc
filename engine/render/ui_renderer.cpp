/*
 * Turns a frame of ImGui draw lists into GL draw calls. create() builds two programs from one
 * shader text, and the constructor loads the font atlas and records the vertex layout. render()
 * then sets the GL state, sends each list's buffers and clips each command to the wanted regions.
 * A command is split into runs that switch between the untextured and the textured program, with
 * bound_ remembering which is current. Both contexts must be current from construction to
 * destruction.
 */
#include "engine/render/ui_renderer.hpp"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {

const char* const VERTEX_SHADER = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec4 v_color;
#if TEXTURED
out vec2 v_uv;
#endif
void main() {
  v_color = a_color;
#if TEXTURED
  v_uv = a_uv;
#endif
  gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

const char* const FRAGMENT_SHADER = R"(
in vec4 v_color;
out vec4 frag_color;
#if TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
void main() {
#if TEXTURED
  frag_color = v_color * texture(u_texture, v_uv);
#else
  frag_color = v_color;
#endif
}
)";

std::optional<ShaderProgram> build_program(bool textured) {
  // #version must come before any other code, so this goes in front. TEXTURED is defined in both
  // variants, which is why the shaders test it with #if and not #ifdef.
  const std::string head =
      std::string("#version 330 core\n#define TEXTURED ") + (textured ? "1" : "0") + "\n";
  return ShaderProgram::build(head + VERTEX_SHADER, head + FRAGMENT_SHADER,
                              textured ? "UI (textured)" : "UI (solid)");
}

ImTextureID texture_id(GLuint name) {
  // The id is just the GL name widened to pointer size; draw_command casts it back.
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name));
}

// A triangle drawn in one flat colour: all its corners sample the font atlas's white pixel.
bool is_plain_fill(const ImDrawList& list, const ImDrawCmd& cmd, unsigned triangle, ImVec2 white) {
  // Triangle 2 of a command with IdxOffset 30 reads index entries 36 to 38, and those indices
  // count from VtxOffset.
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset + 3 * triangle;
  for (int k = 0; k < 3; ++k) {
    const ImVec2 uv = list.VtxBuffer.Data[cmd.VtxOffset + idx[k]].uv;
    // Exact comparison is enough: ImGui copies the white pixel's coordinates unchanged, and a
    // mismatch only sends the triangle to the textured program.
    if (uv.x != white.x || uv.y != white.y) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<UiRenderer> UiRenderer::create() {
  auto solid = build_program(false);
  auto textured = build_program(true);
  if (!solid || !textured) {
    log_error("Cannot build the UI's shader programs");
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<UiRenderer>(new UiRenderer(std::move(*solid), std::move(*textured)));
}

void UiRenderer::upload_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // ImGui builds the atlas here if that has not happened yet.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  glBindTexture(GL_TEXTURE_2D, font_texture_.id());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The texture name stays the same over repeated uploads; draw_command compares against it to
  // tell the atlas from pictures.
  io.Fonts->SetTexID(texture_id(font_texture_.id()));
  // The atlas's pixels live on in the texture; its glyph tables are all the UI draws with.
  io.Fonts->ClearTexData();
}

UiRenderer::UiRenderer(ShaderProgram solid, ShaderProgram textured)
    : solid_(std::move(solid)), textured_(std::move(textured)) {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "vorlin";
  // Lets ImGui pass 65535 vertices in a list with 16-bit indices; draw_run keeps the promise by
  // passing VtxOffset as the base vertex.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

  upload_fonts();

  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  // The vertex array records this binding, so it must be bound first; render() then gets the index
  // buffer back with it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.id());
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // Normalised: the colour bytes 0 to 255 reach the shader as 0.0 to 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);

  textured_.use();
  textured_.set("u_texture", 0);
}

UiRenderer::~UiRenderer() {
  // Needs the ImGui context, so the renderer has to go before it does.
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->SetTexID(nullptr);
  io.BackendRendererName = nullptr;
  io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
}

void UiRenderer::set_up_state(const ImDrawData& data, int width, int height) {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.75, where the colour
  // factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
  // Each line is a column. For an 800 by 600 display at the origin, x = 0 maps to -1 and 800 to 1,
  // while y = 0 maps to 1 and 600 to -1, since ImGui's y runs downwards.
  const glm::mat4 projection(2.0f / (r - l), 0.0f, 0.0f, 0.0f,  //
                             0.0f, 2.0f / (t - b), 0.0f, 0.0f,  //
                             0.0f, 0.0f, -1.0f, 0.0f,           //
                             (r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f);
  for (const ShaderProgram* p : {&solid_, &textured_}) {
    p->use();
    p->set("u_projection", projection);
  }
  // Must match the program the loop left in use, which is the last in its list.
  bound_ = &textured_;
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);
  glBindVertexArray(vao_.id());
  // The vertex array does not record this binding, yet render()'s glBufferData depends on it.
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
}

void UiRenderer::render(const ImDrawData& data, std::span<const PixelRect> regions) {
  const int width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
  const int height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
  // A window without pixels would make the projection divide by zero; no GL state has been touched
  // at this point.
  if (width <= 0 || height <= 0 || data.CmdListsCount == 0) return;
  const PixelRect whole{0, 0, width, height};
  // An empty span means everything, not nothing. `whole` is declared outside the branch because
  // the span only refers to it.
  if (regions.empty()) regions = {&whole, 1};
  set_up_state(data, width, height);
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    // Each list replaces the previous one's data, so its commands are drawn before the next
    // upload.
    glBufferData(
        GL_ARRAY_BUFFER,
        static_cast<GLsizeiptr>(static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert)),
        list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(
        GL_ELEMENT_ARRAY_BUFFER,
        static_cast<GLsizeiptr>(static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx)),
        list.IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // This value is a marker and not a callable function, so it is tested before the general
      // callback case.
      if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
        set_up_state(data, width, height);
      } else if (cmd.UserCallback) {
        cmd.UserCallback(&list, &cmd);
      } else {
        const ImVec2 scale = data.FramebufferScale;
        // With a scale of 2 and a height of 600, a ClipRect of (10, 20, 110, 70) becomes 20, 40,
        // 220, 140, and so the clip x 20, y 460, 200 by 100.
        const float x0 = (cmd.ClipRect.x - data.DisplayPos.x) * scale.x;
        const float y0 = (cmd.ClipRect.y - data.DisplayPos.y) * scale.y;
        const float x1 = (cmd.ClipRect.z - data.DisplayPos.x) * scale.x;
        const float y1 = (cmd.ClipRect.w - data.DisplayPos.y) * scale.y;
        if (x1 <= x0 || y1 <= y0) continue;
        // GL counts scissor rows from the bottom.
        const PixelRect clip{static_cast<int>(x0),
                             static_cast<int>(static_cast<float>(height) - y1),
                             static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
        // A command is drawn once for each region it meets, so regions must not overlap:
        // translucent pixels in a shared part would blend twice.
        for (const PixelRect& region : regions) {
          if (!clip.meets(region)) continue;
          const int cx0 = std::max(clip.x, region.x), cy0 = std::max(clip.y, region.y);
          const int cx1 = std::min(clip.x + clip.w, region.x + region.w);
          const int cy1 = std::min(clip.y + clip.h, region.y + region.h);
          glScissor(cx0, cy0, cx1 - cx0, cy1 - cy0);
          draw_command(list, cmd);
        }
      }
    }
  }
  // Depth test, culling and viewport stay as the UI set them, so a later pass must set its own.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// Splits the command into runs of plain fills and of textured triangles, in their order, so
// that overlapping shapes still blend as ImGui laid them out.
void UiRenderer::draw_command(const ImDrawList& list, const ImDrawCmd& cmd) {
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.TextureId)));
  const bool atlas = cmd.TextureId == texture_id(font_texture_.id());
  const unsigned triangles = cmd.ElemCount / 3;
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  unsigned start = 0;
  // Only the atlas has the white pixel; equal coordinates in another picture mean nothing, so its
  // triangles stay textured.
  bool solid = atlas && triangles > 0 && is_plain_fill(list, cmd, 0, white);
  // Runs one step past the last triangle to flush the final run. Fill, fill, text, text, fill
  // gives runs of 2 solid, 2 textured and 1 solid; no triangles gives no run.
  for (unsigned t = 1; t <= triangles; ++t) {
    const bool next = t < triangles && atlas && is_plain_fill(list, cmd, t, white);
    if (t < triangles && next == solid) continue;
    draw_run(cmd, start, t - start, solid);
    start = t;
    solid = next;
  }
}

void UiRenderer::draw_run(const ImDrawCmd& cmd, unsigned first, unsigned count, bool solid) {
  const ShaderProgram* program = solid ? &solid_ : &textured_;
  // A user callback that changes the program makes bound_ stale until a reset command runs
  // set_up_state again.
  if (program != bound_) {
    program->use();
    bound_ = program;
  }
  const GLenum type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  // In bytes: with 2-byte indices, IdxOffset 30 and first 2 give 72.
  const auto offset = static_cast<std::uintptr_t>(sizeof(ImDrawIdx) * (cmd.IdxOffset + 3 * first));
  glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(3 * count), type,
                           reinterpret_cast<const void*>(offset),
                           static_cast<GLint>(cmd.VtxOffset));
}

}  // namespace vorlin
