// A window onto a second scene: a mesh whose material shows what a second camera sees of the
// objects under `Origin`, drawn on their own render layer so the main camera never sees them
// directly. Each frame the second view takes the main view's size and `Origin` takes the
// window's place and turn, so the scene behind the window moves with it.
#pragma once

#include <memory>
#include <string_view>

#include "engine/render/mesh_instance_3d.hpp"

namespace vorlin {

class Camera3D;
class SubViewport;

class WindowView : public MeshInstance3D {
 public:
  static constexpr std::string_view SCENE_PATH = "script/Window";
  static constexpr std::string_view VIEW_PARAMETER = "view_tex";
  // Render layer 20 unless set otherwise before the view enters the tree.
  static constexpr unsigned DEFAULT_LAYER = 1u << 19;

  WindowView(std::string name, Vec2 size);

  unsigned render_layer = DEFAULT_LAYER;

  SubViewport& view() const { return *view_; }
  Camera3D& camera() const { return *camera_; }
  // What the window shows hangs here.
  Node3D& origin() const { return *origin_; }

  void ready() override;
  void process(double dt) override;

 private:
  SubViewport* view_ = nullptr;
  Camera3D* camera_ = nullptr;
  Node3D* origin_ = nullptr;
};

}  // namespace vorlin
