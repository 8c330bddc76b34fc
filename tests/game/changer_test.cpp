// The screen wipe under the manual clock: timing of In and Out, the pause they hold and
// release, the notifications, and what a scene switch does to the callers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/screen_overlay.hpp"
#include "engine/time/timer.hpp"
#include "game/shell/changer.hpp"

using namespace vorlin;

namespace {

// A scene object that stands still while the game is paused, as the seats and cards do.
class Ticker : public Node {
 public:
  Ticker() : Node("Ticker") {}
  void ready() override { set_process(true); }
  void process(double) override { ++frames; }
  int frames = 0;
};

// Waits for a wipe to a new scene from inside the scene that the wipe discards, then waits on.
Task leave_scene(Node& owner, Changer& changer, bool& resumed, bool& late) {
  Task out = changer.Out(1.0, "scenes/b");
  co_await out;
  // Still in this frame: the old scene goes at its end.
  resumed = true;
  co_await owner.wait(0.5);
  late = true;
}

class ChangerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    changer_ = &tree_.add_singleton(std::make_unique<Changer>());
    changer_->scene_start.connect([this] { ++starts_; });
    changer_->scene_changed.connect([this] { ++changes_; });
    for (const char* path : {"scenes/a", "scenes/b"}) {
      tree_.register_scene(path, [this, path](SceneTree& tree) {
        paused_at_set_up_ = tree.is_paused();
        auto scene = std::make_unique<Node>(std::string(path).substr(7));
        scene->add<Ticker>();
        return scene;
      });
    }
    tree_.change_scene("scenes/a");
    tree_.advance_frames(1);
  }

  Ticker& ticker() const { return *tree_.current_scene()->get_node_as<Ticker>("Ticker"); }
  double position() const { return changer_->shader_position(); }

  SceneTree tree_;
  Changer* changer_ = nullptr;
  int starts_ = 0;
  int changes_ = 0;
  bool paused_at_set_up_ = true;
};

TEST_F(ChangerTest, StartsUncoveredAboveEverythingAndHidden) {
  ScreenOverlay* picture = tree_.root().get_node_as<ScreenOverlay>("Changer/changer");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture, &changer_->picture());
  EXPECT_DOUBLE_EQ(position(), Changer::UNCOVERED);
  EXPECT_EQ(changer_->in_out(), 0);
  EXPECT_DOUBLE_EQ(changer_->opacity(), 1.0);
  EXPECT_GE(picture->layer, Changer::LAYER);
  // Uncovered, it costs no drawing.
  EXPECT_FALSE(picture->visible);
}

TEST_F(ChangerTest, OutPausesCoversThenSwitchesAndResumes) {
  const int ran = ticker().frames;
  Task out = changer_->Out(2.0, "scenes/b");
  EXPECT_TRUE(tree_.is_paused());
  EXPECT_EQ(changer_->in_out(), 1);
  EXPECT_DOUBLE_EQ(position(), Changer::UNCOVERED);

  tree_.advance(1.0);
  EXPECT_NEAR(position(), -0.25, 1e-6);  // linear: half way from 1.0 to -1.5
  EXPECT_TRUE(changer_->picture().visible);
  EXPECT_TRUE(tree_.is_paused());
  EXPECT_EQ(ticker().frames, ran);  // the scene stands still under the wipe

  tree_.advance(0.95);
  EXPECT_FALSE(out.done());
  EXPECT_EQ(tree_.current_scene()->name(), "a");
  EXPECT_EQ(changes_, 0);

  tree_.advance(0.1);
  EXPECT_TRUE(out.done());
  EXPECT_EQ(tree_.current_scene()->name(), "b");
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(starts_, 0);
  EXPECT_FALSE(tree_.is_paused());
  EXPECT_FALSE(paused_at_set_up_);  // the new scene is set up with the game running
  // ... under a screen that stays covered until the new scene calls In.
  EXPECT_DOUBLE_EQ(position(), Changer::COVERED);
  tree_.advance(3.0);
  EXPECT_DOUBLE_EQ(position(), Changer::COVERED);
  EXPECT_GT(ticker().frames, 0);
}

TEST_F(ChangerTest, InCoversAtOnceThenUncoversStartsAndResumes) {
  tree_.set_paused(true);
  Task in = changer_->In(2.0);
  EXPECT_DOUBLE_EQ(position(), Changer::COVERED);
  EXPECT_EQ(changer_->in_out(), 0);
  tree_.advance(1.0);
  EXPECT_NEAR(position(), -0.25, 1e-6);
  tree_.advance(0.95);
  EXPECT_TRUE(tree_.is_paused());  // the wipe runs while paused, the game waits
  EXPECT_EQ(starts_, 0);
  tree_.advance(0.1);
  EXPECT_TRUE(in.done());
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(changes_, 0);
  EXPECT_FALSE(tree_.is_paused());
  EXPECT_DOUBLE_EQ(position(), Changer::UNCOVERED);
  EXPECT_FALSE(changer_->picture().visible);
}

