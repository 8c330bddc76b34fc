/*
 * Assembles GLSL source from a block of #defines and fixed bodies, so the preprocessor settles
 * each variant's branches before compilation. The vertex stage works out light, fragment() turns
 * it into a colour, and a shared main() applies the alpha cut and the dims. Both stages of a mesh
 * program must come from the same ShaderVariant and the same choice of built-in or custom look,
 * because the defines decide which variables pass between them.
 */
#include "engine/render/render_shaders.hpp"

namespace vorlin {

namespace {

// Lighting is worked out per vertex: the lights are directional and carry no highlight, so on
// the flat faces that make up a table and its cards the result is the same as per pixel, and a
// software rasteriser then shades each pixel with a texture read and a multiply.
const char* const MESH_VERTEX_BODY = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec3 i_normal0;
layout(location = 8) in vec3 i_normal1;
layout(location = 9) in vec3 i_normal2;
layout(location = 10) in vec4 i_color;
layout(location = 11) in float i_layer;
uniform mat4 u_view_proj;
uniform vec3 u_ambient;
uniform vec3 u_light_dir[4];
uniform vec3 u_light_color[4];
// The plane beyond which the main view is dimmed, the eye's side positive.
uniform vec4 u_dim_plane;
out vec2 v_uv;
flat out float v_layer;
out float v_beyond_dim;
#if BUILT_IN
// The built-in look needs only colour times light: one product per vertex spares every pixel
// the interpolation of a separate colour and light.
out vec4 v_tint;
#if DOUBLE_SIDED
out vec4 v_tint_back;
#endif
#else
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
#if !UNSHADED
out vec3 v_light;
#if DOUBLE_SIDED
out vec3 v_light_back;
#endif
#endif
#endif
void main() {
  vec4 world = mat4(i_model0, i_model1, i_model2, i_model3) * vec4(a_position, 1.0);
  vec3 normal = mat3(i_normal0, i_normal1, i_normal2) * a_normal;
  v_uv = a_uv;
  v_layer = i_layer;
  v_beyond_dim = dot(u_dim_plane.xyz, world.xyz) - u_dim_plane.w;
#if !UNSHADED
  float len = length(normal);
  vec3 n = len > 0.0 ? normal / len : vec3(0.0, 1.0, 0.0);
  vec3 front = u_ambient;
  vec3 back = u_ambient;
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    float facing = dot(n, -u_light_dir[i]);
    front += u_light_color[i] * max(facing, 0.0);
    back += u_light_color[i] * max(-facing, 0.0);
  }
#endif
#if BUILT_IN
#if UNSHADED
  v_tint = i_color;
#else
  v_tint = vec4(i_color.rgb * front, i_color.a);
#if DOUBLE_SIDED
  v_tint_back = vec4(i_color.rgb * back, i_color.a);
#endif
#endif
#else
  v_world = world.xyz;
  v_normal = normal;
  v_color = i_color;
#if !UNSHADED
  v_light = front;
#if DOUBLE_SIDED
  v_light_back = back;
#endif
#endif
#endif
  gl_Position = u_view_proj * world;
}
)";

std::string variant_defines(const ShaderVariant& v, bool built_in) {
  // GLSL wants #version ahead of all other code, so this block has to open the source.
  std::string s = "#version 330 core\n";
  s += "#define BUILT_IN " + std::to_string(built_in ? 1 : 0) + "\n";
  s += "#define HAS_TEXTURE " + std::to_string(v.has_texture ? 1 : 0) + "\n";
  s += "#define UNSHADED " + std::to_string(v.unshaded ? 1 : 0) + "\n";
  s += "#define ALPHA_SCISSOR " + std::to_string(v.alpha_scissor ? 1 : 0) + "\n";
  // Must be 0 for unshaded variants: the vertex stage then writes no v_tint_back, which the
  // built-in look would read on back faces. Renderer's program_for clears the flag in that case.
  s += "#define DOUBLE_SIDED " + std::to_string(v.double_sided ? 1 : 0) + "\n";
  // Must be 0 for overlays, whose vertex stage has no v_layer to pass on.
  s += "#define TEXTURE_ARRAY " + std::to_string(v.texture_array ? 1 : 0) + "\n";
  // Bounds the light loop, so it may not exceed the four elements of the light uniforms. At 0 the
  // loop does not run and the ambient colour alone lights the surface.
  s += "#define LIGHT_COUNT " + std::to_string(v.light_count) + "\n";
  return s;
}

}  // namespace

// `built_in_look` must be true exactly when the fragment stage gets empty custom code, as that is
// how fragment_shader_source sets BUILT_IN. Otherwise one side would pass v_tint while the other
// expects v_color and v_light.
std::string mesh_vertex_shader_source(const ShaderVariant& variant, bool built_in_look) {
  return variant_defines(variant, built_in_look) + MESH_VERTEX_BODY;
}

