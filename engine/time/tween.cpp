/*
 * Runs a tween as a list of steps, each a set of tweeners that advance together. Building calls go
 * through add_tweener(), which extends the last step or opens another. The tree then calls
 * tree_tick(), which scales the time and passes it through run_step() and next_step() in turn
 * until it is used up or the tween stops. Setters, getters, callbacks and signal handlers run in
 * the middle of this and may kill or pause the tween or free its node, so running_ and
 * bound_dead() are looked at again along the way.
 */
#include "engine/time/tween.hpp"

#include <algorithm>
#include <optional>

#include "engine/core/node.hpp"
#include "engine/io/log.hpp"

namespace vorlin {

namespace {

// Frame times are sums of 1/60 s; without a little slack a 0.5 s tweener would end one frame late.
constexpr double EPSILON = 1e-9;

double lerp_value(double a, double b, double t) {
  return a + (b - a) * t;
}
Vec3 lerp_value(const Vec3& a, const Vec3& b, double t) {
  return a + (b - a) * t;
}
Color lerp_value(const Color& a, const Color& b, double t) {
  return a.lerp(b, t);
}

}  // namespace

// One item of a step. step() advances it by `delta` and leaves there the time it did not use;
// it returns true while the tweener still runs.
struct Tween::Tweener {
  virtual ~Tweener() = default;
  // Called each time its step begins (again on every loop).
  virtual void start() {
    elapsed = 0.0;
    done = false;
  }
  virtual bool step(double& delta) = 0;

  double delay = 0.0;
  double elapsed = 0.0;
  bool done = false;
  Trans trans = Trans::LINEAR;
  Ease ease = Ease::IN_OUT;
};

namespace {

template <class T>
struct ValueTweener final : Tween::Tweener {
  ValueTweener(std::function<void(T)> set, std::function<T()> get, std::optional<T> from_value,
               T to_value, double length)
      : setter(std::move(set)),
        getter(std::move(get)),
        fixed_from(from_value),
        to(to_value),
        duration(std::max(length, 0.0)) {}

  void start() override {
    Tween::Tweener::start();
    // The getter is read again on every loop: a property the last loop left at `to` then has no
    // distance to cover, while a fixed start repeats the whole move.
    from_read = false;
    // Without a delay the start value is the one the target has when the step begins.
    if (delay <= 0.0) read_from();
  }

  bool step(double& delta) override {
    if (done) return false;
    elapsed += delta;
    if (elapsed < delay - EPSILON) {
      delta = 0.0;
      return true;
    }
    if (!from_read) read_from();
    const double t = elapsed - delay;
    if (t < duration - EPSILON) {
      setter(lerp_value(from, to, ease_value(trans, ease, t / duration)));
      delta = 0.0;
      return true;
    }
    // Writes the exact end value whatever the curve gives there. With a delay of 0.2 and a
    // duration of 0.5, an elapsed time of 0.75 makes t 0.55 and leaves 0.05 for the next step. A
    // zero duration lands here at once and never reaches the division above.
    setter(to);
    done = true;
    delta = std::max(t - duration, 0.0);
    return false;
  }

  void read_from() {
    from_read = true;
    from = fixed_from ? *fixed_from : getter ? getter() : to;
  }

