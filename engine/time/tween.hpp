// Timed interpolation of values: sequential and parallel steps of property tweeners,
// callbacks and intervals, with transition curves, advanced per frame or per physics step.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/time/easing.hpp"

namespace vorlin {

class Node;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  // How the tween behaves while the tree is paused.
  enum class PauseMode {
    BOUND,    // follows the bound node's can_process() (stops while paused if unbound)
    STOP,     // stops while paused
    PROCESS,  // runs while paused
  };

  // Use Node::create_tween() or SceneTree::create_tween(); the tree owns and advances it.
  explicit Tween(const Node* bound);
  ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // --- Building steps. Each call appends a tweener to a new step, unless parallel. ---
  // Interpolates from getter() (read when the tweener's step starts, after its delay) to `to`.
  // Without a getter it starts from `to`, so it only holds the value.
  Tween& tween_float(std::function<void(double)> setter, std::function<double()> getter, double to,
                     double duration);
  Tween& tween_vec3(std::function<void(Vec3)> setter, std::function<Vec3()> getter, Vec3 to,
                    double duration);
  Tween& tween_color(std::function<void(Color)> setter, std::function<Color()> getter, Color to,
                     double duration);
  // Euler rotation in radians; interpolated component-wise like a property.
  Tween& tween_rotation(std::function<void(Vec3)> setter, std::function<Vec3()> getter, Vec3 to,
                        double duration) {
    return tween_vec3(std::move(setter), std::move(getter), to, duration);
  }
  // Calls `setter` with values from `from` to `to` (a method tweener).
  Tween& tween_method(std::function<void(double)> setter, double from, double to, double duration);
  Tween& tween_method_vec3(std::function<void(Vec3)> setter, Vec3 from, Vec3 to, double duration);
  Tween& tween_method_color(std::function<void(Color)> setter, Color from, Color to,
                            double duration);
  Tween& tween_callback(std::function<void()> fn);
  Tween& tween_interval(double seconds);

  // Transition and ease of the last added tweener and of the ones added after it.
  Tween& set_trans(Trans trans);
  Tween& set_ease(Ease ease);
  // The next tweener runs in parallel with the previous one.
  Tween& parallel();
  // All following tweeners run in parallel, until chain().
  Tween& set_parallel(bool parallel = true);
  // The next tweener starts a new step.
  Tween& chain();
  // Delay before the last added tweener starts, within its step.
  Tween& set_delay(double seconds);
  // 0 (or less) loops forever; default 1.
  Tween& set_loops(int loops);
  Tween& set_pause_mode(PauseMode mode);
  Tween& set_process_physics(bool physics);
  Tween& set_speed_scale(double speed);

  // Running: valid and not paused by pause().
  bool is_running() const;
  // Valid: not finished, not killed, and its bound node (if any) still alive.
  bool is_valid() const;
  bool is_finished() const { return finished_; }
  // Stops for good without emitting `finished`; coroutines awaiting the tween resume.
  void kill();
  void pause();
  void play();
  // Total (speed-scaled) time the tween has advanced.
  double elapsed() const { return elapsed_; }
  int loops_done() const { return loops_done_; }

  Signal<> finished;
  Signal<int> step_finished;  // index of the step
  Signal<int> loop_finished;  // loops done so far

  // `co_await *tween` resumes when the tween finishes or is killed (at once if it already has).
  // A tween that dies with its bound node never resumes its awaiters.
  auto operator co_await() { return EndAwait{*this}; }

  // Called by the tree every frame and every physics step. Returns false once the tween is
  // over and can be dropped.
  bool tree_tick(double dt, bool physics_step, bool tree_paused);

  // One item of a step (a value, method, callback or interval tweener); defined privately.
  struct Tweener;

 private:
  struct EndAwait {
    Tween& tween;
    bool await_ready() const noexcept { return tween.finished_ || tween.killed_; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> h) {
      // The frame's lifetime owns the connection: a destroyed frame is never resumed, and a
      // destroyed tween takes the connection with it.
      tween.ended_.connect_once(h.promise().life(), [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
  };
  using Step = std::vector<std::unique_ptr<Tweener>>;

  Tween& add_tweener(std::unique_ptr<Tweener> tweener);
  Tweener* last() const;
  bool bound_dead() const;
  bool may_advance(bool tree_paused) const;
  void start_step();
  // Runs the current step with `delta`; true when the step is over, leaving its unused time.
  bool run_step(double& delta);
  // Moves past a finished step; false when the tween ended (or must stop).
  bool next_step(double& delta, double& loop_start_delta);
  void finish();

  const Node* bound_;
  bool has_bound_;
  std::weak_ptr<const void> bound_life_;
  std::vector<Step> steps_;
  size_t current_step_ = 0;
  bool parallel_next_ = false;
  bool all_parallel_ = false;
  Trans default_trans_ = Trans::LINEAR;
  Ease default_ease_ = Ease::IN_OUT;
  int loops_ = 1;
  int loops_done_ = 0;
  PauseMode pause_mode_ = PauseMode::BOUND;
  bool physics_ = false;
  double speed_ = 1.0;
  double elapsed_ = 0.0;
  bool running_ = true;
  bool killed_ = false;
  bool finished_ = false;
  bool started_ = false;
  Signal<> ended_;
};

}  // namespace vorlin
