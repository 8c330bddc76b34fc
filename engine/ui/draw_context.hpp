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
  // Tab in the text field `from`: the keyboard moves on to the next control (the previous one
  // with `backwards`) once the walk is over.
  void focus_next_after(Control& from, bool backwards = false) {
    focus_from_ = &from;
    backwards_ = backwards;
  }
  Control* tab_from() const { return focus_from_; }
  bool tab_backwards() const { return backwards_; }

  // Runs the queued actions (called by draw_controls after the walk).
  void finish();

 private:
  struct Action {
    std::weak_ptr<const void> owner;
    std::function<void()> fn;
  };

  Vec2 viewport_;
  std::vector<Action> actions_;
  Control* focus_from_ = nullptr;
  bool backwards_ = false;
};

}  // namespace vorlin::ui
