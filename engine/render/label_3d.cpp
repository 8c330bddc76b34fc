/*
 * Turns a string into textured quads and a material that draws them from a font's distance-field
 * atlas. Setters mark the mesh dirty, and mesh_for lays the text out again on its next call, or
 * when given another font. material_for copies the public look fields on each call, so changing
 * those needs no dirty flag. Give both the same font, because the quads' texture coordinates refer
 * to its atlas.
 */
#include "engine/render/label_3d.hpp"

namespace vorlin {

// The field is 0.5 at the glyph's edge and higher inside. An outline_width of 0.1 puts the outer
// edge at 0.4, so values between 0.4 and 0.5 take the outline colour.
const char* const TEXT_FRAGMENT_SHADER = R"(
uniform vec4 outline_color;
uniform float outline_width;
vec4 fragment() {
  float d = texture(u_albedo_tex, v_uv).a;
  // Anti-alias over about one screen pixel, whatever the text's size on screen.
  float aa = max(fwidth(d) * 0.75, 1e-4);
  float fill = smoothstep(0.5 - aa, 0.5 + aa, d);
  if (outline_width <= 0.0) return vec4(v_color.rgb, v_color.a * fill);
  float edge = 0.5 - outline_width;
  float outer = smoothstep(edge - aa, edge + aa, d);
  vec4 c = mix(outline_color, v_color, fill);
  return vec4(c.rgb, c.a * outer);
}
)";

Label3D::Label3D(std::string name, std::string text)
    : VisualInstance3D(std::move(name)), text_(std::move(text)) {
  material_.set_fragment_shader(TEXT_FRAGMENT_SHADER);
  material_.unshaded = true;
  material_.transparent = true;
}

void Label3D::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  mesh_dirty_ = true;
}

void Label3D::set_font_size(double px) {
  font_size_ = px;
  mesh_dirty_ = true;
}

void Label3D::set_pixel_size(double units) {
  pixel_size_ = units;
  mesh_dirty_ = true;
}

void Label3D::set_alignment(HorizontalAlignment a) {
  alignment_ = a;
  mesh_dirty_ = true;
}

void Label3D::set_line_spacing(double px) {
  line_spacing_ = px;
  mesh_dirty_ = true;
}

void Label3D::set_font(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  mesh_dirty_ = true;
}

const Mesh* Label3D::mesh_for(Font& font) {
  if (!mesh_dirty_ && mesh_font_ == &font) return mesh_.get();
  const Font::Layout layout = font.layout(text_, font_size_, alignment_, line_spacing_);
  const auto px = static_cast<float>(pixel_size_);
  // Centre the block of lines on the node's origin.
  const glm::vec2 shift(-static_cast<float>(layout.size.x) * 0.5f,
                        static_cast<float>(layout.size.y) * 0.5f);
  Surface s;
  for (const auto& q : layout.quads) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    const glm::vec2 a = (q.p0 + shift) * px, b = (q.p1 + shift) * px;
    const glm::vec3 n(0, 0, 1);
    s.vertices.push_back({{a.x, a.y, 0}, n, {q.uv0.x, q.uv0.y}});
    s.vertices.push_back({{b.x, a.y, 0}, n, {q.uv1.x, q.uv0.y}});
    s.vertices.push_back({{b.x, b.y, 0}, n, {q.uv1.x, q.uv1.y}});
    s.vertices.push_back({{a.x, b.y, 0}, n, {q.uv0.x, q.uv1.y}});
    // Corner a is the top left and b the bottom right, so both triangles wind counter-clockwise
    // seen from +Z, matching the normal.
    s.indices.insert(s.indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  }
  // Text without quads gives a null mesh, which is cached like any other result.
  mesh_ = s.indices.empty() ? nullptr : std::make_shared<Mesh>(std::vector<Surface>{std::move(s)});
  world_size_ = layout.size * pixel_size_;
  mesh_font_ = &font;
  mesh_dirty_ = false;
  return mesh_.get();
}

const Material& Label3D::material_for(Font& font) {
  material_.albedo_texture = font.atlas();
  material_.albedo_color = modulate;
  material_.no_depth_test = no_depth_test;
  material_.double_sided = double_sided;
  material_.set_shader_parameter("outline_color", outline_modulate);
  // Outline pixels are given at the label's size; the field is measured at the atlas size.
  const double base_px = outline_size * Font::BASE_SIZE / std::max(font_size_, 1.0);
  // An outline of 2 at font size 32 is BASE_SIZE / 16 atlas pixels. The cap keeps the shader's
  // outer edge at least one pixel's field step above 0, where the outline would otherwise fill the
  // whole quad.
  material_.set_shader_parameter(
      "outline_width", std::min(base_px * Font::field_per_pixel(), 0.5 - Font::field_per_pixel()));
  return material_;
}

}  // namespace vorlin
