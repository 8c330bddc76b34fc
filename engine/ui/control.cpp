/*
 * Turns four anchors and four pixel offsets into a rectangle, and answers visibility and disabled
 * queries by climbing the parent chain. No finished rectangle is stored: global_rect() first asks
 * the parent control for its own, up to the first parent that is not a control, then lays this one
 * out inside it. Moving or resizing therefore only rewrites offsets, and a change to an ancestor
 * or the viewport shows in the next query.
 */
#include "engine/ui/control.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"

namespace vorlin::ui {

namespace {

struct Anchors {
  double left, top, right, bottom;
};

Anchors anchors_of(AnchorPreset preset) {
  switch (preset) {
    case AnchorPreset::TOP_LEFT:
      return {0, 0, 0, 0};
    case AnchorPreset::TOP_RIGHT:
      return {1, 0, 1, 0};
    case AnchorPreset::BOTTOM_LEFT:
      return {0, 1, 0, 1};
    case AnchorPreset::BOTTOM_RIGHT:
      return {1, 1, 1, 1};
    case AnchorPreset::CENTER_LEFT:
      return {0, 0.5, 0, 0.5};
    case AnchorPreset::CENTER_TOP:
      return {0.5, 0, 0.5, 0};
    case AnchorPreset::CENTER_RIGHT:
      return {1, 0.5, 1, 0.5};
    case AnchorPreset::CENTER_BOTTOM:
      return {0.5, 1, 0.5, 1};
    case AnchorPreset::CENTER:
      return {0.5, 0.5, 0.5, 0.5};
    case AnchorPreset::LEFT_WIDE:
      return {0, 0, 0, 1};
    case AnchorPreset::TOP_WIDE:
      return {0, 0, 1, 0};
    case AnchorPreset::RIGHT_WIDE:
      return {1, 0, 1, 1};
    case AnchorPreset::BOTTOM_WIDE:
      return {0, 1, 1, 1};
    case AnchorPreset::VCENTER_WIDE:
      return {0.5, 0, 0.5, 1};
    case AnchorPreset::HCENTER_WIDE:
      return {0, 0.5, 1, 0.5};
    case AnchorPreset::FULL_RECT:
      return {0, 0, 1, 1};
  }
  // A value outside the enumerators lands at the top left.
  return {0, 0, 0, 0};
}

// Offsets of one axis for place(): hug the near edge, the far edge, the middle, or stretch.
std::pair<double, double> axis_offsets(double a0, double a1, double size, double margin) {
  // Anchors 1 and 1 with size 100 and margin 10 give offsets -110 and -10, so in an area 800
  // pixels wide the control spans 690 to 790. Exact comparison works because the presets use only
  // 0, 0.5 and 1.
  if (a0 != a1) return {margin, -margin};
  if (a0 == 0.0) return {margin, margin + size};
  if (a0 == 1.0) return {-margin - size, -margin};
  return {-size * 0.5, size * 0.5};
}

}  // namespace

Control::Control(std::string name) : Node(std::move(name)) {}

void Control::set_anchors(double left, double top, double right, double bottom) {
  anchor_[0] = left;
  anchor_[1] = top;
  anchor_[2] = right;
  anchor_[3] = bottom;
}

void Control::set_offsets(double left, double top, double right, double bottom) {
  offset_[0] = left;
  offset_[1] = top;
  offset_[2] = right;
  offset_[3] = bottom;
}

void Control::place(AnchorPreset preset, Vec2 size, Vec2 margin) {
  const Anchors a = anchors_of(preset);
  set_anchors(a.left, a.top, a.right, a.bottom);
  const auto [l, r] = axis_offsets(a.left, a.right, size.x, margin.x);
  const auto [t, b] = axis_offsets(a.top, a.bottom, size.y, margin.y);
  set_offsets(l, t, r, b);
}

Rect2 Control::rect_in(const Rect2& area) const {
  const double left = area.position.x + anchor_[0] * area.size.x + offset_[0];
  const double top = area.position.y + anchor_[1] * area.size.y + offset_[1];
  const double right = area.position.x + anchor_[2] * area.size.x + offset_[2];
  const double bottom = area.position.y + anchor_[3] * area.size.y + offset_[3];
  // The minimum is applied to the size alone, so a control that is too small grows right and down
  // from a fixed top-left corner. Crossed edges never yield a negative size.
  const Vec2 size{std::max(right - left, min_size_.x), std::max(bottom - top, min_size_.y)};
  return {{left, top}, glm::max(size, Vec2{0.0})};
}

Rect2 Control::child_rect(const Control& child, const Rect2& own) const {
  return child.rect_in(content_rect(own));
}

Control* Control::parent_control() const {
  return dynamic_cast<Control*>(parent());
}

Rect2 Control::global_rect() const {
  // Asking the parent's child_rect() lets a container's own arrangement take precedence over this
  // control's anchors.
  if (const Control* p = parent_control()) return p->child_rect(*this, p->global_rect());
  return rect_in(parent_area());
}

Rect2 Control::parent_area() const {
  if (const Control* p = parent_control()) return p->content_rect(p->global_rect());
  // Outside a tree the area is empty, so anchors contribute nothing and the offsets alone place
  // the control.
  return {{0.0, 0.0}, tree() ? tree()->viewport_size() : Vec2{0.0}};
}

Vec2 Control::position() const {
  return global_rect().position - parent_area().position;
}

Vec2 Control::size() const {
  return global_rect().size;
}

void Control::set_position(Vec2 position) {
  const Rect2 area = parent_area();
  // Measured before the offsets change, because rect_in() reads them. With anchors at 1 in an 800
  // pixel width, position 690 and size 100 become offsets -110 and -10.
  const Vec2 size = rect_in(area).size;
  offset_[0] = position.x - anchor_[0] * area.size.x;
  offset_[1] = position.y - anchor_[1] * area.size.y;
  offset_[2] = position.x + size.x - anchor_[2] * area.size.x;
  offset_[3] = position.y + size.y - anchor_[3] * area.size.y;
}

void Control::set_size(Vec2 size) {
  const Rect2 area = parent_area();
  const Vec2 top_left = rect_in(area).position - area.position;
  offset_[2] = top_left.x + size.x - anchor_[2] * area.size.x;
  offset_[3] = top_left.y + size.y - anchor_[3] * area.size.y;
}

bool Control::is_visible_in_tree() const {
  // Climbs through plain nodes too: they restart the layout from the viewport, but a hidden
  // control above them still hides everything below.
  for (const Node* n = this; n; n = n->parent()) {
    const auto* c = dynamic_cast<const Control*>(n);
    if (c && !c->visible_) return false;
  }
  return true;
}

bool Control::is_disabled_in_tree() const {
  for (const Node* n = this; n; n = n->parent()) {
    const auto* c = dynamic_cast<const Control*>(n);
    if (c && c->disabled_) return true;
  }
  return false;
}

bool Control::accepts_user_input() const {
  if (!is_visible_in_tree() || is_disabled_in_tree()) return false;
  return !is_inside_tree() || can_process();
}

}  // namespace vorlin::ui
