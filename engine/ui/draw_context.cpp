#include "engine/ui/draw_context.hpp"

#include <algorithm>

#include "engine/ui/control.hpp"

namespace vorlin::ui {

void DrawContext::after_draw(const Lifetime& owner, std::function<void()> fn) {
  actions_.push_back({owner.watch(), std::move(fn)});
}

void DrawContext::add_focusable(Control& control) {
  focusables_.push_back(&control);
}

void DrawContext::finish() {
  // The focus moves first: the pointers were gathered during the walk and no handler has run yet.
  if (focus_from_ && !focusables_.empty()) {
    auto it = std::find(focusables_.begin(), focusables_.end(), focus_from_);
    if (it != focusables_.end()) {
      ++it;
      if (it == focusables_.end()) it = focusables_.begin();
      (*it)->grab_focus();
    }
  }
  focus_from_ = nullptr;
  focusables_.clear();
  // An action whose owner an earlier handler freed is dropped.
  auto actions = std::move(actions_);
  actions_.clear();
  for (auto& a : actions)
    if (!a.owner.expired()) a.fn();
}

}  // namespace vorlin::ui
