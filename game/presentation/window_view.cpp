#include "game/presentation/window_view.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/render/visual_instance_3d.hpp"

namespace vorlin {

namespace {

// The second view's picture, read where the fragment stands on the screen, so the window is a
// hole onto the scene behind it rather than a picture pasted on it.
constexpr const char* WINDOW_SHADER = R"(
uniform sampler2D view_tex;

vec4 fragment() {
  return texture(view_tex, gl_FragCoord.xy / max(u_screen_size, vec2(1.0)));
}
)";

}  // namespace

WindowView::WindowView(std::string name, Vec2 size)
    : MeshInstance3D(std::move(name), Mesh::plane(size), Material::make()) {
  view_ = &add<SubViewport>("WindowView", Vec2{64.0, 64.0});
  camera_ = &view_->add<Camera3D>("Camera");
  origin_ = &add<Node3D>("Origin");
  material_override()->set_fragment_shader(WINDOW_SHADER);
  material_override()->unshaded = true;
  set_process(true);
}

void WindowView::ready() {
  material_override()->set_shader_parameter(std::string(VIEW_PARAMETER), view_->texture());
  camera_->set_cull_mask(render_layer);
}

void WindowView::process(double) {
  SceneTree& tree = get_tree();
  view_->set_size(tree.viewport_size());
  // Everything that draws under Origin, whenever it was added, is on the window's layer: the
  // second camera sees it, the main one does not.
  set_layers_recursive(*origin_, render_layer);
  // The second camera looks as the main one does; the scene it sees stands at the window.
  if (Camera3D* main = tree.current_camera()) {
    // What hangs behind the window is seen only through it.
    main->set_cull_mask(main->cull_mask() & ~render_layer);
    camera_->set_global_transform(main->global_transform());
    camera_->set_fov(main->fov());
  }
  origin_->set_global_position(global_position());
  origin_->set_global_rotation(global_rotation());
}

}  // namespace vorlin
