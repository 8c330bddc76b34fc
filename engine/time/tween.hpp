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

namespace vorlin {

class Node;

enum class Trans { LINEAR, EXPO, BOUNCE, SINE, QUAD, CUBIC, BACK };
enum class Ease { IN, OUT, IN_OUT, OUT_IN };

// Eased progress for t in [0, 1].
double ease_value(Trans trans, Ease ease, double t);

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

  // --- Building steps. Each call appends a tweener to a new step, unless parallel. ---
  // Interpolates from `from` (or, if unset, from getter() read when the step starts) to `to`.
  Tween& tween_float(std::function<void(double)> setter, std::function<double()> getter,
                     double to, double duration);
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
  Tween& tween_method(std::function<void(double)> setter, double from, double to,
                      double duration);
  Tween& tween_method_vec3(std::function<void(Vec3)> setter, Vec3 from, Vec3 to, double duration);
  Tween& tween_callback(std::function<void()> fn);
  Tween& tween_interval(double seconds);

  // Transition and ease of the last added tweener (and the default for later ones).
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
  // 0 loops forever; default 1.
  Tween& set_loops(int loops);
  Tween& set_pause_mode(PauseMode mode);
  Tween& set_process_physics(bool physics);
  Tween& set_speed_scale(double speed);

  bool is_running() const;
  bool is_valid() const;
  void kill();
  void pause();
  void play();
  // Total time elapsed while running.
  double elapsed() const { return elapsed_; }

  Signal<> finished;
  Signal<int> loop_finished;

  // `co_await *tween` waits for `finished` (returns at once if the tween has already ended).
  auto operator co_await() { return FinishedAwait{*this}; }

  // Called by the tree. Returns false once the tween is over and can be dropped.
  bool tree_tick(double dt, bool physics_step, bool tree_paused);

private:
  struct FinishedAwait {
    Tween& tween;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) {}
    void await_resume() {}
  };
  struct Tweener;
  struct Step {};

  Tween& add_tweener(std::unique_ptr<Tweener> tweener);
  Tweener& last();

  const Node* bound_;
  bool has_bound_;
  std::weak_ptr<const void> bound_life_;
  std::vector<std::unique_ptr<Step>> steps_;
  size_t current_step_ = 0;
  double step_time_ = 0.0;
  bool step_started_ = false;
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

public:
  ~Tween();
};

}  // namespace vorlin
