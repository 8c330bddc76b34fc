/*
 * Keeps the tree of nodes: each parent owns its children, and each child points back to its
 * parent. Attaching to a live tree first enters the whole new branch, parents before children, and
 * then makes it ready, children before parents; removal takes the branch out in the opposite order
 * of entry and hands it back to the caller. Nodes also keep their groups, effective process mode
 * and running coroutines, and tell the scene tree about changes it has to follow.
 */
#include "engine/core/node.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/tween.hpp"

namespace vorlin {

Node::Node(std::string name) : name_(std::move(name)) {
  if (name_.empty()) name_ = "Node";
}

Node::~Node() {
  // Children go first, while this node is still whole.
  kill_tasks();
  end();
  children_.clear();
}

void Node::set_name(std::string name) {
  if (name.empty() || name == name_) return;
  // Path separators would break object paths.
  std::replace(name.begin(), name.end(), '/', '_');
  // The node itself is left out of the search, so its own present name does not count as taken.
  if (parent_) name = parent_->unique_child_name(std::move(name), this);
  name_ = std::move(name);
  renamed.emit();
}

// Appends the first free number from 2 upwards: with "Card" and "Card2" taken, a wanted "Card"
// becomes "Card3".
std::string Node::unique_child_name(std::string wanted, const Node* except) const {
  auto taken = [&](const std::string& n) {
    for (const auto& c : children_)
      if (c.get() != except && c->name_ == n) return true;
    return false;
  };
  if (!taken(wanted)) return wanted;
  for (int i = 2;; ++i) {
    std::string candidate = wanted + std::to_string(i);
    if (!taken(candidate)) return candidate;
  }
}

// For "Deck" under the topmost node "Main" the length is 5 + 5 = 10. "Deck" goes in at 6 and
// "Main" at 1, and the slashes left at 5 and 0 complete "/Main/Deck".
std::string Node::get_path() const {
  // Every move record carries paths: the text is sized first and filled from its end, in one
  // allocation.
  size_t length = 0;
  for (const Node* n = this; n; n = n->parent_) length += n->name_.size() + 1;
  std::string path(length, '/');
  size_t end = length;
  for (const Node* n = this; n; n = n->parent_) {
    end -= n->name_.size();
    path.replace(end, n->name_.size(), n->name_);
    --end;  // the separator before the name is already there
  }
  return path;
}

Node* Node::child_by_name(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Follows a path from this node, or from the topmost node when it starts with a slash. An empty
// path gives the node itself; a missing name, or ".." above the top, gives null.
Node* Node::get_node(std::string_view path) const {
  const Node* at = this;
  if (!path.empty() && path.front() == '/') {
    while (at->parent_) at = at->parent_;
    path.remove_prefix(1);
    // The first component names the topmost node itself.
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    if (first != at->name_) return nullptr;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Skipping empty parts lets doubled and trailing slashes pass: "A//B/" leads to the same node
    // as "A/B".
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at->parent_;
    } else {
      at = at->child_by_name(part);
    }
    if (!at) return nullptr;
  }
  return const_cast<Node*>(at);
}

int Node::index_in_parent() const {
  if (!parent_) return -1;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Takes ownership of a child that has no parent yet. The child may be renamed to stay unique among
// its siblings, without a `renamed` signal, so callers should use the returned reference and not
// count on the old name.
Node& Node::add_child(std::unique_ptr<Node> child) {
  assert(child && !child->parent_);
  Node& ref = *child;
  ref.name_ = unique_child_name(ref.name_, nullptr);
  ref.parent_ = this;
  children_.push_back(std::move(child));
  // Mode and transform are brought up to date before entering, so that enter_tree() and ready()
  // already see what comes from the new parent.
  ref.refresh_effective_mode();
  ref.propagate_transform_changed();
  if (tree_) {
    ref.enter_tree_recursive(*tree_);
    // Runs only after the whole branch has entered, so a ready() can count on the nodes below it
    // being inside the tree.
    ref.ready_recursive();
  }
  return ref;
}

// Hands ownership to the caller; ignoring the result destroys the child. The child must belong to
// this node.
std::unique_ptr<Node> Node::remove_child(Node& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == &child; });
  assert(it != children_.end());
  // Done while the parent link still stands, so exit code can still use the node's full path.
  if (child.tree_) child.exit_tree_recursive();
  std::unique_ptr<Node> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  // Without a parent, an inheriting child falls back to PAUSABLE.
  owned->refresh_effective_mode();
  owned->propagate_transform_changed();
  return owned;
}

// The target index counts after the child has been taken out: moving A to 1 in A, B, C gives B, A,
// C. Larger indices mean the last place.
void Node::move_child(Node& child, size_t to_index) {
  const int from = child.index_in_parent();
  assert(child.parent_ == this && from >= 0);
  to_index = std::min(to_index, children_.size() - 1);
  auto owned = std::move(children_[from]);
  children_.erase(children_.begin() + from);
  children_.insert(children_.begin() + static_cast<long>(to_index), std::move(owned));
  // Sibling order is part of tree order, so the tree has to be told.
  if (tree_) tree_->processing_changed();
}

// Searches depth first, so a match deep under the first child wins over a direct child further on.
Node* Node::find_child(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* found = c->find_child(name)) return found;
  }
  return nullptr;
}

