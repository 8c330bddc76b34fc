/*
 * Counts a delay down tick by tick and emits timeout once; a bound timer takes its pausing from
 * the node alone and ends silently when that node's lifetime token expires.
 */
#include "engine/time/timer.hpp"

#include "engine/core/node.hpp"

namespace vorlin {

Timer::Timer(double seconds, bool process_always, bool physics, const Node* bound)
    : time_left_(seconds),
      process_always_(process_always),
      physics_(physics),
      has_bound_(bound != nullptr),
      bound_(bound),
      bound_life_(bound ? bound->watch() : std::weak_ptr<const void>{}) {}

bool Timer::tick(double dt, bool tree_paused) {
  if (done_) return false;
  if (has_bound_) {
    if (bound_life_.expired()) {
      done_ = true;
      return false;
    }
    if (!bound_->can_process()) return true;
  } else if (tree_paused && !process_always_) {
    return true;
  }
  time_left_ -= dt;
  if (time_left_ > 1e-9) return true;
  // Set before the emit, so a handler already sees the timer as stopped.
  done_ = true;
  timeout.emit();
  return false;
}

}  // namespace vorlin
