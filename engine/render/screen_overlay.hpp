// A full-screen picture drawn above every scene and the UI (a screen wipe, a fade): a colour or
// texture with an optional custom fragment shader and its parameters. It is not a control, so
// pointer input passes through it to whatever lies below.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/render/material.hpp"

namespace vorlin {

class ScreenOverlay : public Node {
 public:
  explicit ScreenOverlay(std::string name = "ScreenOverlay");

  // Overlays of higher layers draw over lower ones; equal layers follow tree order.
  int layer = 100;
  bool visible = true;

  // The picture's colour; its alpha is the overlay's opacity.
  Color color() const { return material_.albedo_color; }
  void set_color(Color c) { material_.albedo_color = c; }
  double opacity() const { return material_.albedo_color.a; }
  void set_opacity(double a);
  const std::shared_ptr<Texture>& texture() const { return material_.albedo_texture; }
  void set_texture(std::shared_ptr<Texture> t) { material_.albedo_texture = std::move(t); }

  // Whether drawing it would change the picture at all: hidden or fully transparent overlays
  // cost a full-screen pass for nothing.
  bool shows() const { return visible && opacity() > 0.0; }

  // GLSL defining `vec4 fragment()`, as for materials; v_uv is (0, 0) at the screen's top-left,
  // u_screen_size the screen in pixels and u_time the tree's time in seconds. albedo() is the
  // overlay's colour (times its texture, if any), opacity included.
  void set_fragment_shader(std::string code) { material_.set_fragment_shader(std::move(code)); }
  const std::string& fragment_shader() const { return material_.fragment_shader(); }

  void set_shader_parameter(const std::string& name, ShaderValue value) {
    material_.set_shader_parameter(name, std::move(value));
  }
  // Whole numbers (flags, modes) go to the shader as numbers; the renderer hands them to int,
  // bool or float uniforms alike. A template, so that reals never pick this overload.
  template <std::integral I>
  void set_shader_parameter(const std::string& name, I value) {
    material_.set_shader_parameter(name, static_cast<double>(value));
  }
  std::optional<ShaderValue> get_shader_parameter(const std::string& name) const {
    return material_.get_shader_parameter(name);
  }
  // A real parameter, `fallback` when missing or of another type.
  double get_shader_float(const std::string& name, double fallback = 0.0) const {
    return material_.get_shader_float(name, fallback);
  }

  const Material& material() const { return material_; }

 private:
  Material material_;
};

}  // namespace vorlin
