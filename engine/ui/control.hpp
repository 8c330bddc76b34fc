// The base of every 2D control: a node with a rectangle in window pixels laid out by anchors and
// offsets inside its parent control (or the viewport), visibility, a disabled state and a tooltip.
#pragma once

#include <string>

#include "engine/core/node.hpp"
#include "engine/ui/rect2.hpp"

namespace vorlin::ui {

class DrawContext;

// Where a control hugs its parent's rect. *_WIDE presets stretch along one axis, FULL_RECT along
// both, so a screen built from them follows the window into landscape or portrait.
enum class AnchorPreset {
  TOP_LEFT,
  TOP_RIGHT,
  BOTTOM_LEFT,
  BOTTOM_RIGHT,
  CENTER_LEFT,
  CENTER_TOP,
  CENTER_RIGHT,
  CENTER_BOTTOM,
  CENTER,
  LEFT_WIDE,
  TOP_WIDE,
  RIGHT_WIDE,
  BOTTOM_WIDE,
  VCENTER_WIDE,
  HCENTER_WIDE,
  FULL_RECT,
};

// Whether the control takes the pointer: a STOP control under the pointer receives the click and
// hides it from everything drawn below it, the 3D table included; IGNORE lets it through.
enum class MouseFilter { STOP, IGNORE };

class Control : public Node {
 public:
  explicit Control(std::string name = "Control");

  // --- Layout ---
  // Anchors are fractions (0..1) of the parent's area; offsets are pixels added to the anchored
  // edges. The rect is left = area.x + anchor_left * area.w + offset_left, and so on.
  void set_anchors(double left, double top, double right, double bottom);
  void set_offsets(double left, double top, double right, double bottom);
  // Anchors at `preset`; on an axis the preset does not stretch the control is `size` long, and
  // it keeps `margin` pixels from the edges it hugs (a centred axis ignores the margin).
  void place(AnchorPreset preset, Vec2 size = Vec2{0.0}, Vec2 margin = Vec2{0.0});
  // Moves the top-left corner to `position` (relative to the parent's area), keeping the size.
  void set_position(Vec2 position);
  // Resizes, keeping the top-left corner.
  void set_size(Vec2 size);
  // Top-left corner relative to the parent's area, and size, as laid out now.
  Vec2 position() const;
  Vec2 size() const;
  // A floor for the size; containers and the layout never make the control smaller.
  void set_custom_minimum_size(Vec2 size) { min_size_ = size; }
  Vec2 custom_minimum_size() const { return min_size_; }
  // In a vertical container: share the height left over with the other expanding children.
  void set_v_expand(bool expand) { v_expand_ = expand; }
  bool v_expand() const { return v_expand_; }

  // The rect in window pixels.
  Rect2 global_rect() const;
  // The rect this control's anchors and offsets give inside `area`.
  Rect2 rect_in(const Rect2& area) const;
  // The area a child is laid out in, given this control's own rect (a container overrides
  // child_rect to arrange its children itself).
  virtual Rect2 content_rect(const Rect2& own) const { return own; }
  virtual Rect2 child_rect(const Control& child, const Rect2& own) const;
  // The direct parent when it is a control; other parents lay the control out in the viewport.
  Control* parent_control() const;

  // --- State ---
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }
  void show() { visible_ = true; }
  void hide() { visible_ = false; }
  // Visible itself and under no hidden control.
  bool is_visible_in_tree() const;
  bool disabled() const { return disabled_; }
  void set_disabled(bool disabled) { disabled_ = disabled; }
  // Disabled itself or under a disabled control: drawn dimmed, ignores the user.
  bool is_disabled_in_tree() const;
  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip(std::string text) { tooltip_ = std::move(text); }
  MouseFilter mouse_filter() const { return mouse_filter_; }
  void set_mouse_filter(MouseFilter filter) { mouse_filter_ = filter; }
  // Multiplies the UI font's size for this control's text.
  double font_scale() const { return font_scale_; }
  void set_font_scale(double scale) { font_scale_ = scale; }

  // Whether a user's action may reach the control now: visible, enabled, and running under the
  // tree's pause rule (a control outside any tree has no pause to obey).
  bool accepts_user_input() const;

  // What a click on the control would do, without a window; false when it does nothing.
  virtual bool click() { return false; }
  // Asks for the keyboard focus (text fields take it on their next drawn frame).
  virtual void grab_focus() {}
  // Whether the keyboard's Tab and arrows stop at the control.
  virtual bool focusable() const { return false; }
  // Left or right (direction -1 or 1) on the focused control: false when the arrow should move
  // the focus on instead (a slider takes it as a step of its value).
  virtual bool nudge(int /*direction*/) { return false; }

  // --- Drawing (called by draw_controls inside an ImGui window that covers `rect`) ---
  // Whether the control shows anything; a control that neither draws nor stops the pointer
  // gets no window.
  virtual bool draws() const { return false; }
  virtual void draw(DrawContext& /*ctx*/, const Rect2& /*rect*/) {}

 private:
  // The area the parent gives this control (for the setters, which keep anchors).
  Rect2 parent_area() const;

  double anchor_[4] = {0.0, 0.0, 0.0, 0.0};  // left, top, right, bottom
  double offset_[4] = {0.0, 0.0, 0.0, 0.0};
  Vec2 min_size_{0.0};
  bool v_expand_ = false;
  bool visible_ = true;
  bool disabled_ = false;
  std::string tooltip_;
  MouseFilter mouse_filter_ = MouseFilter::IGNORE;
  double font_scale_ = 1.0;
};

}  // namespace vorlin::ui
