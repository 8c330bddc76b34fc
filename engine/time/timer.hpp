// One-shot timers and the awaitable that waits for one.
#pragma once

#include <coroutine>
#include <memory>

#include "engine/core/signal.hpp"

namespace vorlin {

class Node;

class Timer {
 public:
  // process_always: counts down while the tree is paused. physics: counts physics steps.
  // bound: when set, the timer follows that node's pause behaviour and dies with it.
  Timer(double seconds, bool process_always, bool physics, const Node* bound = nullptr);

  double time_left() const { return time_left_; }
  bool is_physics() const { return physics_; }
  bool is_stopped() const { return done_; }
  void stop() { done_ = true; }

  // Advances the timer; emits `timeout` when it runs out. Returns false once it is finished.
  bool tick(double dt, bool tree_paused);

  Signal<> timeout;

 private:
  double time_left_;
  bool process_always_;
  bool physics_;
  bool has_bound_;
  const Node* bound_;
  std::weak_ptr<const void> bound_life_;
  bool done_ = false;
};

// `co_await node.wait(0.5)`: holds its timer for as long as the coroutine waits.
struct TimerAwait {
  std::shared_ptr<Timer> timer;

  bool await_ready() const noexcept { return !timer || timer->is_stopped(); }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h) {
    timer->timeout.connect_once(h.promise().life(), [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace vorlin
