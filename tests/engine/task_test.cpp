/*
 * Checks that coroutine tasks belong to the node that starts them: they run up to their first wait
 * at once, resume as the tree steps, and are destroyed with that node or its tree. Actor supplies
 * the member coroutines, and each writes to the fixture's log as it gets further, so the log's
 * exact contents show what resumed and in which order. Most of them also hold a FrameGuard, whose
 * count shows when a coroutine frame was destroyed, whether it finished or was cut off. Time moves
 * only when a test steps the tree, so results don't depend on the real clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/time/task.hpp"
#include "engine/time/tween.hpp"
#include "engine/time/waits.hpp"

using namespace vorlin;

namespace {

using Log = std::vector<std::string>;

// Counts destroyed coroutine frames: one lives as a local in each coroutine below.
struct FrameGuard {
  int* destroyed;
  ~FrameGuard() { ++*destroyed; }
};

// A node whose member coroutines write what they reach into a log the test owns.
class Actor : public Node {
 public:
  // Keeps references to the log and the counter, so both must outlive the node and its suspended
  // coroutines.
  Actor(std::string name, Log& log, int& frames_destroyed)
      : Node(std::move(name)), log_(log), destroyed_(frames_destroyed) {}

  // The tag is taken by value because the frame outlives the call: a reference to the caller's
  // temporary string would dangle after the wait.
  Task wait_then_log(double seconds, std::string tag) {
    FrameGuard guard{&destroyed_};
    log_.push_back(tag + " start");
    co_await wait(seconds);
    log_.push_back(tag + " end");
  }

  TaskOf<int> answer_after(double seconds) {
    FrameGuard guard{&destroyed_};
    // With 0.0 the body doesn't suspend at all, so the task is already done when the call returns.
    if (seconds > 0.0) co_await wait(seconds);
    co_return 42;
  }

  // Awaits a task made in a statement of its own and one awaited as a temporary.
  Task await_answers() {
    FrameGuard guard{&destroyed_};
    TaskOf<int> first = answer_after(0.0);
    const int a = co_await first;
    const int b = co_await answer_after(0.25);
    log_.push_back("answers " + std::to_string(a) + " " + std::to_string(b));
  }

  // The frame keeps only a reference to the other task. That works here because the body starts
  // eagerly and reaches the co_await while the caller's task is still alive.
  Task await_task(const Task& other, std::string tag) {
    FrameGuard guard{&destroyed_};
    co_await other;
    log_.push_back(tag + " resumed");
  }

  // A awaits B, B awaits a timer.
  Task outer() {
    FrameGuard guard{&destroyed_};
    co_await wait_then_log(1.0, "inner");
    log_.push_back("outer end");
  }

  // The pointer is taken by value so that the suspended frame shares ownership of the tween even
  // after the caller drops its own.
  Task await_tween(std::shared_ptr<Tween> tween) {
    FrameGuard guard{&destroyed_};
    co_await *tween;
    log_.push_back("tween over at frame " + std::to_string(get_tree().frame_count()));
  }

  // Holds no FrameGuard, so its frame doesn't show up in the destroyed count.
  Task frame_waits() {
    SceneTree& t = get_tree();
    co_await next_physics_step(t);
    log_.push_back("physics " + std::to_string(t.physics_frame_count()));
    co_await next_frame(t);
    log_.push_back("frame " + std::to_string(t.frame_count()));
    co_await end_of_frame(t);
    log_.push_back("end " + std::to_string(t.frame_count()));
    co_await next_frame(t);
    log_.push_back("frame " + std::to_string(t.frame_count()));
  }

  Task wait_while_paused(double seconds) {
    // The last argument lets this timer run on in a paused tree, unlike the one from wait().
    co_await wait_seconds(*this, seconds, true);
    log_.push_back("always timer");
  }

 private:
  Log& log_;
  int& destroyed_;
};

// A free coroutine owned by the node passed first.
Task log_on_signal(Node& owner, Signal<int>& signal, Log& log) {
  const int value = co_await signal;
  log.push_back("signal " + std::to_string(value) + " for " + owner.name());
}

struct TaskFixture : ::testing::Test {
  Log log;
  int destroyed = 0;
  // Declared after the log and the counter, so it is destroyed before them: guards of coroutines
  // still suspended at the end of a test can then write to a live counter.
  SceneTree tree;
  Actor& add(const std::string& name) { return tree.root().add<Actor>(name, log, destroyed); }
};

}  // namespace

TEST_F(TaskFixture, StartsEagerlyAndRunsOnWhenItsTaskObjectIsDropped) {
  Actor& actor = add("Actor");
  actor.wait_then_log(0.5, "w");  // the Task object is discarded at once
  EXPECT_EQ(log, (Log{"w start"}));
  EXPECT_EQ(actor.running_task_count(), 1u);
  tree.advance(0.5);
  EXPECT_EQ(log, (Log{"w start", "w end"}));
  EXPECT_EQ(actor.running_task_count(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(TaskFixture, AwaitingTasksDeliversResultsAndFinishedTasksAreReadyAtOnce) {
  Actor& actor = add("Actor");
  TaskOf<int> done_already = actor.answer_after(0.0);
  EXPECT_TRUE(done_already.done());
  EXPECT_EQ(done_already.result(), 42);

  Task task = actor.await_answers();
  EXPECT_FALSE(task.done());
  tree.advance(0.25);
  EXPECT_EQ(log, (Log{"answers 42 42"}));
  EXPECT_TRUE(task.done());
  EXPECT_EQ(actor.running_task_count(), 0u);

  Task finished = actor.wait_then_log(0.0, "zero");
  tree.advance_frames(1);
  ASSERT_TRUE(finished.done());
  actor.await_task(finished, "late");
  EXPECT_EQ(log.back(), "late resumed");
}

TEST_F(TaskFixture, SeveralAwaitersOfOneTaskAllResume) {
  Actor& actor = add("Actor");
  Task inner = actor.wait_then_log(0.2, "inner");
  actor.await_task(inner, "first");
  actor.await_task(inner, "second");
  tree.advance(0.2);
  // Awaiters resume in the order in which they began to wait, after the inner body has logged its
  // end.
  EXPECT_EQ(log, (Log{"inner start", "inner end", "first resumed", "second resumed"}));
}

TEST_F(TaskFixture, FreedNodeNeverResumesItsCoroutine) {
  Actor& actor = add("Actor");
  Task task = actor.wait_then_log(0.5, "w");
  tree.advance(0.2);
  actor.queue_free();
  tree.advance(1.0);
  EXPECT_EQ(log, (Log{"w start"}));
  // The frame went with the node, yet the task object can still be asked: it is neither done nor
  // running.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(task.done());
  EXPECT_FALSE(task.running());
}

TEST_F(TaskFixture, SceneSwitchInTheMiddleOfNestedWaitsResumesNothing) {
  Actor* actor = nullptr;
  tree.register_scene("scenes/a", [&](SceneTree&) {
    auto root = std::make_unique<Node>("a");
    actor = &root->add<Actor>("Actor", log, destroyed);
    return root;
  });
  tree.register_scene("scenes/b", [](SceneTree&) { return std::make_unique<Node>("b"); });
  tree.change_scene("scenes/a");
  // The scene change takes effect during a step; this one runs the factory that sets actor.
  tree.step(0.0);
  ASSERT_NE(actor, nullptr);
  actor->outer();
  tree.advance(0.5);
  tree.change_scene("scenes/b");
  tree.advance(2.0);
  EXPECT_EQ(log, (Log{"inner start"}));
  // Two frames: outer and the inner wait it was suspended on.
  EXPECT_EQ(destroyed, 2);
}

TEST_F(TaskFixture, AwaiterOfATaskOnAFreedNodeSimplyNeverResumes) {
  Actor& waiter = add("Waiter");
  Actor& doomed = add("Doomed");
  Task inner = doomed.wait_then_log(0.5, "doomed");
  Task outer = waiter.await_task(inner, "waiter");
  doomed.queue_free();
  tree.advance(1.0);
  EXPECT_EQ(log, (Log{"doomed start"}));
  // The waiter's own frame stays suspended until its node is freed, which brings the count to 2
  // below.
  EXPECT_EQ(waiter.running_task_count(), 1u);
  waiter.queue_free();
  tree.advance_frames(1);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(TaskFixture, FreedAwaiterIsNotResumedWhenTheTaskItAwaitedFinishes) {
  Actor& waiter = add("Waiter");
  Actor& worker = add("Worker");
  Task work = worker.wait_then_log(0.5, "work");
  waiter.await_task(work, "waiter");
  waiter.queue_free();
  tree.advance(1.0);
  EXPECT_EQ(log, (Log{"work start", "work end"}));
  EXPECT_TRUE(work.done());
}

TEST_F(TaskFixture, TreeDestroyedWithSuspendedTasks) {
  auto own_tree = std::make_unique<SceneTree>();
  Actor& actor = own_tree->root().add<Actor>("Actor", log, destroyed);
  actor.outer();
  actor.wait_then_log(3.0, "long");
  own_tree->advance(0.5);
  own_tree.reset();
  // Outer, its inner wait and the long wait make three.
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(log, (Log{"inner start", "long start"}));
}

TEST_F(TaskFixture, AwaitingATweenResumesWhenItFinishesOrIsKilled) {
  Actor& actor = add("Actor");
  double value = 0.0;
  auto tween = actor.create_tween();
  tween->tween_method([&](double v) { value = v; }, 0.0, 1.0, 0.5);
  actor.await_tween(tween);
  // 0.5 s is 30 frames at 60 per second. Frames count from 0, so the thirtieth, which ends the
  // tween, is frame 29.
  tree.advance_frames(29);
  EXPECT_TRUE(log.empty());
  tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"tween over at frame 29"}));
  actor.await_tween(tween);  // already finished: at once
  EXPECT_EQ(log.size(), 2u);

  auto killed = actor.create_tween();
  killed->tween_interval(5.0);
  actor.await_tween(killed);
  tree.advance_frames(2);
  killed->kill();
  // Killing the tween resumes the awaiter inside kill() itself, with no step in between.
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(TaskFixture, AwaitingATweenOfAFreedNodeNeverResumes) {
  Actor& actor = add("Actor");
  Node& other = tree.root().add<Node>("Other");
  auto tween = other.create_tween();
  tween->tween_interval(0.5);
  actor.await_tween(tween);
  tween.reset();
  other.queue_free();
  tree.advance(1.0);
  EXPECT_TRUE(log.empty());
  // The task belongs to the actor, not to the tween's node, so it stays suspended.
  EXPECT_EQ(actor.running_task_count(), 1u);
}

TEST_F(TaskFixture, FrameSignalsAndSignalsResumeInLoopOrder) {
  Actor& actor = add("Actor");
  actor.frame_waits();
  tree.step(SceneTree::PHYSICS_DT);  // frame 0: a physics step, then its process step
  tree.step(SceneTree::PHYSICS_DT);  // frame 1
  EXPECT_EQ(log, (Log{"physics 1", "frame 0", "end 0", "frame 1"}));

  log.clear();
  Signal<int> signal;
  log_on_signal(actor, signal, log);
  signal.emit(7);
  // One co_await takes one emission, so the 8 reaches nobody.
  signal.emit(8);
  EXPECT_EQ(log, (Log{"signal 7 for Actor"}));
}

TEST_F(TaskFixture, AlwaysTimerRunsWhilePausedNodeTimerDoesNot) {
  Actor& actor = add("Actor");
  tree.set_paused(true);
  actor.wait_while_paused(0.5);
  actor.wait_then_log(0.5, "node");
  tree.advance(0.5);
  // Half a second passes for the tree, but only the timer that ignores the pause gets to its end.
  EXPECT_EQ(log, (Log{"node start", "always timer"}));
  tree.set_paused(false);
  tree.advance(0.5);
  EXPECT_EQ(log.back(), "node end");
}
