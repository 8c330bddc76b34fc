// A full-screen picture drawn above every scene and the UI (the screen wipe): a colour or
// texture with an optional custom fragment shader and its parameters. Pointer input passes
// through it to whatever lies below.
#pragma once

#include "engine/core/node.hpp"
#include "engine/render/material.hpp"

namespace vorlin {

class ScreenOverlay : public Node {
 public:
  explicit ScreenOverlay(std::string name = "ScreenOverlay") : Node(std::move(name)) {
    material_.transparent = true;
    material_.unshaded = true;
  }

  // Overlays of higher layers draw over lower ones; equal layers follow tree order.
  int layer = 100;
  bool visible = true;

  // The picture's colour; its alpha is the overlay's opacity.
  Color color() const { return material_.albedo_color; }
  void set_color(Color c) { material_.albedo_color = c; }
  double opacity() const { return material_.albedo_color.a; }
  void set_opacity(double a) { material_.albedo_color.a = a; }
  const std::shared_ptr<Texture>& texture() const { return material_.albedo_texture; }
  void set_texture(std::shared_ptr<Texture> t) { material_.albedo_texture = std::move(t); }

  // GLSL defining `vec4 fragment()`, as for materials; v_uv is (0, 0) at the screen's top-left,
  // u_screen_size the screen in pixels and u_time the tree's time in seconds.
  void set_fragment_shader(std::string code) { material_.set_fragment_shader(std::move(code)); }
  void set_shader_parameter(const std::string& name, ShaderValue value) {
    material_.set_shader_parameter(name, std::move(value));
  }
  std::optional<ShaderValue> get_shader_parameter(const std::string& name) const {
    return material_.get_shader_parameter(name);
  }

  const Material& material() const { return material_; }

 private:
  Material material_;
};

}  // namespace vorlin
