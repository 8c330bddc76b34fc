// Coroutines owned by nodes: `Task` (and `TaskOf<T>` with a result) starts eagerly, may be
// awaited or left running, and is destroyed unresumed when its owning node is freed.
//
// Free an owner with queue_free() (or a scene change), never by destroying it from inside one of
// its own running coroutines: a frame can be destroyed only while it is suspended.
#pragma once

#include <cassert>
#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace vorlin {

namespace task_detail {

// A coroutine waiting for a task, and the token that tells whether its frame still exists.
struct Waiter {
  std::coroutine_handle<> handle;
  std::weak_ptr<const void> life;
};

// What a task's frame shares with its Task objects; it outlives the frame.
template <class T>
struct State {
  bool done = false;        // ran to its end
  bool frame_alive = true;  // the frame exists (it is destroyed at its end or by its owner)
  std::vector<Waiter> waiters;
  std::optional<std::conditional_t<std::is_void_v<T>, char, T>> value;
};

template <class T>
struct ReturnSlot {
  std::shared_ptr<State<T>> state = std::make_shared<State<T>>();
  template <class V>
  void return_value(V&& v) {
    state->value.emplace(std::forward<V>(v));
  }
};

template <>
struct ReturnSlot<void> {
  std::shared_ptr<State<void>> state = std::make_shared<State<void>>();
  void return_void() { state->value.emplace('\0'); }
};

}  // namespace task_detail

template <class T>
class TaskOf {
 public:
  class promise_type : public task_detail::ReturnSlot<T> {
   public:
    // The coroutine's first parameter is its owner: `*this` for a member function of a node,
    // or a node reference for a free function. A coroutine without one does not compile.
    template <class Self, class... A>
    requires std::derived_from<std::remove_cvref_t<Self>, Node> &&
        (!std::is_const_v<Self>)explicit promise_type(Self& owner, A&&...)
        : owner_(&owner) {
      owner_->adopt_task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    ~promise_type() { this->state->frame_alive = false; }
    promise_type(const promise_type&) = delete;
    promise_type& operator=(const promise_type&) = delete;

    TaskOf get_return_object() { return TaskOf(this->state); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept { return FinalAwait{}; }
    void unhandled_exception() noexcept { std::terminate(); }

    // Ends with the frame; awaiters of signals and timers connect through it.
    const Lifetime& life() const { return life_; }
    Node& owner() const { return *owner_; }

   private:
    struct FinalAwait {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        promise_type& p = h.promise();
        auto state = p.state;
        p.owner_->release_task(h);
        state->done = true;
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        // The frame goes first, so nothing the waiters do can reach it; from here on only
        // locals are touched.
        h.destroy();
        for (auto& w : waiters)
          if (!w.life.expired()) w.handle.resume();
      }
      void await_resume() const noexcept {}
    };

    Node* owner_;
    Lifetime life_;
  };

  // An empty task counts as done.
  TaskOf() = default;

  bool done() const { return !state_ || state_->done; }
  // Still suspended somewhere (neither finished nor destroyed with its owner).
  bool running() const { return state_ && state_->frame_alive && !state_->done; }
  // The result of a finished task; asking before it finished is a programming error.
  template <class U = T>
  requires(!std::is_void_v<U>) const U& result() const {
    assert(state_ && state_->value);
    return *state_->value;
  }

  // `co_await task` resumes the awaiting coroutine when the task finishes (at once if it has).
  // If the task is destroyed first, the awaiter never resumes.
  auto operator co_await() const { return Await{state_}; }

 private:
  explicit TaskOf(std::shared_ptr<task_detail::State<T>> state) : state_(std::move(state)) {}

  struct Await {
    std::shared_ptr<task_detail::State<T>> state;
    bool await_ready() const noexcept { return !state || state->done; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> h) {
      state->waiters.push_back({h, h.promise().life().watch()});
    }
    T await_resume() const {
      if constexpr (!std::is_void_v<T>) {
        assert(state && state->value);
        return *state->value;
      }
    }
  };

  std::shared_ptr<task_detail::State<T>> state_;
};

using Task = TaskOf<void>;

}  // namespace vorlin
