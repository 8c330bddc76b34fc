// Visits the visible controls of a tree in drawing order (tree pre-order: later is on top), each
// with its rect; a hidden control's subtree is skipped. Shared by drawing and hit testing.
#pragma once

#include <functional>

#include "engine/core/node.hpp"
#include "engine/ui/control.hpp"

namespace vorlin::ui {

using ControlVisitor = std::function<void(Control&, const Rect2&)>;

void for_each_visible_control(const Node& root, Vec2 viewport, const ControlVisitor& visit);

}  // namespace vorlin::ui
