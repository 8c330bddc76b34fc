// The base object of every scene: a named node that owns its children.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input_event.hpp"
#include "engine/core/signal.hpp"

namespace vorlin {

class SceneTree;
class Node3D;
class Tween;
struct TimerAwait;

// How a node behaves while the tree is paused.
enum class ProcessMode {
  INHERIT,      // as the parent does (the root counts as PAUSABLE)
  PAUSABLE,     // stands still while paused
  WHEN_PAUSED,  // runs only while paused
  ALWAYS,       // runs whether paused or not
  DISABLED,     // never runs
};

class Node : public Lifetime {
 public:
  explicit Node(std::string name = "Node");
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- Identity and paths ---
  const std::string& name() const { return name_; }
  // Renames the node; a name taken by a sibling gets a number appended.
  void set_name(std::string name);
  // "/root/main/Hands/Hand1" when inside a tree, otherwise the path from the topmost ancestor.
  std::string get_path() const;
  // A relative path ("A/B", "../C", ".") or an absolute one ("/root/..."); nullptr if not found.
  Node* get_node(std::string_view path) const;
  template <class T>
  T* get_node_as(std::string_view path) const {
    return dynamic_cast<T*>(get_node(path));
  }
  bool has_node(std::string_view path) const { return get_node(path) != nullptr; }

  // --- Hierarchy ---
  Node* parent() const { return parent_; }
  std::span<const std::unique_ptr<Node>> children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  Node* child(size_t i) const { return children_.at(i).get(); }
  int index_in_parent() const;
  Node& add_child(std::unique_ptr<Node> child);
  template <class T, class... A>
  T& add(A&&... args) {
    return static_cast<T&>(add_child(std::make_unique<T>(std::forward<A>(args)...)));
  }
  // Detaches a child and hands it back (it leaves the tree first).
  std::unique_ptr<Node> remove_child(Node& child);
  void move_child(Node& child, size_t to_index);
  // Depth-first search among descendants by name.
  Node* find_child(std::string_view name) const;
  bool is_ancestor_of(const Node& other) const;
  // -1, 0, 1 by pre-order position in the tree (ancestors come first).
  static int compare_tree_order(const Node& a, const Node& b);

  // --- Tree membership ---
  SceneTree* tree() const { return tree_; }
  SceneTree& get_tree() const;  // asserts inside_tree()
  bool is_inside_tree() const { return tree_ != nullptr; }
  bool is_ready() const { return ready_done_; }

  // --- Groups ---
  void add_to_group(const std::string& group);
  void remove_from_group(const std::string& group);
  bool is_in_group(std::string_view group) const;
  const std::vector<std::string>& groups() const { return groups_; }

  // --- Processing ---
  ProcessMode process_mode() const { return process_mode_; }
  void set_process_mode(ProcessMode mode);
  // Whether this node runs now, given the tree's pause state.
  bool can_process() const;
  // Whether it runs in a tree that is (or is not) paused; the frame loop asks this of every
  // node it visits, so it stays inline.
  bool runs_while(bool tree_paused) const {
    switch (effective_mode_) {
      case ProcessMode::ALWAYS:
        return true;
      case ProcessMode::WHEN_PAUSED:
        return tree_paused;
      case ProcessMode::DISABLED:
        return false;
      default:
        return !tree_paused;
    }
  }
  void set_process(bool enabled);
  void set_physics_process(bool enabled);
  void set_process_input(bool enabled);
  bool is_processing() const { return process_enabled_; }
  bool is_physics_processing() const { return physics_enabled_; }

  // Frees the node and its subtree at the end of the current frame.
  void queue_free();
  bool is_queued_for_deletion() const { return queued_for_deletion_; }
  // Runs `fn` at the end of the current frame, unless this node has died by then.
  void call_deferred(std::function<void()> fn);

  // --- Time helpers bound to this node ---
  // A tween that dies with this node.
  std::shared_ptr<Tween> create_tween();
  // `co_await wait(0.5)`: a one-shot timer that follows this node's pause behaviour.
  TimerAwait wait(double seconds);

  // --- Coroutine ownership (used by Task) ---
  void adopt_task(std::coroutine_handle<> frame);
  void release_task(std::coroutine_handle<> frame);
  size_t running_task_count() const { return tasks_.size(); }

  // --- Hooks for subclasses ---
  virtual void enter_tree() {}
  virtual void exit_tree() {}
  // Called once, after the node and all its children entered the tree (children first).
  virtual void ready() {}
  virtual void process(double /*dt*/) {}
  virtual void physics_process(double /*dt*/) {}
  virtual void input(InputEvent& /*event*/) {}
  // Told when the node's world transform may have changed (Node3D uses it).
  virtual void propagate_transform_changed();
  // This node as a Node3D, or null: transform code asks this of every ancestor on hot paths,
  // where a failing dynamic_cast costs more than the work itself.
  virtual Node3D* as_node3d() { return nullptr; }
  virtual const Node3D* as_node3d() const { return nullptr; }

  Signal<> tree_exiting;
  Signal<> renamed;

 protected:
  // For a node that knows its process() or physics_process() has nothing to do for a while
  // (a state chart resting in states without frame handlers): the loop then passes it by
  // without touching it. It stays a processing node as far as is_processing() tells.
  void set_process_resting(bool resting);
  void set_physics_process_resting(bool resting);

 private:
  friend class SceneTree;
  void enter_tree_recursive(SceneTree& tree);
  void ready_recursive();
  void exit_tree_recursive();
  void kill_tasks_recursive();
  void kill_tasks();
  std::string unique_child_name(std::string wanted, const Node* except) const;
  Node* child_by_name(std::string_view name) const;
  // The frame loop asks can_process() of every processing node on every step: the mode each node
  // inherits is resolved when the hierarchy or a mode changes, not walked up each time.
  void refresh_effective_mode();

  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  SceneTree* tree_ = nullptr;
  std::vector<std::string> groups_;
  std::vector<std::coroutine_handle<>> tasks_;
  ProcessMode process_mode_ = ProcessMode::INHERIT;
  ProcessMode effective_mode_ = ProcessMode::PAUSABLE;  // never INHERIT
  bool ready_done_ = false;
  bool process_enabled_ = false;
  bool physics_enabled_ = false;
  bool input_enabled_ = false;
  bool queued_for_deletion_ = false;
  bool process_resting_ = false;
  bool physics_resting_ = false;
  // Where the tree's loop lists hold this node, or -1.
  int process_slot_ = -1;
  int physics_slot_ = -1;
};

}  // namespace vorlin
