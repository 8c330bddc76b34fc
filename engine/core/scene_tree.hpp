// The tree of nodes and its frame loop: physics steps, frame updates, timers, tweens,
// deferred calls, scene switching, pause, groups and application singletons.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/random.hpp"

namespace vorlin {

class Timer;
class Tween;
class PhysicsWorld;
class FrameHooks;
class Camera3D;

// Builds the root node of a scene.
using SceneBuilder = std::function<std::unique_ptr<Node>(SceneTree&)>;

class SceneTree {
 public:
  static constexpr double PHYSICS_DT = 1.0 / 60.0;
  // At most this many physics steps run in one frame, so a stall cannot snowball.
  static constexpr int MAX_PHYSICS_STEPS_PER_FRAME = 8;

  SceneTree();
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  Node& root() { return *root_; }
  const Node& root() const { return *root_; }
  Node* get_node(std::string_view absolute_path) const { return root_->get_node(absolute_path); }

  // --- Application singletons: nodes directly under /root, created before the first scene ---
  template <class T>
  T& add_singleton(std::unique_ptr<T> node) {
    T& ref = *node;
    singletons_[std::type_index(typeid(T))] = &ref;
    root_->add_child(std::move(node));
    root_->move_child(ref, singletons_.size() - 1);
    return ref;
  }
  // The singleton of type T, or null: for a service the caller can do without (a tree built for
  // a test or a tool may lack it), which it then passes over quietly.
  template <class T>
  T* find_singleton() const {
    auto it = singletons_.find(std::type_index(typeid(T)));
    return it == singletons_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // The singleton of type T, which the application always installs. Without it this logs an
  // error naming the type, in every build, and gives null: the caller tests it and gives up.
  template <class T>
  [[nodiscard]] T* expect_singleton() const {
    T* s = find_singleton<T>();
    if (!s) report_missing_singleton(typeid(T));
    return s;
  }

  // --- Scenes ---
  void register_scene(const std::string& path, SceneBuilder builder);
  bool has_scene(const std::string& path) const { return scenes_.contains(path); }
  // Replaces the current scene at the end of this frame. False if the path is unknown.
  bool change_scene(const std::string& path);
  // Replaces the current scene with an already-built root node at the end of this frame.
  void change_scene_to(std::unique_ptr<Node> scene);
  Node* current_scene() const { return current_scene_; }
  const std::string& current_scene_path() const { return current_scene_path_; }

  // --- Pause ---
  bool is_paused() const { return paused_; }
  void set_paused(bool paused) { paused_ = paused; }

  // --- The loop ---
  // One frame of `dt` seconds: input, physics steps from the accumulator, frame updates,
  // timers, tweens, deferred calls, deletions and scene changes, then drawing hooks.
  void step(double dt);
  // Manual clock: runs frames of `frame_dt` until `seconds` of game time have passed.
  void advance(double seconds, double frame_dt = PHYSICS_DT);
  // Runs exactly n frames of `frame_dt`.
  void advance_frames(int n, double frame_dt = PHYSICS_DT);
  // Game time since the tree was made, and frames and physics steps run.
  double time() const { return time_; }
  uint64_t frame_count() const { return frames_; }
  uint64_t physics_frame_count() const { return physics_frames_; }
  // Wall-clock seconds since an arbitrary start (for "Elapsed" clocks and stamps).
  static double system_time();
  // Asks the loop owner to stop (the window's run loop checks it).
  void quit(int code = 0) {
    quit_requested_ = true;
    exit_code_ = code;
  }
  bool quit_requested() const { return quit_requested_; }
  int exit_code() const { return exit_code_; }

  // --- Rest: what the last step found running, so a window can sleep while nothing does ---
  // Whether the next frame should follow at once: the step delivered input, ran deferred calls,
  // freed nodes or switched scenes, advanced a tween, or ran the physics of some node. Frame
  // updates alone do not count (a node that polls every frame changes nothing by itself); what
  // they change on screen the window finds out by itself.
  bool last_step_busy() const { return last_step_busy_; }
  // Seconds from the end of the last step until the earliest timer that counted down in it ends;
  // none when no timer is counting.
  std::optional<double> seconds_to_next_timer() const { return next_timer_; }
  // Asks that a frame follow within `seconds` (for work the tree cannot see, such as a
  // caret's blink); the request holds for the next step only.
  void wake_within(double seconds);
  std::optional<double> requested_wake() const { return requested_wake_; }

  // --- Input ---
  // Queues an event; it is delivered at the start of the next frame.
  void push_input(InputEvent event);
  // Delivers an event now: input() on input-enabled nodes, deepest and last first, then the
  // input handlers registered by subsystems (the physics picking of areas, UI).
  void dispatch_input(InputEvent& event);
  using InputHandler = std::function<void(InputEvent&)>;
  void add_input_handler(InputHandler handler) { input_handlers_.push_back(std::move(handler)); }

  // --- Groups ---
  std::vector<Node*> get_nodes_in_group(std::string_view group) const;
  Node* get_first_node_in_group(std::string_view group) const;

  // --- Deferred calls ("at the end of the current frame") ---
  void call_deferred(std::function<void()> fn);
  void call_deferred(const Lifetime& owner, std::function<void()> fn);

  // --- Timers and tweens ---
  // A one-shot timer; with process_always it runs while paused, with physics it counts physics
  // steps instead of frames.
  std::shared_ptr<Timer> create_timer(double seconds, bool process_always = true,
                                      bool physics = false);
  // Lets the tree advance a timer made elsewhere.
  void adopt_timer(std::shared_ptr<Timer> timer);
  // Runs `fn` after `seconds`, unless `owner` has died.
  void call_after(double seconds, const Lifetime& owner, std::function<void()> fn,
                  bool process_always = false);
  // A tween not bound to any node.
  std::shared_ptr<Tween> create_tween();
  std::shared_ptr<Tween> create_tween_for(Node& bound);

  // --- Viewport and camera (the headless tree keeps a nominal size) ---
  Vec2 viewport_size() const { return viewport_size_; }
  void set_viewport_size(Vec2 size);
  Camera3D* current_camera() const { return current_camera_; }
  void set_current_camera(Camera3D* camera) { current_camera_ = camera; }
  Signal<> viewport_resized;

  // --- Per-tree services ---
  RandomNumberGenerator& rng() { return rng_; }
  // The physics world, made on first use.
  PhysicsWorld& physics();
  PhysicsWorld* physics_if_any() const { return physics_.get(); }
  // The tree's own instance of an engine subsystem's state (the UI's keyboard focus), made on
  // first use and kept as long as the tree.
  template <class T>
  T& service() {
    std::shared_ptr<void>& slot = services_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  // Hooks run by step() (window polling, drawing); installed by the visible engine.
  void set_frame_hooks(FrameHooks* hooks) { hooks_ = hooks; }
  FrameHooks* frame_hooks() const { return hooks_; }

  Signal<> process_frame;  // after the frame's process() calls
  Signal<> physics_frame;  // after each physics step's physics_process() calls
  Signal<> frame_end;      // after deferred calls and deletions
  Signal<> scene_changed;

  // --- Used by Node ---
  void node_entered(Node& node);
  void node_exiting(Node& node);
  void group_added(Node& node, const std::string& group);
  void group_removed(Node& node, const std::string& group);
  void processing_changed() { lists_dirty_ = true; }
  void resting_changed(Node& node);
  // False (with a log line) for a node that cannot be freed: the root.
  bool queue_delete(Node& node);

 private:
  // A node waiting to be freed, watched: it may be destroyed some other way before the flush.
  struct QueuedDeletion {
    Node* node;
    std::weak_ptr<const void> life;
  };
  struct Deferred {
    std::weak_ptr<const void> owner;
    bool owned;
    std::function<void()> fn;
  };

  void physics_step();
  void process_step(double dt);
  void tick_timers(double dt, bool physics);
  void tick_tweens(double dt, bool physics);
  void flush_deferred();
  void flush_deletions();
  void apply_scene_change();
  void rebuild_lists();
  void forget_in_lists(Node& node);
  static void report_missing_singleton(const std::type_info& type);

  std::unique_ptr<Node> root_;
  Node* current_scene_ = nullptr;
  std::string current_scene_path_;
  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::unique_ptr<Node> pending_scene_;
  bool scene_change_pending_ = false;
  std::string pending_scene_path_;
  std::unordered_map<std::type_index, Node*> singletons_;

  std::map<std::string, std::vector<Node*>, std::less<>> groups_;
  std::vector<Node*> process_list_, physics_list_, input_list_;
  // One bit per list slot, set while its node is awake: the loops jump from awake node to
  // awake node, 64 slots a word, without loading the resting ones.
  std::vector<uint64_t> process_awake_, physics_awake_;
  bool lists_dirty_ = true;
  int iterating_ = 0;

  std::vector<InputEvent> pending_input_;
  std::vector<InputHandler> input_handlers_;
  std::vector<Deferred> deferred_;
  std::vector<QueuedDeletion> delete_queue_;
  std::vector<std::shared_ptr<Timer>> timers_;
  std::vector<std::shared_ptr<Tween>> tweens_;

  RandomNumberGenerator rng_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  FrameHooks* hooks_ = nullptr;
  Vec2 viewport_size_{1152.0, 648.0};
  Camera3D* current_camera_ = nullptr;

  bool paused_ = false;
  double accumulator_ = 0.0;
  double time_ = 0.0;
  uint64_t frames_ = 0;
  uint64_t physics_frames_ = 0;
  bool quit_requested_ = false;
  int exit_code_ = 0;

  bool last_step_busy_ = true;
  bool step_busy_ = false;
  // Physics nodes that ran in the latest physics step (kept across frames that take none).
  size_t physics_nodes_run_ = 0;
  std::optional<double> next_timer_;
  std::optional<double> requested_wake_;
  std::optional<double> pending_wake_;
};

// What the visible engine plugs into the loop. The headless tree has none.
class FrameHooks {
 public:
  virtual ~FrameHooks() = default;
  // Called at the start of step(): poll the window and network, push input events.
  virtual void poll(SceneTree& tree) = 0;
  // Called at the end of step(): draw the frame.
  virtual void draw(SceneTree& tree) = 0;
};

}  // namespace vorlin