TEST_F(ChangerTest, InWhileRunningOrInvisibleStillStartsAndRuns) {
  struct Case {
    double alpha;
    bool paused_before;
  };
  for (const Case c : {Case{1.0, false}, Case{0.0, true}, Case{0.0, false}}) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " paused " << c.paused_before);
    starts_ = 0;
    tree_.set_paused(c.paused_before);
    Task in = changer_->In(0.5, c.alpha);
    EXPECT_DOUBLE_EQ(changer_->opacity(), c.alpha);
    EXPECT_EQ(changer_->picture().visible, c.alpha > 0.0);
    tree_.advance(0.45);
    EXPECT_EQ(starts_, 0);
    EXPECT_EQ(tree_.is_paused(), c.paused_before);
    tree_.advance(0.1);
    EXPECT_EQ(starts_, 1);
    EXPECT_FALSE(tree_.is_paused());
  }
}

TEST_F(ChangerTest, OutWithoutSceneLeavesGamePausedAndCoveredQuietly) {
  Task out = changer_->Out(0.5, "", 0.4);
  tree_.advance(5.0);
  EXPECT_TRUE(out.done());
  EXPECT_TRUE(tree_.is_paused());
  EXPECT_DOUBLE_EQ(position(), Changer::COVERED);
  EXPECT_DOUBLE_EQ(changer_->opacity(), 0.4);
  EXPECT_EQ(tree_.current_scene()->name(), "a");
  EXPECT_EQ(starts_, 0);
  EXPECT_EQ(changes_, 0);
}

TEST_F(ChangerTest, PauseMenuSequenceHoldsAndReleasesTheTable) {
  // The table's pause button with the menu shown, then the back-to-game button.
  Task pause = changer_->Out(0.1, "", 0.0);
  EXPECT_FALSE(changer_->picture().visible);
  tree_.advance(1.0);
  const int ran = ticker().frames;
  tree_.advance(1.0);
  EXPECT_EQ(ticker().frames, ran);
  Task resume = changer_->In(0.1, 0.0);
  tree_.advance(0.05);
  EXPECT_TRUE(tree_.is_paused());
  tree_.advance(0.1);
  EXPECT_FALSE(tree_.is_paused());
  EXPECT_EQ(starts_, 1);
  tree_.advance(0.5);
  EXPECT_GT(ticker().frames, ran);
  EXPECT_FALSE(changer_->picture().visible);
}

// The later of two overlapping wipes wins: the earlier one stops where it is and neither
// resumes the game nor switches scene, so an opening wipe cannot undo a pause made during it.
TEST_F(ChangerTest, ALaterWipeSupersedesTheRunningOne) {
  Task out = changer_->Out(2.0, "");
  tree_.advance(0.5);
  Task in = changer_->In(0.5);
  EXPECT_TRUE(out.done());
  tree_.advance(0.55);
  EXPECT_TRUE(in.done());
  EXPECT_EQ(starts_, 1);
  EXPECT_FALSE(tree_.is_paused());
  EXPECT_DOUBLE_EQ(position(), Changer::UNCOVERED);

  Task opening = changer_->In(2.0);
  tree_.advance(0.5);
  Task pause = changer_->Out(0.1, "", 0.0);
  tree_.advance(3.0);
  EXPECT_TRUE(opening.done());
  EXPECT_EQ(starts_, 1) << "the superseded opening raised nothing";
  EXPECT_TRUE(tree_.is_paused());
}

TEST_F(ChangerTest, SetShaderPositionActsAtOnce) {
  Task out = changer_->Out(2.0, "");
  tree_.advance(2.5);
  changer_->set_shader_position(Changer::UNCOVERED);
  EXPECT_DOUBLE_EQ(position(), Changer::UNCOVERED);
  EXPECT_FALSE(changer_->picture().visible);
  changer_->set_shader_position(0.3);
  EXPECT_DOUBLE_EQ(changer_->picture().get_shader_float("position"), 0.3);
  EXPECT_TRUE(changer_->picture().visible);
}

TEST_F(ChangerTest, CallerInDiscardedSceneStopsWithItAndWipeGoesOn) {
  bool resumed = false, late = false;
  Task leave = leave_scene(*tree_.current_scene(), *changer_, resumed, late);
  tree_.advance(1.1);
  EXPECT_EQ(tree_.current_scene()->name(), "b");
  EXPECT_EQ(changes_, 1);
  EXPECT_FALSE(tree_.is_paused());
  EXPECT_TRUE(resumed);
  // The rest of the caller went with its scene; the new scene uncovers the screen.
  tree_.advance(1.0);
  EXPECT_FALSE(late);
  EXPECT_FALSE(leave.running());
  Task in = changer_->In(0.5);
  tree_.advance(0.6);
  EXPECT_EQ(starts_, 1);
}

TEST_F(ChangerTest, UnknownSceneBringsTheScreenBackInsteadOfHanging) {
  LogCapture log;
  Task out = changer_->Out(0.5, "scenes/nowhere");
  tree_.advance(0.6);
  EXPECT_TRUE(out.done());
  EXPECT_TRUE(log.contains("staying on the current screen", LogLevel::ERROR));
  EXPECT_EQ(changes_, 0);
  EXPECT_FALSE(tree_.is_paused());
  EXPECT_DOUBLE_EQ(position(), Changer::UNCOVERED);
  EXPECT_EQ(tree_.current_scene()->name(), "a");
}

}  // namespace
