// Typed notifications. A connection made on behalf of an owner is dropped when the owner dies.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vorlin {

// Anything whose lifetime others can watch: a node, a coroutine frame.
// The token is released when the owner dies (or is explicitly ended), so weak references see it.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  std::weak_ptr<const void> watch() const { return token_; }
  bool alive() const { return token_ != nullptr; }
  void end() { token_.reset(); }

 private:
  std::shared_ptr<char> token_;
};

using ConnectionId = std::uint64_t;

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  // A handler may destroy the signal's owner, and with it the signal, in the middle of an
  // emission: every emission under way is told so and stops without touching it again.
  ~Signal() {
    for (EmitGuard* g = innermost_; g; g = g->outer) g->destroyed = true;
  }

  // A connection that lives until disconnected or until the signal dies.
  ConnectionId connect(Handler fn) { return add({}, false, std::move(fn), false); }
  // A connection that is dropped when `owner` dies.
  ConnectionId connect(const Lifetime& owner, Handler fn) {
    return add(owner.watch(), true, std::move(fn), false);
  }
  // Called at most once, then dropped.
  ConnectionId connect_once(const Lifetime& owner, Handler fn) {
    return add(owner.watch(), true, std::move(fn), true);
  }
  ConnectionId connect_once(Handler fn) { return add({}, false, std::move(fn), true); }

  void disconnect(ConnectionId id) {
    for (auto& s : slots_)
      if (s.id == id) s.fn = nullptr;
  }
  void disconnect_all() {
    for (auto& s : slots_) s.fn = nullptr;
  }
  bool is_connected(ConnectionId id) const {
    for (const auto& s : slots_)
      if (s.id == id) return s.fn && !s.dead();
    return false;
  }
  size_t connection_count() const {
    size_t n = 0;
    for (const auto& s : slots_) n += (s.fn && !s.dead()) ? 1 : 0;
    return n;
  }

  // Calls every live handler connected before the emission started, in connection order.
  void emit(Args... args) {
    EmitGuard guard{false, innermost_};
    innermost_ = &guard;
    ++emitting_;
    const size_t count = slots_.size();
    for (size_t i = 0; i < count; ++i) {
      if (!slots_[i].fn || slots_[i].dead()) continue;
      if (slots_[i].once) {
        Handler fn = std::move(slots_[i].fn);
        slots_[i].fn = nullptr;
        fn(args...);
      } else {
        Handler fn = slots_[i].fn;  // the handler may disconnect itself
        fn(args...);
      }
      if (guard.destroyed) return;
    }
    innermost_ = guard.outer;
    if (--emitting_ == 0) prune();
  }

  // `co_await signal` suspends a coroutine until the next emission and yields its arguments
  // (nothing, the single value, or a tuple).
  auto operator co_await() { return Awaiter{*this, std::nullopt}; }

 private:
  struct Slot {
    ConnectionId id;
    std::weak_ptr<const void> owner;
    bool owned;
    bool once;
    Handler fn;
    bool dead() const { return owned && owner.expired(); }
  };

  using Result = std::conditional_t<
      sizeof...(Args) == 0, void,
      std::conditional_t<sizeof...(Args) == 1,
                         std::tuple_element_t<0, std::tuple<std::decay_t<Args>..., void*>>,
                         std::tuple<std::decay_t<Args>...>>>;
  using Stored = std::conditional_t<sizeof...(Args) == 0, char, std::tuple<std::decay_t<Args>...>>;

  struct Awaiter {
    Signal& signal;
    std::optional<Stored> value;
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> h) {
      // The frame's lifetime owns the connection: a destroyed frame is never resumed.
      signal.connect_once(h.promise().life(), [this, h](Args... args) {
        if constexpr (sizeof...(Args) == 0)
          value.emplace('\0');
        else
          value.emplace(args...);
        h.resume();
      });
    }
    Result await_resume() {
      if constexpr (sizeof...(Args) == 1)
        return std::get<0>(std::move(*value));
      else if constexpr (sizeof...(Args) > 1)
        return std::move(*value);
    }
  };

  ConnectionId add(std::weak_ptr<const void> owner, bool owned, Handler fn, bool once) {
    if (emitting_ == 0) prune();
    const ConnectionId id = ++next_id_;
    slots_.push_back(Slot{id, std::move(owner), owned, once, std::move(fn)});
    return id;
  }
  void prune() {
    std::erase_if(slots_, [](const Slot& s) { return !s.fn || s.dead(); });
  }

  // One per emission under way, innermost first, living on the emitting stack frames.
  struct EmitGuard {
    bool destroyed;
    EmitGuard* outer;
  };

  std::vector<Slot> slots_;
  ConnectionId next_id_ = 0;
  int emitting_ = 0;
  EmitGuard* innermost_ = nullptr;
};

}  // namespace vorlin
