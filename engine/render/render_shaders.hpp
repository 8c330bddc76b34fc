// The GLSL sources of the renderer: one vertex stage for instanced meshes, one for full-screen
// overlays, and a fragment frame around a material's own `vec4 fragment()` (or the built-in).
#pragma once

#include <string>
#include <string_view>

namespace vorlin {

extern const char* const OVERLAY_VERTEX_SHADER;
// Lights a view can take at once.
inline constexpr int MAX_LIGHTS = 4;

// What a fragment shader is specialised for. Software rasterisers run both sides of every
// branch and lose early depth tests to `discard`, so these are compiled in, not branched on.
struct ShaderVariant {
  bool has_texture = false;
  bool unshaded = false;
  bool alpha_scissor = false;
  // Lit on both sides (the back side by its own light), so only for shaded variants.
  bool double_sided = false;
  // The picture is a layer of an array texture (built-in look only).
  bool texture_array = false;
  int light_count = 0;
  int index() const {
    return (has_texture ? 1 : 0) | (unshaded ? 2 : 0) | (alpha_scissor ? 4 : 0) |
           (double_sided ? 8 : 0) | (texture_array ? 16 : 0) | (light_count << 5);
  }
  static constexpr int COUNT = 32 * (MAX_LIGHTS + 1);
};

// The vertex stage of instanced meshes, which also lights each vertex for the variant. The
// built-in look gets colour and light as one product; a material's own code gets them apart.
std::string mesh_vertex_shader_source(const ShaderVariant& variant, bool built_in_look);

// A whole fragment shader around `custom_code` (empty: the built-in lit or unshaded look).
std::string fragment_shader_source(std::string_view custom_code, const ShaderVariant& variant);

}  // namespace vorlin