  std::function<void(T)> setter;
  std::function<T()> getter;
  std::optional<T> fixed_from;
  T from{};
  T to;
  double duration;
  bool from_read = false;
};

struct CallbackTweener final : Tween::Tweener {
  explicit CallbackTweener(std::function<void()> callback) : fn(std::move(callback)) {}
  bool step(double& delta) override {
    // A callback that has run stays silent on later ticks while longer tweeners of its step go on;
    // start() rearms it for the next loop.
    if (done) return false;
    elapsed += delta;
    if (elapsed < delay - EPSILON) {
      delta = 0.0;
      return true;
    }
    done = true;
    delta = std::max(elapsed - delay, 0.0);
    if (fn) fn();
    return false;
  }
  std::function<void()> fn;
};

struct IntervalTweener final : Tween::Tweener {
  explicit IntervalTweener(double seconds) : duration(std::max(seconds, 0.0)) {}
  bool step(double& delta) override {
    if (done) return false;
    elapsed += delta;
    const double total = delay + duration;
    if (elapsed < total - EPSILON) {
      delta = 0.0;
      return true;
    }
    done = true;
    delta = std::max(elapsed - total, 0.0);
    return false;
  }
  double duration;
};

}  // namespace

// The token tells that the node is gone without touching bound_. An empty token counts as expired
// too, so has_bound_ is needed to tell a tween without a node from one whose node has died.
Tween::Tween(const Node* bound)
    : bound_(bound),
      has_bound_(bound != nullptr),
      bound_life_(bound ? bound->watch() : std::weak_ptr<const void>{}) {}

// Defined here because destroying steps_ needs the complete Tweener type, which the header only
// declares.
Tween::~Tween() = default;

// ---------------------------------------------------------------- building

Tween& Tween::add_tweener(std::unique_ptr<Tweener> tweener) {
  if (finished_ || killed_) {
    log_error("Tween: a step was added to a tween that has ended; ignored");
    return *this;
  }
  tweener->trans = default_trans_;
  tweener->ease = default_ease_;
  Tweener& added = *tweener;
  // The first tweener has no step to join and opens one even after parallel(). Without
  // set_parallel() the request lasts for one tweener: a, parallel(), b, c gives the steps [a, b]
  // and [c].
  const bool join = parallel_next_ && !steps_.empty();
  if (join) {
    steps_.back().push_back(std::move(tweener));
  } else {
    steps_.emplace_back();
    steps_.back().push_back(std::move(tweener));
  }
  parallel_next_ = all_parallel_;
  // A tweener joining the step that is already running starts with it now.
  if (started_ && join && current_step_ == steps_.size() - 1) added.start();
  return *this;
}

Tween::Tweener* Tween::last() const {
  return steps_.empty() || steps_.back().empty() ? nullptr : steps_.back().back().get();
}

Tween& Tween::tween_float(std::function<void(double)> setter, std::function<double()> getter,
                          double to, double duration) {
  return add_tweener(std::make_unique<ValueTweener<double>>(std::move(setter), std::move(getter),
                                                            std::nullopt, to, duration));
}

Tween& Tween::tween_vec3(std::function<void(Vec3)> setter, std::function<Vec3()> getter, Vec3 to,
                         double duration) {
  return add_tweener(std::make_unique<ValueTweener<Vec3>>(std::move(setter), std::move(getter),
                                                          std::nullopt, to, duration));
}

Tween& Tween::tween_color(std::function<void(Color)> setter, std::function<Color()> getter,
                          Color to, double duration) {
  return add_tweener(std::make_unique<ValueTweener<Color>>(std::move(setter), std::move(getter),
                                                           std::nullopt, to, duration));
}

Tween& Tween::tween_method(std::function<void(double)> setter, double from, double to,
                           double duration) {
  return add_tweener(
      std::make_unique<ValueTweener<double>>(std::move(setter), nullptr, from, to, duration));
}

Tween& Tween::tween_method_vec3(std::function<void(Vec3)> setter, Vec3 from, Vec3 to,
                                double duration) {
  return add_tweener(
      std::make_unique<ValueTweener<Vec3>>(std::move(setter), nullptr, from, to, duration));
}

Tween& Tween::tween_method_color(std::function<void(Color)> setter, Color from, Color to,
                                 double duration) {
  return add_tweener(
      std::make_unique<ValueTweener<Color>>(std::move(setter), nullptr, from, to, duration));
}

Tween& Tween::tween_callback(std::function<void()> fn) {
  return add_tweener(std::make_unique<CallbackTweener>(std::move(fn)));
}

Tween& Tween::tween_interval(double seconds) {
  return add_tweener(std::make_unique<IntervalTweener>(seconds));
}

Tween& Tween::set_trans(Trans trans) {
  default_trans_ = trans;
  if (Tweener* t = last()) t->trans = trans;
  return *this;
}

Tween& Tween::set_ease(Ease ease) {
  default_ease_ = ease;
  if (Tweener* t = last()) t->ease = ease;
  return *this;
}

Tween& Tween::parallel() {
  parallel_next_ = true;
  return *this;
}

Tween& Tween::set_parallel(bool parallel) {
  all_parallel_ = parallel;
  parallel_next_ = parallel;
  return *this;
}

Tween& Tween::chain() {
  // Only the next tweener is split off; add_tweener() then goes back to all_parallel_. After
  // set_parallel(), a, b, chain(), c, d gives the steps [a, b] and [c, d].
  parallel_next_ = false;
  return *this;
}

Tween& Tween::set_delay(double seconds) {
  if (Tweener* t = last()) t->delay = std::max(seconds, 0.0);
  return *this;
}

Tween& Tween::set_loops(int loops) {
  loops_ = std::max(loops, 0);
  return *this;
}

Tween& Tween::set_pause_mode(PauseMode mode) {
  pause_mode_ = mode;
  return *this;
}

Tween& Tween::set_process_physics(bool physics) {
  physics_ = physics;
  return *this;
}

Tween& Tween::set_speed_scale(double speed) {
  speed_ = speed;
  return *this;
}

// ---------------------------------------------------------------- state

bool Tween::bound_dead() const {
  return has_bound_ && bound_life_.expired();
}

bool Tween::is_valid() const {
  return !finished_ && !killed_ && !bound_dead();
}

bool Tween::is_running() const {
  return running_ && is_valid();
}

void Tween::kill() {
  if (finished_ || killed_) return;
  killed_ = true;
  // A tick in progress looks at running_ and not at killed_, so clearing it is what stops
  // run_step() and next_step().
  running_ = false;
  // Awaiters of a tween whose node has died belong to code that must not run any more.
  if (!bound_dead()) ended_.emit();
}

void Tween::pause() {
  running_ = false;
}

void Tween::play() {
  if (is_valid()) running_ = true;
}

// ---------------------------------------------------------------- advancing

bool Tween::may_advance(bool tree_paused) const {
  switch (pause_mode_) {
    case PauseMode::PROCESS:
      return true;
    case PauseMode::STOP:
      return !tree_paused;
    case PauseMode::BOUND:
      break;
  }
  // Uses bound_ directly, so the caller has to rule out a dead node first, as tree_tick() does.
  return has_bound_ ? bound_->can_process() : !tree_paused;
}

void Tween::start_step() {
  for (auto& tweener : steps_[current_step_]) tweener->start();
}

bool Tween::run_step(double& delta) {
  // Each tweener gets its own copy of the tick, and the smallest leftover decides what the next
  // step receives: leftovers of 0.04 and 0.07 pass on 0.04. A tweener that finished on an earlier
  // tick leaves its copy whole and so never lowers the minimum.
  double unused = delta;
  bool active = false;
  // Index loop: a callback may append tweeners to the running step.
  Step& step = steps_[current_step_];
  for (size_t i = 0; i < step.size(); ++i) {
    double left = delta;
    active = step[i]->step(left) || active;
    unused = std::min(unused, left);
    // A callback may have killed or paused the tween, or freed its node.
    if (!running_ || bound_dead()) return false;
  }
  if (active) return false;
  delta = unused;
  return true;
}

bool Tween::next_step(double& delta, double& loop_start_delta) {
  step_finished.emit(static_cast<int>(current_step_));
  if (!running_ || bound_dead()) return false;
  if (++current_step_ < steps_.size()) {
    start_step();
    return true;
  }
  ++loops_done_;
  if (loops_ != 0 && loops_done_ >= loops_) {
    finish();
    return false;
  }
  // An endless loop that takes no time would spin here forever.
  if (loops_ == 0 && delta >= loop_start_delta) {
    log_error("Tween: an endless loop of steps that take no time; stopped");
    kill();
    return false;
  }
  loop_start_delta = delta;
  loop_finished.emit(loops_done_);
  if (!running_ || bound_dead()) return false;
  current_step_ = 0;
  start_step();
  return true;
}

void Tween::finish() {
  // Both flags are set before the signals, so a handler finds the tween over: add_tweener()
  // refuses new steps and kill() does nothing.
  finished_ = true;
  running_ = false;
  finished.emit();
  ended_.emit();
}

bool Tween::tree_tick(double dt, bool physics_step, bool tree_paused) {
  // A tween bound to a freed node is dropped without another look at that node.
  if (bound_dead() || killed_ || finished_) return false;
  if (physics_step != physics_ || !running_) return true;
  if (!may_advance(tree_paused)) return true;
  if (!started_) {
    // Steps begin on the first tick that advances, not at creation, so the whole chain of building
    // calls can come first and getters without a delay read the value of that moment.
    started_ = true;
    if (steps_.empty()) {
      finish();
      return false;
    }
    start_step();
    if (!running_ || bound_dead()) return is_valid();
  }
  // A negative speed or dt counts as zero, so the tween stands still and never runs backwards.
  double delta = std::max(dt * speed_, 0.0);
  elapsed_ += delta;
  // A step of 0.5 s with 0.48 behind it and a delta of 0.05 hands 0.03 to the next step in this
  // same tick.
  double loop_start_delta = delta;
  // A step that ends exactly on this tick still lets the callbacks after it run now.
  while (run_step(delta) && next_step(delta, loop_start_delta)) {
  }
  return is_valid();
}

}  // namespace vorlin
