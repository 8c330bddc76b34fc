// The GLSL sources of the renderer: one vertex stage for instanced meshes, one for full-screen
// overlays, and a fragment frame around a material's own `vec4 fragment()` (or the built-in).
#pragma once

#include <string>
#include <string_view>

namespace vorlin {

extern const char* const MESH_VERTEX_SHADER;
extern const char* const OVERLAY_VERTEX_SHADER;
// Lights the fragment shader can take at once.
inline constexpr int MAX_LIGHTS = 4;

// What a fragment shader is specialised for. Software rasterisers run both sides of every
// branch and lose early depth tests to `discard`, so these are compiled in, not branched on.
struct ShaderVariant {
  bool has_texture = false;
  bool unshaded = false;
  bool alpha_scissor = false;
  int light_count = 0;
  int index() const {
    return (has_texture ? 1 : 0) | (unshaded ? 2 : 0) | (alpha_scissor ? 4 : 0) |
           (light_count << 3);
  }
  static constexpr int COUNT = 8 * (MAX_LIGHTS + 1);
};

// A whole fragment shader around `custom_code` (empty: the built-in lit or unshaded look).
std::string fragment_shader_source(std::string_view custom_code, const ShaderVariant& variant);

}  // namespace vorlin
