/*
 * Keeps one focused control per tree and moves it by key. Each move rebuilds the target list from
 * the controls visible at that moment, so nothing has to be kept in step with the scene. The focus
 * itself is a raw pointer paired with a weak life token, and focused() checks both before the
 * pointer is used. Key events come in through handle(), which turns them into a Tab step, an arrow
 * move, a nudge or a click; its result decides whether the event is marked handled.
 */
#include "engine/ui/keyboard_focus.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/control_walk.hpp"
#include "engine/ui/ui_layer.hpp"

namespace vorlin::ui {

namespace {

// Climbs from inner through its parents, so a control contains itself, and a null inner gives
// false.
bool contains_control(const Control& outer, const Control* inner) {
  for (const Node* n = inner; n; n = n->parent())
    if (n == &outer) return true;
  return false;
}

}  // namespace

KeyboardFocus& KeyboardFocus::of(SceneTree& tree) {
  struct Registered {
    KeyboardFocus focus;
    bool handler_added = false;
  };
  Registered& r = tree.service<Registered>();
  // The flag lets of() be called any number of times while the handler is added once; a second
  // handler would move the focus twice per key. The handler keeps a reference to r.focus, so the
  // service must stay in place as long as the handler can run.
  if (!r.handler_added) {
    r.handler_added = true;
    tree.add_input_handler([&tree, &focus = r.focus](InputEvent& e) {
      if (focus.handle(tree, e)) e.set_handled();
    });
  }
  return r.focus;
}

Control* KeyboardFocus::focused() const {
  // The life token has to be tested before control_ is dereferenced, since the control may be
  // gone. A control that is merely hidden or disabled is not forgotten: it counts as focused again
  // once it is back.
  if (!control_ || life_.expired()) return nullptr;
  return control_->is_visible_in_tree() && control_->accepts_user_input() ? control_ : nullptr;
}

void KeyboardFocus::focus(Control& control, bool show_ring) {
  control_ = &control;
  life_ = control.watch();
  ring_shown_ = show_ring;
  control.grab_focus();
}

void KeyboardFocus::clear() {
  control_ = nullptr;
  life_.reset();
  ring_shown_ = false;
}

std::vector<KeyboardFocus::Target> KeyboardFocus::targets(SceneTree& tree) {
  std::vector<Target> out;
  for_each_visible_control(tree.root(), tree.viewport_size(), [&](Control& c, const Rect2& r) {
    if (!c.focusable() || !c.accepts_user_input() || !r.has_area()) return;
    // A control that a later one covers (a panel over the menu) is out of reach, as it is for
    // the pointer.
    const Control* top = control_at(tree, r.center());
    // Only the centre point is tested, so a control with just an edge covered stays reachable. A
    // hit on a child, such as a text inside a button, counts as a hit on the control.
    if (top && !contains_control(c, top)) return;
    out.push_back({&c, r});
  });
  return out;
}

void KeyboardFocus::step_from(SceneTree& tree, const Control* from, bool backwards) {
  const auto all = targets(tree);
  if (all.empty()) return;
  auto it =
      std::find_if(all.begin(), all.end(), [&](const Target& t) { return t.control == from; });
  size_t index = 0;
  if (it == all.end()) {
    index = backwards ? all.size() - 1 : 0;
  } else {
    const auto at = static_cast<size_t>(it - all.begin());
    // Wraps at both ends: with 3 targets, backwards from 0 gives (0 + 3 - 1) % 3 = 2. The size is
    // added first because 0 - 1 would underflow in size_t.
    index = backwards ? (at + all.size() - 1) % all.size() : (at + 1) % all.size();
  }
  focus(*all[index].control);
}

void KeyboardFocus::move_by_tab(SceneTree& tree, bool backwards) {
  step_from(tree, focused(), backwards);
}

void KeyboardFocus::move_by_arrow(SceneTree& tree, Vec2 direction) {
  const auto all = targets(tree);
  if (all.empty()) return;
  Control* from = focused();
  auto at =
      std::find_if(all.begin(), all.end(), [&](const Target& t) { return t.control == from; });
  if (at == all.end()) {
    // Nothing focused yet: the first control, or the last for up and left.
    focus(*(direction.x + direction.y < 0 ? all.back() : all.front()).control);
    return;
  }
  const Vec2 origin = at->rect.center();
  const Target* best = nullptr;
  double best_score = std::numeric_limits<double>::infinity();
  for (const Target& t : all) {
    if (t.control == from) continue;
    const Vec2 d = t.rect.center() - origin;
    const double along = d.x * direction.x + d.y * direction.y;
    // Skips targets behind the origin or level with it, up to one pixel ahead.
    if (along <= 1.0) continue;
    const double across = std::abs(d.x * direction.y - d.y * direction.x);
    // Straight ahead beats close but off to the side.
    const double score = along + 2.0 * across;
    // For the right arrow, a target at (100, 0) scores 100 and one at (40, 50) scores 40 + 2 * 50
    // = 140, so the farther one straight ahead wins. On a tie the earlier one in drawing order
    // stays.
    if (score < best_score) {
      best_score = score;
      best = &t;
    }
  }
  if (best)
    focus(*best->control);
  else
    ring_shown_ = true;
}

bool KeyboardFocus::handle(SceneTree& tree, InputEvent& event) {
  if (event.is_pointer_press()) {
    // The pointer took over: the ring goes, and a click elsewhere ends the focus.
    ring_shown_ = false;
    return false;
  }
  const KeyEvent* key = event.as<KeyEvent>();
  if (!key || !key->pressed) return false;
  switch (key->keycode) {
    case keys::TAB:
      move_by_tab(tree, key->shift);
      return true;
    case keys::UP:
      move_by_arrow(tree, {0, -1});
      return true;
    case keys::DOWN:
      move_by_arrow(tree, {0, 1});
      return true;
    case keys::LEFT:
    case keys::RIGHT: {
      const int direction = key->keycode == keys::LEFT ? -1 : 1;
      // Left and right adjust the control only while the ring shows; without the ring, or when
      // nudge() declines, they move the focus.
      if (Control* c = focused(); c && ring_shown_ && c->nudge(direction)) return true;
      move_by_arrow(tree, {static_cast<double>(direction), 0});
      return true;
    }
    case keys::RETURN:
    case keys::KEYPAD_ENTER:
    case keys::SPACE: {
      Control* c = focused();
      // A held key repeats as echo events; ignoring them keeps one press from clicking many times.
      if (!c || key->echo) return false;
      ring_shown_ = true;
      // A text field takes the typing; the rest act as a click would.
      if (!c->click()) c->grab_focus();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vorlin::ui
