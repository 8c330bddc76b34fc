#include "engine/time/waits.hpp"

#include <memory>

namespace vorlin {

TimerAwait wait_seconds(Node& node, double seconds, bool process_always, bool physics) {
  if (!process_always && !physics) return node.wait(seconds);
  // An unbound timer cannot touch the node; the waiting frame's lifetime guards the resume.
  const Node* bound = process_always ? nullptr : &node;
  auto timer = std::make_shared<Timer>(seconds, process_always, physics, bound);
  node.get_tree().adopt_timer(timer);
  return TimerAwait{std::move(timer)};
}

}  // namespace vorlin
