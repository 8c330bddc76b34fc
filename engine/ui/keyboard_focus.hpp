// Moving through a screen's controls without a pointer: Tab and Shift+Tab step through the
// controls that take the keyboard in drawing order, the arrow keys go to the nearest one in
// their direction, Return and Space act on the focused one (a button is pressed, a box ticked,
// a text field takes the typing). The focused control wears a ring once the keyboard has moved
// the focus, and a pointer press takes the ring away. Keys the game's nodes took first (Escape,
// the entry screen's Return) never reach it. One per tree (SceneTree::service).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/input_event.hpp"
#include "engine/ui/rect2.hpp"

namespace vorlin {
class SceneTree;
}

namespace vorlin::ui {

class Control;

class KeyboardFocus {
 public:
  // The tree's focus; the first call makes it and has the tree hand it the input the nodes leave.
  static KeyboardFocus& of(SceneTree& tree);

  // The focused control, when it is still shown and takes input; else none.
  Control* focused() const;
  // Whether the ring shows (the keyboard moved the focus last).
  bool ring_shown() const { return ring_shown_ && focused(); }
  // Moves the focus to `control` (a text field then takes the typing).
  void focus(Control& control, bool show_ring = true);
  void clear();

  // Handles one event; true when it acted (the event is then marked handled).
  bool handle(SceneTree& tree, InputEvent& event);
  // The controls the keyboard may reach now, in drawing order, with their rects.
  struct Target {
    Control* control;
    Rect2 rect;
  };
  static std::vector<Target> targets(SceneTree& tree);
  // Tab from `from` (a text field that lets go of the keyboard): the next target, or the
  // previous one with `backwards`.
  void step_from(SceneTree& tree, const Control* from, bool backwards);

 private:
  void move_by_tab(SceneTree& tree, bool backwards);
  void move_by_arrow(SceneTree& tree, Vec2 direction);

  Control* control_ = nullptr;
  std::weak_ptr<const void> life_;
  bool ring_shown_ = false;
};

}  // namespace vorlin::ui
