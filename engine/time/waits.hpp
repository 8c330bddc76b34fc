// Things a Task can wait for besides tweens, signals and other tasks: the next frame, the next
// physics step, the end of the frame, and timers.
#pragma once

#include "engine/core/scene_tree.hpp"
#include "engine/time/timer.hpp"

namespace vorlin {

// `co_await next_frame(tree)`: after the process() calls of the coming frame (of the current
// frame when awaited before they ran, e.g. from a physics step).
inline Signal<>& next_frame(SceneTree& tree) {
  return tree.process_frame;
}
// `co_await next_physics_step(tree)`: after the next physics step's physics_process() calls.
inline Signal<>& next_physics_step(SceneTree& tree) {
  return tree.physics_frame;
}
// `co_await end_of_frame(tree)`: after this frame's deferred calls, deletions and scene change.
inline Signal<>& end_of_frame(SceneTree& tree) {
  return tree.frame_end;
}

// `co_await wait_seconds(node, 0.5)`: a one-shot timer. By default it follows the node's pause
// behaviour (like node.wait()); with process_always it runs while the tree is paused, whatever
// the node's mode. With physics it counts physics steps.
TimerAwait wait_seconds(Node& node, double seconds, bool process_always = false,
                        bool physics = false);

}  // namespace vorlin
