// The frame loop's shortcuts (resolved process modes, charts at rest passed by) must not change
// who runs when.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/tween.hpp"

using namespace vorlin;

namespace {

struct Counter : Node {
  explicit Counter(std::string name) : Node(std::move(name)) { set_process(true); }
  void process(double) override { ++frames; }
  int frames = 0;
};

TEST(LoopSkipping, InheritedModesFollowLaterChangesAndMoves) {
  SceneTree tree;
  Node& menu = tree.root().add<Node>("Menu");
  Node& board = tree.root().add<Node>("Board");
  // Built outside the tree, below a node with a mode of its own, then moved in.
  auto detached = std::make_unique<Node>("Panel");
  Counter& counter = detached->add<Counter>("Counter");
  Node& panel = menu.add_child(std::move(detached));
  tree.set_paused(true);

  struct Case {
    const char* what;
    std::function<void()> change;
    bool runs_while_paused;
  };
  const std::vector<Case> cases = {
      {"inherits the root's pausable mode", [] {}, false},
      {"grandparent set after the fact", [&] { menu.set_process_mode(ProcessMode::WHEN_PAUSED); },
       true},
      {"parent overrides", [&] { panel.set_process_mode(ProcessMode::DISABLED); }, false},
      {"parent back to inherit", [&] { panel.set_process_mode(ProcessMode::INHERIT); }, true},
      {"moved under a pausable parent", [&] { board.add_child(menu.remove_child(panel)); }, false},
      {"new parent set to always", [&] { board.set_process_mode(ProcessMode::ALWAYS); }, true},
  };
  for (const Case& c : cases) {
    c.change();
    const int before = counter.frames;
    tree.step(SceneTree::PHYSICS_DT);
    EXPECT_EQ(counter.frames > before, c.runs_while_paused) << c.what;
    EXPECT_EQ(counter.can_process(), c.runs_while_paused) << c.what;
  }
}

// Two charts in tree order; each has a resting state and a state with frame and physics work.
class RestingCharts : public ::testing::Test {
 protected:
  RestingCharts() {
    for (StateChart* chart : {&first, &second}) {
      const std::string name = chart->name();
      chart->add_group("G", "rest");
      chart->add_state("G", "rest");
      chart->add_state("G", "busy",
                       {.on_process = [this, name](double) { log.push_back(name + " frame"); },
                        .on_physics = [this, name](double) { log.push_back(name + " physics"); }});
      chart->add_transition("G", StateChart::ANY, "work", "busy");
      chart->add_transition("G", StateChart::ANY, "rest", "rest");
      chart->start();
    }
  }
  void step() { tree.step(SceneTree::PHYSICS_DT); }

