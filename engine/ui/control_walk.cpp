/*
 * Walks the tree depth first and hands each control's finished rectangle down to its children, so
 * none has to be worked out by climbing back up.
 */
#include "engine/ui/control_walk.hpp"

namespace vorlin::ui {

namespace {

// `parent` is the control that lays `node` out, or nullptr for the viewport.
void walk(const Node& node, const Control* parent, const Rect2& parent_rect, const Rect2& viewport,
          const ControlVisitor& visit) {
  for (const auto& child : node.children()) {
    auto* c = dynamic_cast<Control*>(child.get());
    if (!c) {
      // A plain node breaks the layout chain: controls below it start again from the viewport, as
      // in Control::global_rect().
      walk(*child, nullptr, viewport, viewport, visit);
      continue;
    }
    if (!c->visible()) continue;
    const Rect2 rect = parent ? parent->child_rect(*c, parent_rect) : c->rect_in(viewport);
    visit(*c, rect);
    walk(*c, c, rect, viewport, visit);
  }
}

}  // namespace

void for_each_visible_control(const Node& root, Vec2 viewport, const ControlVisitor& visit) {
  const Rect2 screen{{0.0, 0.0}, viewport};
  // The root is neither visited nor tested for visibility.
  const auto* root_control = dynamic_cast<const Control*>(&root);
  walk(root, root_control, root_control ? root_control->rect_in(screen) : screen, screen, visit);
}

}  // namespace vorlin::ui
