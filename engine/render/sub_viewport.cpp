/*
 * Keeps a view's size and its texture's size equal, and searches the node tree down for a view's
 * camera and up for a node's view.
 */
#include "engine/render/sub_viewport.hpp"

#include <algorithm>

#include "engine/render/camera3d.hpp"

namespace vorlin {

namespace {
Camera3D* first_camera(const Node& node) {
  for (const auto& c : node.children()) {
    if (auto* cam = dynamic_cast<Camera3D*>(c.get())) return cam;
    // A nested view's camera belongs to that view.
    if (dynamic_cast<SubViewport*>(c.get())) continue;
    // Depth first: a camera deep under the first child wins over one that is itself the second
    // child.
    if (auto* cam = first_camera(*c)) return cam;
  }
  return nullptr;
}
}  // namespace

SubViewport::SubViewport(std::string name, Vec2 size) : Node(std::move(name)) {
  // Rounding comes before the casts, which would cut 99.6 to 99.
  size_ = glm::max(glm::round(size), Vec2(1.0));
  texture_ = Texture::render_target(static_cast<int>(size_.x), static_cast<int>(size_.y));
}

void SubViewport::set_size(Vec2 size) {
  size_ = glm::max(glm::round(size), Vec2(1.0));
  texture_->resize_target(static_cast<int>(size_.x), static_cast<int>(size_.y));
}

Camera3D* SubViewport::camera() const {
  return first_camera(*this);
}

const SubViewport* enclosing_sub_viewport(const Node& node) {
  // The search starts at the parent, so a SubViewport passed in is never its own answer.
  for (const Node* p = node.parent(); p; p = p->parent())
    if (const auto* v = dynamic_cast<const SubViewport*>(p)) return v;
  return nullptr;
}

}  // namespace vorlin