  SceneTree tree;
  StateChart& first = tree.root().add<StateChart>("First");
  StateChart& second = tree.root().add<StateChart>("Second");
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(RestingCharts, OnlyStatesWithHandlersTickAndStayProcessingNodes) {
  step();
  EXPECT_EQ(log, Log{});
  EXPECT_TRUE(first.is_processing() && first.is_physics_processing());

  second.send_event("work");
  step();
  EXPECT_EQ(log, (Log{"Second physics", "Second frame"}));

  log.clear();
  second.send_event("rest");
  step();
  EXPECT_EQ(log, Log{});

  // Paused, a busy chart stands still like any pausable node.
  second.send_event("work");
  tree.set_paused(true);
  step();
  EXPECT_EQ(log, Log{});
}

TEST_F(RestingCharts, AChartWokenDuringAStepRunsInThatStepWhenItComesLater) {
  // The first chart's physics work wakes the second, which comes after it in tree order.
  first.add_state("G", "waker", {.on_physics = [this](double) {
                    log.push_back("First wakes Second");
                    second.send_event("work");
                    first.send_event("rest");
                  }});
  first.add_transition("G", StateChart::ANY, "wake", "waker");
  first.send_event("wake");
  step();
  EXPECT_EQ(log, (Log{"First wakes Second", "Second physics", "Second frame"}));

  // Woken by a later chart, the first one starts on the next step.
  log.clear();
  second.add_state("G", "waker", {.on_physics = [this](double) {
                     log.push_back("Second wakes First");
                     first.send_event("work");
                     second.send_event("rest");
                   }});
  second.add_transition("G", StateChart::ANY, "wake", "waker");
  second.send_event("wake");
  step();
  EXPECT_EQ(log, (Log{"Second wakes First", "First frame"}));
  log.clear();
  step();
  EXPECT_EQ(log, (Log{"First physics", "First frame"}));
}

TEST_F(RestingCharts, ARestingChartThatLeavesAndReentersTheTreeKeepsItsState) {
  second.send_event("work");
  auto owned = tree.root().remove_child(second);
  step();
  EXPECT_EQ(log, Log{});
  StateChart& back = static_cast<StateChart&>(tree.root().add_child(std::move(owned)));
  step();
  EXPECT_EQ(log, (Log{"Second physics", "Second frame"}));
  log.clear();
  back.send_event("rest");
  first.send_event("work");
  step();
  EXPECT_EQ(log, (Log{"First physics", "First frame"}));
}

}  // namespace

// What a step tells the window about the next one: whether something runs that needs frames at
// once, and otherwise when the earliest counting timer ends.
namespace {

struct Mover : Node {
  Mover() : Node("Mover") { set_physics_process(true); }
  void physics_process(double) override { ++steps; }
  int steps = 0;
};

}  // namespace

TEST(LoopRest, AStepIsBusyOnlyWhileSomethingRuns) {
  SceneTree tree;
  Node& owner = tree.root().add<Node>("Owner");
  const double dt = 1.0 / 30.0;  // a calmer frame rate than the physics'
  struct Case {
    const char* what;
    std::function<void()> before;
    bool busy;        // in the step after the change
    bool still_busy;  // and in the one after that
  };
  std::shared_ptr<Tween> tween;
  const std::vector<Case> cases = {
      {"a quiet tree", [] {}, false, false},
      {"input", [&] { tree.push_input(InputEvent(KeyEvent{.keycode = 13, .key_name = "Return"})); },
       true, false},
      {"a deferred call", [&] { tree.call_deferred([] {}); }, true, false},
      {"a tween on its way",
       [&] {
         tween = tree.create_tween_for(owner);
         tween->tween_interval(1.0);
       },
       true, true},
      {"the same tween while its node is paused", [&] { tree.set_paused(true); }, false, false},
      {"the tween again once the pause ends", [&] { tree.set_paused(false); }, true, true},
      {"a tween that has ended", [&] { tween->kill(); }, true, false},
      {"a physics node", [&] { owner.add_child(std::make_unique<Mover>()); }, true, true},
      {"the physics node under a pause", [&] { tree.set_paused(true); }, false, false},
  };
  for (const Case& c : cases) {
    c.before();
    tree.step(dt);
    EXPECT_EQ(tree.last_step_busy(), c.busy) << c.what;
    tree.step(dt);
    EXPECT_EQ(tree.last_step_busy(), c.still_busy) << c.what << ", a step later";
  }
}

TEST(LoopRest, TheNextTimerCountsOnlyTimersThatRun) {
  SceneTree tree;
  Node& owner = tree.root().add<Node>("Owner");
  bool fired = false;
  tree.call_after(0.5, owner, [&] { fired = true; });
  tree.step(0.1);
  ASSERT_TRUE(tree.seconds_to_next_timer());
  EXPECT_NEAR(*tree.seconds_to_next_timer(), 0.4, 1e-9);
  EXPECT_FALSE(tree.last_step_busy());

  // A pausable timer stands still under a pause: it wakes nobody.
  tree.set_paused(true);
  tree.step(0.1);
  EXPECT_FALSE(tree.seconds_to_next_timer());
  tree.create_timer(2.0, /*process_always=*/true);
  tree.step(0.1);
  ASSERT_TRUE(tree.seconds_to_next_timer());
  EXPECT_NEAR(*tree.seconds_to_next_timer(), 1.9, 1e-9);

  // Stepped late (a long sleep), the timer still fires, and its step counts as busy.
  tree.set_paused(false);
  tree.step(1.0);
  EXPECT_TRUE(fired);
  EXPECT_TRUE(tree.last_step_busy());
}

TEST(LoopRest, AWakeRequestHoldsForTheNextStepOnly) {
  SceneTree tree;
  tree.wake_within(0.5);
  tree.wake_within(0.25);
  tree.step(0.01);
  ASSERT_TRUE(tree.requested_wake());
  EXPECT_DOUBLE_EQ(*tree.requested_wake(), 0.25);
  tree.step(0.01);
  EXPECT_FALSE(tree.requested_wake());
}