bool Node::is_ancestor_of(const Node& other) const {
  for (const Node* n = other.parent_; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

// Orders nodes as a walk that visits parents before children and siblings by index. Both nodes
// must share a topmost node, because the index of a node without a parent is -1 and cannot order
// two separate trees.
int Node::compare_tree_order(const Node& a, const Node& b) {
  if (&a == &b) return 0;
  // Walk both chains to the root, then compare at the first divergence.
  std::vector<const Node*> pa, pb;
  for (const Node* n = &a; n; n = n->parent_) pa.push_back(n);
  for (const Node* n = &b; n; n = n->parent_) pb.push_back(n);
  auto ia = pa.rbegin(), ib = pb.rbegin();
  while (ia != pa.rend() && ib != pb.rend() && *ia == *ib) ++ia, ++ib;
  if (ia == pa.rend()) return -1;  // a is an ancestor of b
  if (ib == pb.rend()) return 1;
  // The chains part just below a common parent, so these two are siblings.
  return (*ia)->index_in_parent() < (*ib)->index_in_parent() ? -1 : 1;
}

SceneTree& Node::get_tree() const {
  assert(tree_ && "node is not inside a tree");
  return *tree_;
}

void Node::add_to_group(const std::string& group) {
  if (is_in_group(group)) return;
  groups_.push_back(group);
  // Outside a tree the group is only noted; enter_tree_recursive() reports it later.
  if (tree_) tree_->group_added(*this, group);
}

void Node::remove_from_group(const std::string& group) {
  auto it = std::find(groups_.begin(), groups_.end(), group);
  if (it == groups_.end()) return;
  groups_.erase(it);
  if (tree_) tree_->group_removed(*this, group);
}

bool Node::is_in_group(std::string_view group) const {
  return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

void Node::set_process_mode(ProcessMode mode) {
  if (mode == process_mode_) return;
  process_mode_ = mode;
  refresh_effective_mode();
}

// Stores the resolved mode so that it need not be looked up through the parents each time. A node
// is settled before its children, which read its result.
void Node::refresh_effective_mode() {
  if (process_mode_ != ProcessMode::INHERIT) {
    effective_mode_ = process_mode_;
  } else {
    effective_mode_ = parent_ ? parent_->effective_mode_ : ProcessMode::PAUSABLE;
  }
  for (const auto& c : children_) c->refresh_effective_mode();
}

bool Node::can_process() const {
  return tree_ && runs_while(tree_->is_paused());
}

void Node::set_process(bool enabled) {
  process_enabled_ = enabled;
  if (tree_) tree_->processing_changed();
}
void Node::set_physics_process(bool enabled) {
  physics_enabled_ = enabled;
  if (tree_) tree_->processing_changed();
}
void Node::set_process_input(bool enabled) {
  input_enabled_ = enabled;
  if (tree_) tree_->processing_changed();
}

void Node::set_process_resting(bool resting) {
  // Owners may call this after every state change; the tree hears only of real ones.
  if (resting == process_resting_) return;
  process_resting_ = resting;
  if (tree_) tree_->resting_changed(*this);
}

void Node::set_physics_process_resting(bool resting) {
  if (resting == physics_resting_) return;
  physics_resting_ = resting;
  if (tree_) tree_->resting_changed(*this);
}

void Node::queue_free() {
  if (queued_for_deletion_) return;
  if (!tree_) {
    queued_for_deletion_ = true;
    log_error("queue_free on a node outside any tree: ", name_);
    return;
  }
  // The flag takes the tree's answer, so a refused request can be made again, while an accepted
  // one makes further calls do nothing.
  queued_for_deletion_ = tree_->queue_delete(*this);
}

void Node::call_deferred(std::function<void()> fn) {
  get_tree().call_deferred(*this, std::move(fn));
}

std::shared_ptr<Tween> Node::create_tween() {
  return get_tree().create_tween_for(*this);
}

// Needs a node inside a tree. The tree and the returned awaitable share the timer.
TimerAwait Node::wait(double seconds) {
  auto timer = std::make_shared<Timer>(seconds, false, false, this);
  get_tree().adopt_timer(timer);
  return TimerAwait{std::move(timer)};
}

void Node::propagate_transform_changed() {
  for (const auto& c : children_) c->propagate_transform_changed();
}

void Node::adopt_task(std::coroutine_handle<> frame) {
  tasks_.push_back(frame);
}

void Node::release_task(std::coroutine_handle<> frame) {
  std::erase(tasks_, frame);
}

// Destroys the coroutines adopted by this node, the latest first.
void Node::kill_tasks() {
  // Destroying a frame may release others (awaited children); take the list first.
  auto frames = std::move(tasks_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  tasks_.clear();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) it->destroy();
}

void Node::kill_tasks_recursive() {
  for (const auto& c : children_) c->kill_tasks_recursive();
  kill_tasks();
}

void Node::enter_tree_recursive(SceneTree& tree) {
  tree_ = &tree;
  tree.node_entered(*this);
  // Reports the groups joined while the node was outside the tree.
  for (const auto& g : groups_) tree.group_added(*this, g);
  enter_tree();
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->enter_tree_recursive(tree);
}

void Node::ready_recursive() {
  // Goes by index because a ready() may add children and move the vector's storage. Such a child
  // is made ready by add_child(), and its `ready_done_` keeps this loop from repeating that.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->ready_recursive();
  if (!ready_done_ && tree_) {
    ready_done_ = true;
    ready();
  }
}

// The signal reaches a parent before its children, but exit_tree() runs on the children first,
// from last to first.
void Node::exit_tree_recursive() {
  tree_exiting.emit();
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->exit_tree_recursive();
  exit_tree();
  for (const auto& g : groups_) tree_->group_removed(*this, g);
  tree_->node_exiting(*this);
  // Cleared last, since the calls above still need the tree.
  tree_ = nullptr;
}

}  // namespace vorlin
