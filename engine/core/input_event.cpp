/*
 * Answers questions about an event by testing which kind it holds, treating the left mouse button
 * and the finger with index 0 as one pointer.
 */
#include "engine/core/input_event.hpp"

namespace vorlin {

bool InputEvent::is_pointer_press() const {
  if (auto* m = as<MouseButtonEvent>()) return m->pressed && m->button == MouseButton::LEFT;
  if (auto* t = as<ScreenTouchEvent>()) return t->pressed && t->index == 0;
  return false;
}

bool InputEvent::is_pointer_release() const {
  if (auto* m = as<MouseButtonEvent>()) return !m->pressed && m->button == MouseButton::LEFT;
  if (auto* t = as<ScreenTouchEvent>()) return !t->pressed && t->index == 0;
  return false;
}

// Wider than the press and release tests: every mouse button and every finger index has a position
// here.
std::optional<Vec2> InputEvent::pointer_position() const {
  if (auto* m = as<MouseButtonEvent>()) return m->position;
  if (auto* m = as<MouseMotionEvent>()) return m->position;
  if (auto* t = as<ScreenTouchEvent>()) return t->position;
  if (auto* t = as<ScreenDragEvent>()) return t->position;
  return std::nullopt;
}

bool InputEvent::is_action_pressed(std::string_view action) const {
  // Only a named action can match; a raw key event gives false.
  if (auto* a = as<ActionEvent>()) return a->pressed && a->action == action;
  return false;
}

}  // namespace vorlin
