/*
 * Drives a tree of nodes frame by frame. A step delivers queued input, runs fixed-length physics
 * steps from an accumulator, then one variable-length process pass, and last the deferred calls,
 * deletions and scene change that were put off while nodes were running. The passes walk flat
 * lists taken from the hierarchy in pre-order; these are rebuilt only when marked dirty and never
 * during a pass. Along the way the step records whether anything is still moving and when the next
 * timer is due.
 */
#include "engine/core/scene_tree.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "engine/io/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/tween.hpp"

namespace vorlin {

SceneTree::SceneTree() : root_(std::make_unique<Node>("root")) {
  root_->enter_tree_recursive(*this);
  root_->ready_recursive();
}

SceneTree::~SceneTree() {
  // Coroutines first (they may reference any node), then the nodes, then the services.
  root_->kill_tasks_recursive();
  // The nodes leave while timers, tweens, physics and services still exist, so code run on exit
  // can still reach them.
  root_->exit_tree_recursive();
  root_.reset();
  tweens_.clear();
  timers_.clear();
  physics_.reset();
  services_.clear();
}

namespace {

// "vorlin::MoveManager" rather than the mangled "N6vorlin11MoveManagerE".
std::string readable_type_name(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, so it must be released with free. If it fails,
  // the mangled name is returned instead.
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

void SceneTree::report_missing_singleton(const std::type_info& type) {
  log_error("missing application singleton ", readable_type_name(type));
}

// ---------------------------------------------------------------- scenes

void SceneTree::register_scene(const std::string& path, SceneBuilder builder) {
  scenes_[path] = std::move(builder);
}

// Only records the request; the swap happens in apply_scene_change() near the end of a step, so
// the calling scene is not destroyed under its own code. A later request replaces an earlier one,
// including a ready-made scene still waiting.
bool SceneTree::change_scene(const std::string& path) {
  if (!scenes_.contains(path)) {
    log_error("change_scene: unknown scene \"", path, "\"");
    return false;
  }
  scene_change_pending_ = true;
  pending_scene_.reset();
  pending_scene_path_ = path;
  return true;
}

void SceneTree::change_scene_to(std::unique_ptr<Node> scene) {
  scene_change_pending_ = true;
  pending_scene_ = std::move(scene);
  pending_scene_path_.clear();
}

void SceneTree::apply_scene_change() {
  if (!scene_change_pending_) return;
  scene_change_pending_ = false;
  if (current_scene_) {
    Node* old = current_scene_;
    // Cleared before the teardown, so code that runs while the old scene goes does not find it as
    // the current one.
    current_scene_ = nullptr;
    old->kill_tasks_recursive();
    root_->remove_child(*old).reset();
  }
  // A scene handed over as a node wins; otherwise the builder registered for the path makes one.
  // If neither yields a node, the tree is left without a current scene, and scene_changed is
  // emitted all the same.
  std::unique_ptr<Node> scene = std::move(pending_scene_);
  if (!scene) {
    auto it = scenes_.find(pending_scene_path_);
    if (it != scenes_.end()) scene = it->second(*this);
  }
  current_scene_path_ = pending_scene_path_;
  if (scene) current_scene_ = &root_->add_child(std::move(scene));
  scene_changed.emit();
}

// ---------------------------------------------------------------- loop

namespace {

void set_bit(std::vector<uint64_t>& bits, size_t slot, bool on) {
  // Slot 70, for example, is bit 6 of word 1: 70 >> 6 is 1 and 70 & 63 is 6.
  const uint64_t bit = uint64_t{1} << (slot & 63);
  if (on)
    bits[slot >> 6] |= bit;
  else
    bits[slot >> 6] &= ~bit;
}

void push_bit(std::vector<uint64_t>& bits, size_t slot, bool on) {
  // Slots must be pushed in rising order from 0, as one added word is then enough: slot 64 finds
  // one word and appends the second.
  if ((slot >> 6) >= bits.size()) bits.push_back(0);
  set_bit(bits, slot, on);
}

// Calls visit(slot) for every slot below `count` whose bit is set, in order. The bits are read
// afresh after every visit: a node woken further on in this pass is still visited, one put to
// rest further on is not.
template <class Visit>
void for_each_awake(const std::vector<uint64_t>& bits, size_t count, Visit&& visit) {
  size_t slot = 0;
  while (slot < count) {
    // The shift drops slots already passed. With bits 3 and 70 set, the walk visits 3, goes on at
    // 4, finds the rest of the word empty, jumps to 64 and finds 70 from there.
    const uint64_t word = bits[slot >> 6] >> (slot & 63);
    if (word == 0) {
      slot = ((slot >> 6) + 1) << 6;
      continue;
    }
    slot += static_cast<size_t>(std::countr_zero(word));
    if (slot >= count) break;
    visit(slot);
    ++slot;
  }
}

}  // namespace

double SceneTree::system_time() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The order matters: input is seen before physics, physics before process(), and structural
// changes come after all of them. The deferred queue is flushed twice, so that calls made by
// deletions or by the scene change still run in this frame.
void SceneTree::step(double dt) {
  if (hooks_) hooks_->poll(*this);
  // Taken out of the queue first, so input pushed by a handler waits for the next step.
  auto events = std::move(pending_input_);
  pending_input_.clear();
  step_busy_ =
      !events.empty() || scene_change_pending_ || !deferred_.empty() || !delete_queue_.empty();
  next_timer_.reset();
  requested_wake_ = pending_wake_;
  pending_wake_.reset();
  for (auto& e : events) dispatch_input(e);

  accumulator_ += dt;
  int steps = 0;
  // The small tolerance keeps rounding from delaying a step when the accumulated time falls just
  // short of PHYSICS_DT.
  while (accumulator_ + 1e-9 >= PHYSICS_DT && steps < MAX_PHYSICS_STEPS_PER_FRAME) {
    accumulator_ -= PHYSICS_DT;
    physics_step();
    ++steps;
  }
  // After a long stall at most one step's worth of time is carried over. The rest is dropped, so
  // that slow frames do not pile up ever more physics work.
  if (steps == MAX_PHYSICS_STEPS_PER_FRAME) accumulator_ = std::min(accumulator_, PHYSICS_DT);

  time_ += dt;
  process_step(dt);
  // Checked again because the passes may have queued new work. physics_nodes_run_ keeps the count
  // of the latest physics step, so a frame too short to contain one still counts as busy while
  // physics nodes are running.
  step_busy_ = step_busy_ || !deferred_.empty() || !delete_queue_.empty() ||
               scene_change_pending_ || physics_nodes_run_ > 0;
  flush_deferred();
  flush_deletions();
  apply_scene_change();
  flush_deferred();
  frame_end.emit();
  ++frames_;
  last_step_busy_ = step_busy_;
  if (hooks_) hooks_->draw(*this);
}

void SceneTree::wake_within(double seconds) {
  const double s = std::max(seconds, 0.0);
  // The earliest request wins: asking for 2.0 and then 0.5 keeps 0.5. Negative times count as 0.
  pending_wake_ = pending_wake_ ? std::min(*pending_wake_, s) : s;
}

void SceneTree::advance(double seconds, double frame_dt) {
  // Rounds to the nearest whole frame: 1.0 second in frames of 0.3 gives 3.83 after adding 0.5, so
  // 3 frames run.
  const int n = static_cast<int>(seconds / frame_dt + 0.5);
  advance_frames(std::max(n, 0), frame_dt);
}

void SceneTree::advance_frames(int n, double frame_dt) {
  for (int i = 0; i < n; ++i) step(frame_dt);
}

void SceneTree::physics_step() {
  rebuild_lists();
  // While this is above zero the lists are not rebuilt, and a node that leaves the tree is nulled
  // in them, so the slots stay valid through the pass.
  ++iterating_;
  physics_nodes_run_ = 0;
  for_each_awake(physics_awake_, physics_list_.size(), [this](size_t i) {
    Node* n = physics_list_[i];
    // The list may be older than the node's state: a null entry has left the tree, and processing
    // may have been switched off since the rebuild.
    if (n && n->physics_enabled_ && n->tree_ && n->runs_while(paused_)) {
      n->physics_process(PHYSICS_DT);
      ++physics_nodes_run_;
    }
  });
  --iterating_;
  // Overlaps are looked for after the nodes have run, so they reflect this step's movement. The
  // physics world exists only once physics() has been called.
  if (physics_) physics_->detect_area_overlaps();
  tick_timers(PHYSICS_DT, true);
  tick_tweens(PHYSICS_DT, true);
  ++physics_frames_;
  physics_frame.emit();
}

void SceneTree::process_step(double dt) {
  rebuild_lists();
  ++iterating_;
  for_each_awake(process_awake_, process_list_.size(), [this, dt](size_t i) {
    Node* n = process_list_[i];
    if (n && n->process_enabled_ && n->tree_ && n->runs_while(paused_)) n->process(dt);
  });
  --iterating_;
  tick_timers(dt, false);
  tick_tweens(dt, false);
  process_frame.emit();
}

void SceneTree::tick_timers(double dt, bool physics) {
  // Timers may create timers while they fire; iterate over a snapshot of the count.
  const size_t count = timers_.size();
  for (size_t i = 0; i < count; ++i) {
    // Only this loop drops entries, so the slot keeps the timer alive while it fires (a fired
    // timer may add timers, moving the slots but not the timers).
    Timer* timer = timers_[i].get();
    // Each timer follows one clock, either the fixed physics step or the frame, and is passed over
    // by the other.
    if (timer->is_physics() != physics) continue;
    const double before = timer->time_left();
    if (!timer->tick(dt, paused_)) {
      // The slot is emptied but not erased here, which keeps the indices right until the loop is
      // done.
      timers_[i].reset();
      step_busy_ = true;  // it fired: whatever it started shows in the next frames
    } else if (timer->time_left() < before) {
      // Counting down (a paused timer stands still and wakes nobody).
      next_timer_ = next_timer_ ? std::min(*next_timer_, timer->time_left()) : timer->time_left();
    }
  }
  std::erase_if(timers_, [](const auto& t) { return !t || t->is_stopped(); });
}

void SceneTree::tick_tweens(double dt, bool physics) {
  const size_t count = tweens_.size();
  // The count is fixed beforehand, so a tween created during this loop gets its first tick in a
  // later pass. Unlike the timers, tweens of both clocks are called and told which one is ticking.
  for (size_t i = 0; i < count; ++i) {
    Tween* tween = tweens_[i].get();  // kept alive by its slot, as the timers are
    const double before = tween->elapsed();
    const bool alive = tween->tree_tick(dt, physics, paused_);
    // A tween that moved on (or ended) keeps the frames coming; one standing still does not.
    if (!alive || tween->elapsed() != before) step_busy_ = true;
    if (!alive) tweens_[i].reset();
  }
  std::erase_if(tweens_, [](const auto& t) { return !t; });
}

void SceneTree::flush_deferred() {
  // Calls deferred during the flush run in the same flush.
  for (size_t i = 0; i < deferred_.size(); ++i) {
    // Moved out before the call, because the function may defer more and make the vector
    // reallocate.
    Deferred d = std::move(deferred_[i]);
    // The flag tells a call without an owner from one whose owner has died; only the latter is
    // skipped.
    if (d.owned && d.owner.expired()) continue;
    d.fn();
  }
  deferred_.clear();
}

void SceneTree::flush_deletions() {
  // Exit handlers may queue further nodes, which land in the emptied queue and are freed in
  // another round of this loop.
  while (!delete_queue_.empty()) {
    auto queue = std::move(delete_queue_);
    delete_queue_.clear();
    // Free outermost nodes only: drop nodes that have a queued ancestor. A node destroyed since
    // it was queued (with its parent, or on its own) is passed by.
    std::erase_if(queue, [](const QueuedDeletion& q) {
      // Must come first, since the walk below reads the node. If A and its child B are both
      // queued, only A is kept and B goes with it.
      if (q.life.expired()) return true;
      for (const Node* p = q.node->parent_; p; p = p->parent_)
        if (p->queued_for_deletion_) return true;
      return false;
    });
    for (const QueuedDeletion& q : queue) {
      // Freeing one node runs exit handlers that may free another of the list.
      if (q.life.expired()) continue;
      Node* n = q.node;
      if (n == current_scene_) current_scene_ = nullptr;
      n->kill_tasks_recursive();
      // remove_child() hands over ownership, and the reset destroys the whole subtree at once.
      if (n->parent_) n->parent_->remove_child(*n).reset();
    }
  }
}

bool SceneTree::queue_delete(Node& node) {
  if (&node == root_.get()) {
    log_error("queue_free: the root node lives as long as its tree; not freed");
    return false;
  }
  // The watch lets flush_deletions() notice that the node has died in the meantime without
  // touching its pointer.
  delete_queue_.push_back({&node, node.watch()});
  return true;
}

// ---------------------------------------------------------------- input

void SceneTree::push_input(InputEvent event) {
  pending_input_.push_back(std::move(event));
}

void SceneTree::dispatch_input(InputEvent& event) {
  rebuild_lists();
  ++iterating_;
  // Deepest, last-added nodes see input first.
  for (size_t i = input_list_.size(); i-- > 0 && !event.is_handled();) {
    Node* n = input_list_[i];
    if (n && n->input_enabled_ && n->can_process()) n->input(event);
  }
  --iterating_;
  for (size_t i = 0; i < input_handlers_.size() && !event.is_handled(); ++i)
    input_handlers_[i](event);
}

// ---------------------------------------------------------------- groups and lists

void SceneTree::node_entered(Node&) {
  // Only marks the lists, so adding many nodes costs a single walk at the next rebuild.
  lists_dirty_ = true;
}

void SceneTree::node_exiting(Node& node) {
  lists_dirty_ = true;
  // A singleton that leaves the tree is not found any more, rather than found dangling.
  if (node.parent_ == root_.get())
    std::erase_if(singletons_, [&](const auto& entry) { return entry.second == &node; });
  node.process_slot_ = node.physics_slot_ = -1;
  // Outside a pass the old entries can stay, because the dirty lists are rebuilt before they are
  // walked again.
  if (iterating_ > 0) forget_in_lists(node);
}

void SceneTree::resting_changed(Node& node) {
  // A slot can be out of date, so the list must really hold this node there before its bit is
  // changed. A node not listed needs nothing: the rebuild reads its resting flag.
  const auto holds = [&](const std::vector<Node*>& list, int slot) {
    return slot >= 0 && static_cast<size_t>(slot) < list.size() && list[slot] == &node;
  };
  if (holds(process_list_, node.process_slot_))
    set_bit(process_awake_, static_cast<size_t>(node.process_slot_), !node.process_resting_);
  if (holds(physics_list_, node.physics_slot_))
    set_bit(physics_awake_, static_cast<size_t>(node.physics_slot_), !node.physics_resting_);
}

void SceneTree::forget_in_lists(Node& node) {
  for (auto* list : {&process_list_, &physics_list_, &input_list_})
    for (auto& n : *list)
      if (n == &node) n = nullptr;
}

void SceneTree::group_added(Node& node, const std::string& group) {
  auto& members = groups_[group];
  if (std::find(members.begin(), members.end(), &node) == members.end()) members.push_back(&node);
}

// The group entry stays when its last member goes, which is why get_first_node_in_group() also
// checks for an empty list.
void SceneTree::group_removed(Node& node, const std::string& group) {
  auto it = groups_.find(group);
  if (it != groups_.end()) std::erase(it->second, &node);
}

std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) const {
  auto it = groups_.find(group);
  if (it == groups_.end()) return {};
  // Members are kept in the order they joined, so a copy is sorted into tree order. The caller may
  // change the group while walking the result.
  std::vector<Node*> members = it->second;
  std::stable_sort(members.begin(), members.end(),
                   [](Node* a, Node* b) { return Node::compare_tree_order(*a, *b) < 0; });
  return members;
}

Node* SceneTree::get_first_node_in_group(std::string_view group) const {
  auto it = groups_.find(group);
  if (it == groups_.end() || it->second.empty()) return nullptr;
  // One pass for the minimum in tree order, without the copy and sort of get_nodes_in_group().
  Node* first = it->second.front();
  for (Node* n : it->second)
    if (Node::compare_tree_order(*n, *first) < 0) first = n;
  return first;
}

void SceneTree::rebuild_lists() {
  // During a pass the dirty flag stays set, so nodes added meanwhile are listed from the first
  // rebuild after it.
  if (!lists_dirty_ || iterating_ > 0) return;
  lists_dirty_ = false;
  process_list_.clear();
  physics_list_.clear();
  input_list_.clear();
  process_awake_.clear();
  physics_awake_.clear();
  auto visit = [&](auto& self, Node& n) -> void {
    n.process_slot_ = n.physics_slot_ = -1;
    if (n.process_enabled_) {
      n.process_slot_ = static_cast<int>(process_list_.size());
      process_list_.push_back(&n);
      // A resting node still gets a slot, only with its bit clear, so waking it means setting one
      // bit rather than rebuilding.
      push_bit(process_awake_, static_cast<size_t>(n.process_slot_), !n.process_resting_);
    }
    if (n.physics_enabled_) {
      n.physics_slot_ = static_cast<int>(physics_list_.size());
      physics_list_.push_back(&n);
      push_bit(physics_awake_, static_cast<size_t>(n.physics_slot_), !n.physics_resting_);
    }
    if (n.input_enabled_) input_list_.push_back(&n);
    for (const auto& c : n.children_) self(self, *c);
  };
  visit(visit, *root_);
}

// ---------------------------------------------------------------- deferred, timers, tweens

void SceneTree::call_deferred(std::function<void()> fn) {
  deferred_.push_back({{}, false, std::move(fn)});
}

void SceneTree::call_deferred(const Lifetime& owner, std::function<void()> fn) {
  deferred_.push_back({owner.watch(), true, std::move(fn)});
}

std::shared_ptr<Timer> SceneTree::create_timer(double seconds, bool process_always, bool physics) {
  auto timer = std::make_shared<Timer>(seconds, process_always, physics);
  // The tree shares ownership, so the timer keeps running even if the caller drops the returned
  // pointer.
  timers_.push_back(timer);
  return timer;
}

void SceneTree::adopt_timer(std::shared_ptr<Timer> timer) {
  timers_.push_back(std::move(timer));
}

void SceneTree::call_after(double seconds, const Lifetime& owner, std::function<void()> fn,
                           bool process_always) {
  auto timer = create_timer(seconds, process_always);
  timer->timeout.connect_once(owner, std::move(fn));
}

std::shared_ptr<Tween> SceneTree::create_tween() {
  auto tween = std::make_shared<Tween>(nullptr);
  tweens_.push_back(tween);
  return tween;
}

std::shared_ptr<Tween> SceneTree::create_tween_for(Node& bound) {
  auto tween = std::make_shared<Tween>(&bound);
  tweens_.push_back(tween);
  return tween;
}

// ---------------------------------------------------------------- services

void SceneTree::set_viewport_size(Vec2 size) {
  if (size == viewport_size_) return;
  // Stored before the signal, so listeners already read the new size; setting the same size again
  // emits nothing.
  viewport_size_ = size;
  viewport_resized.emit();
}

PhysicsWorld& SceneTree::physics() {
  if (!physics_) physics_ = std::make_unique<PhysicsWorld>(*this);
  return *physics_;
}

}  // namespace vorlin
