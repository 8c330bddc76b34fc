/*
 * Checks tweens and easing curves by stepping a SceneTree by hand and reading what the tweens
 * wrote. A test puts steps on a tween made by a node or by the tree, advances some frames and
 * compares the value in a Prop with one worked out from the elapsed time. A plain frame lasts 1/60
 * s, so 30 of them make the 0.5 s that many tweeners here take. The tree keeps running tweens
 * alive by itself, so the lifetime tests drop their own pointer and watch a weak one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/time/easing.hpp"
#include "engine/time/tween.hpp"

using namespace vorlin;

namespace {

constexpr double FRAME = SceneTree::PHYSICS_DT;

// A node with a value that tweens read and write; it counts the writes.
class Prop : public Node {
 public:
  explicit Prop(std::string name = "Prop") : Node(std::move(name)) {}
  double value = 0.0;
  int writes = 0;
  // The returned function holds a bare pointer to this node and must not run once the node is
  // freed. A tween from the node's own create_tween() is bound to it and stops with it; one from
  // the tree is not bound to any node.
  std::function<void(double)> setter() {
    return [this](double v) {
      value = v;
      ++writes;
    };
  }
  std::function<double()> getter() {
    return [this] { return value; };
  }
};

// The tree comes first because members are initialised in order of declaration and both references
// are filled by adding nodes to it. The props belong to the root and live as long as the fixture.
struct TweenFixture : ::testing::Test {
  SceneTree tree;
  Prop& a = tree.root().add<Prop>("A");
  Prop& b = tree.root().add<Prop>("B");
};

}  // namespace

// Each step of 0.5 s takes 30 frames, so the linear first one is at 5.0 after 15. End values are
// compared exactly: a tweener has to land on its target, not on a rounded sum of frame times.
TEST_F(TweenFixture, SequentialStepsReachTheirValuesOnTheirFrames) {
  auto tween = a.create_tween();
  tween->tween_float(a.setter(), a.getter(), 10.0, 0.5);
  // Starts from whatever the first step left, not from the value at build time.
  tween->tween_float(a.setter(), a.getter(), 20.0, 0.5).set_trans(Trans::EXPO);
  bool finished = false;
  tween->finished.connect([&] { finished = true; });

  tree.advance_frames(15);
  EXPECT_NEAR(a.value, 5.0, 1e-9);
  tree.advance_frames(15);
  EXPECT_EQ(a.value, 10.0);
  // One frame short of the second step's 30, the target is not reached and finished is not sent;
  // the next frame brings both.
  tree.advance_frames(29);
  EXPECT_LT(a.value, 20.0);
  EXPECT_FALSE(finished);
  tree.advance_frames(1);
  EXPECT_EQ(a.value, 20.0);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(tween->is_valid());
  // A finished tween must leave the value alone, or it would overwrite whatever is set afterwards.
  const int writes = a.writes;
  tree.advance_frames(5);
  EXPECT_EQ(a.writes, writes);
}

TEST_F(TweenFixture, ParallelStepEndsWithItsLongestTweenerAndLeftoverTimeCarriesOn) {
  std::vector<std::string> log;
  auto tween = tree.create_tween();
  tween->tween_float(a.setter(), a.getter(), 1.0, 0.25);
  tween->parallel().tween_float(b.setter(), b.getter(), 1.0, 0.5);
  tween->tween_callback([&] { log.push_back("step 1 over"); });
  tween->tween_method([&](double v) { a.value = v; }, 0.0, 1.0, 0.25);

  // Frames of 0.1 s, then one of 0.15 s: the parallel step ends 0.5 s in, on the frame that
  // also runs the callback and gives the method tweener the 0.05 s left of that frame.
  tree.advance_frames(3, 0.1);
  // After 0.3 s the tweener of 0.25 s is over and holds 1.0, while the longer one stands at 0.3 /
  // 0.5 = 0.6.
  EXPECT_EQ(a.value, 1.0);
  EXPECT_NEAR(b.value, 0.6, 1e-9);
  tree.advance_frames(1, 0.1);
  EXPECT_TRUE(log.empty());
  tree.advance_frames(1, 0.15);
  EXPECT_EQ(b.value, 1.0);
  EXPECT_EQ(log.size(), 1u);
  // 0.55 s have passed and the parallel step used 0.5 s of them, so the method tweener is at 0.05
  // / 0.25 = 0.2. Dropping the leftover would make a sequence run late at each step border.
  EXPECT_NEAR(a.value, 0.2, 1e-9);
}

TEST_F(TweenFixture, SetParallelGroupsUntilChain) {
  auto tween = tree.create_tween();
  tween->set_parallel();
  tween->tween_float(a.setter(), a.getter(), 1.0, 0.5);
  tween->tween_float(b.setter(), b.getter(), 1.0, 0.5);
  // chain() opens a new step although the tween is in parallel mode. Without it both tweeners of a
  // would run together and fight over one value.
  tween->chain().tween_float(a.setter(), a.getter(), 3.0, 0.5);
  tree.advance_frames(30);
  EXPECT_EQ(a.value, 1.0);
  EXPECT_EQ(b.value, 1.0);
  tree.advance_frames(30);
  EXPECT_EQ(a.value, 3.0);
}

TEST_F(TweenFixture, DelayedTweenerReadsItsStartWhenTheDelayEnds) {
  auto tween = tree.create_tween();
  tween->tween_float(a.setter(), a.getter(), 10.0, 0.5).set_delay(0.5);
  tree.advance_frames(20);
  // 20 frames are 0.33 s, still inside the delay: the setter has not been called at all, not even
  // with the start value.
  EXPECT_EQ(a.writes, 0);
  a.value = 8.0;  // moved by someone else during the delay
  tree.advance_frames(25);
  // 45 frames are 0.75 s, half way through the 0.5 s after the delay: 8 + (10 - 8) * 0.5 = 9. A
  // start read at build time would give 5.
  EXPECT_NEAR(a.value, 9.0, 1e-9);
}

TEST_F(TweenFixture, LoopsSpeedScaleAndEmptyTween) {
  int calls = 0, loops = 0, finished = 0;
  auto looping = tree.create_tween();
  looping->set_loops(3).tween_interval(0.1).tween_callback([&] { ++calls; });
  looping->loop_finished.connect([&](int) { ++loops; });
  looping->finished.connect([&] { ++finished; });

  auto fast = tree.create_tween();
  fast->set_speed_scale(2.0).tween_float(a.setter(), a.getter(), 1.0, 1.0);

  // A tween without steps stays valid until its first frame, which leaves time to connect to
  // finished.
  auto empty = tree.create_tween();
  EXPECT_TRUE(empty->is_valid());
  bool empty_finished = false;
  empty->finished.connect([&] { empty_finished = true; });

  tree.advance_frames(1);
  EXPECT_TRUE(empty_finished);
  EXPECT_FALSE(empty->is_valid());
  tree.advance_frames(29);
  EXPECT_EQ(a.value, 1.0);
  EXPECT_EQ(calls, 3);
  // loop_finished is sent between passes, so three passes send it twice; the end of the last one
  // is reported by finished alone.
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(finished, 1);
}

TEST_F(TweenFixture, EndlessLoopRunsUntilKilled) {
  int calls = 0;
  auto tween = tree.create_tween();
  // Zero loops means no end. A pass takes 0.1 s, so one second holds ten calls.
  tween->set_loops(0).tween_interval(0.1).tween_callback([&] { ++calls; });
  std::weak_ptr<Tween> watch = tween;
  tree.advance(1.0);
  EXPECT_EQ(calls, 10);
  tween->kill();
  EXPECT_FALSE(tween->is_valid());
  tween.reset();
  tree.advance(1.0);
  EXPECT_EQ(calls, 10);
  EXPECT_TRUE(watch.expired()) << "the tree drops a killed tween";
}

TEST_F(TweenFixture, EndlessLoopThatTakesNoTimeIsStoppedNotSpun) {
  int calls = 0;
  auto tween = tree.create_tween();
  // A pass uses up no time, so looping until the frame's time is spent would never return. The
  // tween ends itself after one pass instead.
  tween->set_loops(0).tween_callback([&] { ++calls; });
  tree.advance_frames(2);
  EXPECT_FALSE(tween->is_valid());
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenFixture, CallbackThatKillsItsTweenStopsTheStep) {
  auto tween = tree.create_tween();
  // The callback comes first in a step it shares with the float tweener, so the kill must take
  // effect within the step. The capture is by reference because a copied shared pointer would make
  // the tween own itself.
  tween->tween_callback([&] { tween->kill(); });
  tween->parallel().tween_float(a.setter(), a.getter(), 5.0, 0.1);
  tree.advance_frames(10);
  EXPECT_EQ(a.writes, 0);
}

// Which tweens move while the tree is paused.
TEST(TweenPause, StandStillWhilePausedUnlessSetToRun) {
  struct Case {
    const char* name;
    bool bound;
    ProcessMode node_mode;
    Tween::PauseMode pause_mode;
    bool moves;
  };
  // In BOUND mode the node's process mode decides, and a tween without a node stands still. STOP
  // and PROCESS overrule the node in either direction.
  const Case cases[] = {
      {"unbound, bound mode", false, ProcessMode::INHERIT, Tween::PauseMode::BOUND, false},
      {"unbound, stop", false, ProcessMode::INHERIT, Tween::PauseMode::STOP, false},
      {"unbound, process", false, ProcessMode::INHERIT, Tween::PauseMode::PROCESS, true},
      {"pausable node", true, ProcessMode::PAUSABLE, Tween::PauseMode::BOUND, false},
      {"always node", true, ProcessMode::ALWAYS, Tween::PauseMode::BOUND, true},
      {"when-paused node", true, ProcessMode::WHEN_PAUSED, Tween::PauseMode::BOUND, true},
      {"always node, stop", true, ProcessMode::ALWAYS, Tween::PauseMode::STOP, false},
      {"pausable node, process", true, ProcessMode::PAUSABLE, Tween::PauseMode::PROCESS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneTree tree;
    auto& prop = tree.root().add<Prop>();
    prop.set_process_mode(c.node_mode);
    auto tween = c.bound ? prop.create_tween() : tree.create_tween();
    tween->set_pause_mode(c.pause_mode).tween_float(prop.setter(), prop.getter(), 1.0, 0.5);
    tree.set_paused(true);
    // 15 frames are half the tween: rows that move stand at 0.5, the others at 0. The 30 frames
    // after the pause are enough to finish from either.
    tree.advance_frames(15);
    EXPECT_EQ(prop.value > 0.0, c.moves);
    tree.set_paused(false);
    tree.advance_frames(30);
    // WHEN_PAUSED nodes stop once the pause ends; everything else gets there.
    if (c.node_mode != ProcessMode::WHEN_PAUSED || c.pause_mode != Tween::PauseMode::BOUND) {
      EXPECT_EQ(prop.value, 1.0);
    }
  }
}

TEST(TweenPhysics, AdvancesOnPhysicsStepsOnly) {
  SceneTree tree;
  auto& prop = tree.root().add<Prop>();
  auto tween = prop.create_tween();
  tween->set_process_physics(true).tween_float(prop.setter(), prop.getter(), 1.0, 0.5);
  // Frames of half a physics step: the tween moves on every second frame, by one step.
  tree.step(FRAME / 2);
  EXPECT_EQ(prop.writes, 0);
  tree.step(FRAME / 2);
  EXPECT_NEAR(prop.value, FRAME / 0.5, 1e-9);
  // 58 half frames are 29 physics steps; with the one above that makes 30, exactly 0.5 s.
  tree.advance_frames(58, FRAME / 2);
  EXPECT_EQ(prop.value, 1.0);
}

TEST(TweenBound, TweenOfAFreedNodeNeverCallsItsSetterAgain) {
  SceneTree tree;
  auto* prop = &tree.root().add<Prop>();
  int setter_calls = 0;
  bool finished = false;
  auto tween = prop->create_tween();
  // The setter writes into the node: a call after the free would be a use after free.
  tween->tween_float(
      [prop, &setter_calls](double v) {
        ++setter_calls;
        prop->value = v;
      },
      prop->getter(), 1.0, 0.5);
  tween->tween_callback([prop] { prop->value = -1.0; });
  tween->finished.connect([&] { finished = true; });
  std::weak_ptr<Tween> watch = tween;
  // From here on only the tree holds the tween, so the weak pointer shows when the tree lets go.
  tween.reset();

  tree.advance_frames(10);
  const int before = setter_calls;
  EXPECT_GT(before, 0);
  prop->queue_free();
  tree.advance_frames(1);  // freed at the end of this frame
  const int at_free = setter_calls;
  tree.advance(1.0);
  EXPECT_EQ(setter_calls, at_free);
  // The node lives to the end of the frame in which it is freed, so one more call is allowed.
  EXPECT_LE(at_free, before + 1);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(watch.expired());
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  const Trans all_trans[] = {Trans::LINEAR, Trans::EXPO,  Trans::BOUNCE, Trans::SINE,
                             Trans::QUAD,   Trans::CUBIC, Trans::BACK};
  const Ease all_eases[] = {Ease::IN, Ease::OUT, Ease::IN_OUT, Ease::OUT_IN};
  for (Trans trans : all_trans)
    for (Ease ease : all_eases) {
      // Packs the pair into one number, trans times ten plus ease, to tell which curve failed.
      SCOPED_TRACE(static_cast<int>(trans) * 10 + static_cast<int>(ease));
      EXPECT_EQ(ease_value(trans, ease, 0.0), 0.0);
      EXPECT_EQ(ease_value(trans, ease, 1.0), 1.0);
      // Only BACK leaves [0, 1] on the way.
      if (trans != Trans::BACK) {
        for (double t = 0.05; t < 1.0; t += 0.05) {
          EXPECT_GE(ease_value(trans, ease, t), 0.0);
          EXPECT_LE(ease_value(trans, ease, t), 1.0);
        }
      }
    }
}

TEST(Easing, KnownPointsOfTheCurves) {
  // 1/32 is 2^(10 * (t - 1)) at t = 0.5. At t = 0 that formula would give 1/1024, where the test
  // above wants exactly 0.
  EXPECT_DOUBLE_EQ(ease_value(Trans::EXPO, Ease::IN, 0.5), 1.0 / 32.0);
  EXPECT_DOUBLE_EQ(ease_value(Trans::EXPO, Ease::OUT, 0.5), 1.0 - 1.0 / 32.0);
  EXPECT_DOUBLE_EQ(ease_value(Trans::EXPO, Ease::IN_OUT, 0.5), 0.5);
  // The out-bounce first touches the end at 1/2.75, then bounces back down.
  EXPECT_DOUBLE_EQ(ease_value(Trans::BOUNCE, Ease::OUT, 1.0 / 2.75), 1.0);
  EXPECT_DOUBLE_EQ(ease_value(Trans::BOUNCE, Ease::OUT, 1.5 / 2.75), 0.75);
  // The in-curve is the out-curve mirrored, 1 - out(1 - t), so the first touch of the end becomes
  // a touch of zero.
  EXPECT_NEAR(ease_value(Trans::BOUNCE, Ease::IN, 1.0 - 1.0 / 2.75), 0.0, 1e-12);
  // The first half is the in-curve at half size: (2 * 0.25)^2 / 2 = 0.125.
  EXPECT_DOUBLE_EQ(ease_value(Trans::QUAD, Ease::IN_OUT, 0.25), 0.125);
  EXPECT_DOUBLE_EQ(ease_value(Trans::LINEAR, Ease::OUT_IN, 0.3), 0.3);
  EXPECT_LT(ease_value(Trans::BACK, Ease::IN, 0.2), 0.0);
  EXPECT_GT(ease_value(Trans::BACK, Ease::OUT, 0.8), 1.0);
}
