// The answer to one network request, to be awaited by a Task or watched with a callback. The
// request resolves it once; a coroutine whose frame is gone by then is not resumed.
#pragma once

#include <cassert>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorlin {

template <class T>
class Reply {
 public:
  Reply() : state_(std::make_shared<State>()) {}

  bool done() const { return state_->value.has_value(); }
  // The answer; asking before it came is a programming error.
  const T& result() const {
    assert(done());
    return *state_->value;
  }

  // The first answer counts; later ones (a late reply after a timeout) are dropped.
  void resolve(T value) const {
    if (done()) return;
    state_->value.emplace(std::move(value));
    auto state = state_;  // a resumed waiter may drop the last other copy
    auto callbacks = std::move(state->callbacks);
    auto waiters = std::move(state->waiters);
    for (auto& fn : callbacks) fn(*state->value);
    for (auto& w : waiters)
      if (!w.life.expired()) w.handle.resume();
  }

  // Runs `fn` with the answer: at once if it is there, else when it comes.
  void on_done(std::function<void(const T&)> fn) const {
    if (done())
      fn(*state_->value);
    else
      state_->callbacks.push_back(std::move(fn));
  }

  auto operator co_await() const { return Await{state_}; }

 private:
  struct Waiter {
    std::coroutine_handle<> handle;
    std::weak_ptr<const void> life;
  };
  struct State {
    std::optional<T> value;
    std::vector<Waiter> waiters;
    std::vector<std::function<void(const T&)>> callbacks;
  };
  struct Await {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> h) {
      state->waiters.push_back({h, h.promise().life().watch()});
    }
    T await_resume() const { return *state->value; }
  };

  std::shared_ptr<State> state_;
};

}  // namespace vorlin