// Takes its corners from gl_VertexID, so it is drawn as three vertices with no attributes. It
// writes both v_color and v_tint, which lets one text serve custom and built-in fragments, and the
// constant v_beyond_dim of 1 keeps the plane's dim off. Picture row 0 lands at the top of the
// screen, where p.y is 1 and v is 0.
const char* const OVERLAY_VERTEX_SHADER = R"(#version 330 core
uniform vec4 u_overlay_color;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_tint;
out float v_beyond_dim;
void main() {
  v_beyond_dim = 1.0;
  // One triangle that covers the screen: (-1,-1), (3,-1), (-1,3).
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
  v_world = vec3(0.0);
  v_normal = vec3(0.0, 0.0, 1.0);
  v_uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  v_color = u_overlay_color;
  v_tint = u_overlay_color;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

namespace {

// Declarations shared by the built-in look and custom code, with PICTURE() hiding which kind of
// texture is bound. The renderer's add_material searches custom code for the name u_time to tell
// whether its picture changes with time, so the name must stay the same in both places.
const char* const FRAGMENT_HEAD = R"(
in vec2 v_uv;
out vec4 frag_color;
#if TEXTURE_ARRAY
flat in float v_layer;
uniform sampler2DArray u_albedo_array;
#else
uniform sampler2D u_albedo_tex;
#endif
uniform float u_alpha_scissor;
uniform vec2 u_screen_size;
uniform float u_time;
// The main view's dim: its colour, and how far it covers the surface (0: not at all).
uniform vec4 u_scene_tint;
// The dim beyond a plane: its colour and strength, and the surface's side of the plane.
uniform vec4 u_dim_color;
in float v_beyond_dim;
#if TEXTURE_ARRAY
#define PICTURE() texture(u_albedo_array, vec3(v_uv, v_layer))
#else
#define PICTURE() texture(u_albedo_tex, v_uv)
#endif
)";

// TINT already holds colour times light, so a pixel costs one texture read and one multiply. A
// double-sided variant picks the light of the side being seen.
const char* const BUILT_IN_FRAGMENT = R"(
in vec4 v_tint;
#if DOUBLE_SIDED
in vec4 v_tint_back;
#define TINT (gl_FrontFacing ? v_tint : v_tint_back)
#else
#define TINT v_tint
#endif
vec4 fragment() {
#if HAS_TEXTURE || TEXTURE_ARRAY
  return TINT * PICTURE();
#else
  return TINT;
#endif
}
)";

// What a material's own fragment code may use.
const char* const CUSTOM_FRAGMENT_HEAD = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
#if !UNSHADED
in vec3 v_light;
#if DOUBLE_SIDED
in vec3 v_light_back;
#endif
#endif
vec4 albedo() {
#if HAS_TEXTURE || TEXTURE_ARRAY
  return v_color * PICTURE();
#else
  return v_color;
#endif
}
vec3 surface_normal() {
  vec3 n = normalize(v_normal);
  return gl_FrontFacing ? n : -n;
}
vec3 lit(vec3 base) {
#if UNSHADED
  return base;
#elif DOUBLE_SIDED
  return base * (gl_FrontFacing ? v_light : v_light_back);
#else
  return base * v_light;
#endif
}
)";

// The plane's dim goes on before the scene's tint, the order in which draw_scene mixes the
// background, so surfaces and background match. With black for both, a channel of 0.8 under a
// plane strength of 0.5 becomes 0.4, and a tint of 0.25 makes it 0.3. Alpha passes through
// unchanged, and the cut tests it before either dim.
const char* const FRAGMENT_MAIN = R"(
void main() {
  vec4 c = fragment();
#if ALPHA_SCISSOR
  if (c.a < u_alpha_scissor) discard;
#endif
  vec3 shown = v_beyond_dim < 0.0 ? mix(c.rgb, u_dim_color.rgb, u_dim_color.a) : c.rgb;
  frag_color = vec4(mix(shown, u_scene_tint.rgb, u_scene_tint.a), c.a);
}
)";

}  // namespace

std::string fragment_shader_source(std::string_view custom_code, const ShaderVariant& v) {
  std::string s = variant_defines(v, custom_code.empty());
  s += FRAGMENT_HEAD;
  if (custom_code.empty()) {
    s += BUILT_IN_FRAGMENT;
  } else {
    s += CUSTOM_FRAGMENT_HEAD;
    // Compiler messages then count lines from the start of the material's own code.
    s += "#line 1\n";
    // Stands after the head, so it can call albedo(), surface_normal() and lit(), and must itself
    // define vec4 fragment().
    s += custom_code;
    s += "\n";
  }
  // Comes last because main() calls fragment(), which GLSL needs declared first.
  s += FRAGMENT_MAIN;
  return s;
}

}  // namespace vorlin
