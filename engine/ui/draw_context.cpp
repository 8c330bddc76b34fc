#include "engine/ui/draw_context.hpp"

#include <algorithm>

#include "engine/ui/control.hpp"

namespace vorlin::ui {

void DrawContext::after_draw(const Lifetime& owner, std::function<void()> fn) {
  actions_.push_back({owner.watch(), std::move(fn)});
}

void DrawContext::finish() {
  focus_from_ = nullptr;
  // An action whose owner an earlier handler freed is dropped.
  auto actions = std::move(actions_);
  actions_.clear();
  for (auto& a : actions)
    if (!a.owner.expired()) a.fn();
}

}  // namespace vorlin::ui
