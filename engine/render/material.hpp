// How a surface looks: base colour and picture, lighting, transparency, culling, and an optional
// custom fragment shader with named parameters (the screen wipe, the window view).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace vorlin {

using ShaderValue = std::variant<double, Vec2, Vec3, Color, std::shared_ptr<Texture>>;

class Material {
 public:
  Material() = default;
  explicit Material(Color albedo) : albedo_color(albedo) {}
  static std::shared_ptr<Material> make(Color albedo = {}) {
    return std::make_shared<Material>(albedo);
  }

  Color albedo_color{1.0, 1.0, 1.0, 1.0};
  // Multiplied with albedo_color; none draws the plain colour.
  std::shared_ptr<Texture> albedo_texture;
  bool unshaded = false;       // no lighting: the colour as it stands
  bool transparent = false;    // alpha-blended, drawn after opaque surfaces, far to near
  bool double_sided = false;   // both sides drawn (and lit)
  bool no_depth_test = false;  // drawn over everything in its pass
  // Fragments with alpha below this are dropped (0 keeps all).
  double alpha_scissor = 0.0;
  // Transparent surfaces of higher priority draw later, over lower ones.
  int render_priority = 0;

  // A GLSL body defining `vec4 fragment()`; empty for the built-in look. It may read the
  // inputs v_uv, v_normal, v_world, v_color, the helpers albedo() and lit(vec3), and its own
  // uniforms named like its shader parameters (declare them in the code).
  const std::string& fragment_shader() const { return fragment_shader_; }
  void set_fragment_shader(std::string code) { fragment_shader_ = std::move(code); }

  void set_shader_parameter(const std::string& name, ShaderValue value) {
    params_[name] = std::move(value);
  }
  std::optional<ShaderValue> get_shader_parameter(const std::string& name) const;
  // Reads a real parameter, `fallback` when missing or of another type.
  double get_shader_float(const std::string& name, double fallback = 0.0) const;
  const std::map<std::string, ShaderValue>& shader_parameters() const { return params_; }

  // Whether two surfaces with these materials can share one instanced draw: per-instance
  // colour differs freely, everything else must match.
  bool batches_with(const Material& other) const;
  // The same, except that the two pictures may differ (the renderer then draws both from
  // layers of one array texture).
  bool shares_state_with(const Material& other) const;

 private:
  std::string fragment_shader_;
  std::map<std::string, ShaderValue> params_;
};

}  // namespace vorlin
