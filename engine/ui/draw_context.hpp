// What a control may use while draw_controls walks the tree: the viewport, and a queue of actions
// (signal emissions, focus moves) that run only after the whole walk.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"

namespace vorlin::ui {

class Control;

class DrawContext {
 public:
  explicit DrawContext(Vec2 viewport) : viewport_(viewport) {}
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  Vec2 viewport() const { return viewport_; }

  // Runs `fn` once the walk is over, unless `owner` died by then. User actions found while
  // drawing go through here: their handlers may add, free or hide controls, which the walk
  // must not meet half-way.
  void after_draw(const Lifetime& owner, std::function<void()> fn);
  // A control that can take the keyboard focus, in drawing order.
  void add_focusable(Control& control);
  // Tab in `from`: the next focusable control (wrapping) gets the focus.
  void focus_next_after(Control& from) { focus_from_ = &from; }

  // Runs the queued actions (called by draw_controls after the walk).
  void finish();

 private:
  struct Action {
    std::weak_ptr<const void> owner;
    std::function<void()> fn;
  };

  Vec2 viewport_;
  std::vector<Action> actions_;
  std::vector<Control*> focusables_;
  Control* focus_from_ = nullptr;
};

}  // namespace vorlin::ui
