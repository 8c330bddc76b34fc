/*
 * Looks up shader parameters by name and decides which materials can be drawn together, comparing
 * textures and shader code as well as flags.
 */
#include "engine/render/material.hpp"

namespace vorlin {

std::optional<ShaderValue> Material::get_shader_parameter(const std::string& name) const {
  auto it = params_.find(name);
  if (it == params_.end()) return std::nullopt;
  return it->second;
}

double Material::get_shader_float(const std::string& name, double fallback) const {
  auto it = params_.find(name);
  if (it == params_.end()) return fallback;
  // A parameter stored as another type, such as Vec2, is not converted.
  if (const double* d = std::get_if<double>(&it->second)) return *d;
  return fallback;
}

bool Material::batches_with(const Material& o) const {
  return albedo_texture == o.albedo_texture && shares_state_with(o);
}

bool Material::shares_state_with(const Material& o) const {
  // Tested before the parameters, so a material that has some still matches itself.
  if (this == &o) return true;
  // Materials with their own parameters draw alone: their uniforms are per material.
  if (!params_.empty() || !o.params_.empty()) return false;
  // Having a texture must agree, though the textures may differ; albedo_color is left out because
  // it varies per instance.
  return (albedo_texture == nullptr) == (o.albedo_texture == nullptr) && unshaded == o.unshaded &&
         transparent == o.transparent && double_sided == o.double_sided &&
         no_depth_test == o.no_depth_test && alpha_scissor == o.alpha_scissor &&
         render_priority == o.render_priority && fragment_shader_ == o.fragment_shader_;
}

}  // namespace vorlin
