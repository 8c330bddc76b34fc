/*
 * Runs a ClipPlayer inside a SceneTree whose time moves when a test advances it, so each
 * expectation falls on a known frame. The fixture's clips write into its own fields: "slide" sets
 * a value and a position and logs its call keys, "blink" logs a single key. Tests start, queue,
 * stop or reverse clips, advance the tree, then compare log (keys in firing order) with finished
 * (clips that reported their end). The last tests cover keys that act on the player itself and a
 * coroutine that waits for the report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/time/task.hpp"

using namespace vorlin;

namespace {

using Log = std::vector<std::string>;

// The tree must stay declared before player, because the player's initializer adds the node to the
// tree's root. The player is a reference to a node the tree holds.
struct ClipFixture : ::testing::Test {
  SceneTree tree;
  ClipPlayer& player = tree.root().add<ClipPlayer>();
  double value = 0.0;
  Vec3 position{0.0};
  Log log;
  std::vector<std::string> finished;

  void SetUp() override {
    // "slide": 1 s, value 0 -> 10, position along x, and a call key at 0, 0.5 and 1.
    Clip slide;
    slide.length = 1.0;
    // The keys are listed latest first, yet the tests expect 5 at half time, so the result may not
    // depend on the order of listing. The call keys below are shuffled in the same way.
    slide.float_track([this](double v) { value = v; }, {{1.0, 10.0}, {0.0, 0.0}});
    slide.vec3_track([this](Vec3 p) { position = p; }, {{0.0, Vec3{0.0}}, {1.0, Vec3{2, 0, 0}}},
                     TrackInterp::NEAREST);
    slide.call_track({{0.5, [this] { log.push_back("half"); }},
                      {0.0, [this] { log.push_back("start"); }},
                      {1.0, [this] { log.push_back("end"); }}});
    player.add_clip("slide", std::move(slide));
    Clip blink;
    blink.length = 0.25;
    blink.call_track({{0.25, [this] { log.push_back("blink"); }}});
    player.add_clip("blink", std::move(blink));
    player.animation_finished.connect([this](std::string name) { finished.push_back(name); });
  }
};

// A node that waits for the player's next finished report.
class Waiter : public Node {
 public:
  using Node::Node;
  // The test drops the returned Task and still expects the name in heard, so the wait must go on
  // without anyone keeping the Task.
  Task wait_for(ClipPlayer& player) { heard = co_await player.finished_awaitable(); }
  std::string heard;
};

}  // namespace

TEST_F(ClipFixture, PlaysTracksAndCallKeysAtTheirFramesThenReportsTheEnd) {
  EXPECT_TRUE(player.play("slide"));
  EXPECT_EQ(player.current_clip(), "slide");
  tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"start"}));
  // Sixty default frames make up the 1 s clip, so a frame is 1/60 s. After 1 + 29 frames the clip
  // is at 0.5 s, where value is 5 and the middle key is due.
  tree.advance_frames(29);
  EXPECT_NEAR(value, 5.0, 1e-9);
  EXPECT_EQ(log, (Log{"start", "half"}));
  EXPECT_EQ(position, Vec3{0.0});  // nearest keys hold until the next one
  tree.advance_frames(29);
  EXPECT_TRUE(finished.empty());
  // The sixtieth frame ends the clip. Value is compared exactly here, so rounding from sixty added
  // steps may not show in the final value.
  tree.advance_frames(1);
  EXPECT_EQ(value, 10.0);
  EXPECT_EQ(position, (Vec3{2, 0, 0}));
  EXPECT_EQ(log, (Log{"start", "half", "end"}));
  EXPECT_EQ(finished, (Log{"slide"}));
  EXPECT_FALSE(player.is_playing());
  // Reaching the end empties the current name, while the assigned name stays.
  EXPECT_EQ(player.current_clip(), "");
  EXPECT_EQ(player.assigned_clip(), "slide");
}

TEST_F(ClipFixture, BackwardsAndSpeedScale) {
  // At double speed the clip lasts 30 frames. After 1 + 14 of them it has moved 0.5 s back from
  // its end, so value is 5.
  player.set_speed_scale(2.0);
  player.play_backwards("slide");
  tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"end"}));
  tree.advance_frames(14);
  EXPECT_NEAR(value, 5.0, 1e-9);
  EXPECT_EQ(log, (Log{"end", "half"}));
  tree.advance_frames(15);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(log, (Log{"end", "half", "start"}));
  EXPECT_EQ(finished, (Log{"slide"}));
}

TEST_F(ClipFixture, QueuedClipFollowsAndStopClearsTheQueue) {
  player.queue("blink");  // nothing plays: starts at once
  player.queue("slide");
  EXPECT_EQ(player.current_clip(), "blink");
  tree.advance(0.25);
  EXPECT_EQ(finished, (Log{"blink"}));
  EXPECT_EQ(player.current_clip(), "slide");
  tree.advance(1.0);
  EXPECT_EQ(finished, (Log{"blink", "slide"}));

  player.play("slide");
  player.queue("blink");
  // Stopping halfway gives no finished report and drops the queued "blink", which the 2 s that
  // follow would have had ample time to play.
  tree.advance(0.5);
  player.stop();
  EXPECT_FALSE(player.is_playing());
  tree.advance(2.0);
  EXPECT_EQ(finished, (Log{"blink", "slide"}));
  EXPECT_FALSE(player.queue("missing"));
  EXPECT_FALSE(player.play("missing"));
}

TEST_F(ClipFixture, PlayingTheSameClipGoesOnButStopThenPlayRestarts) {
  player.play("slide");
  tree.advance(0.5);
  player.play("slide");
  EXPECT_NEAR(player.position(), 0.5, 1e-9);
  player.stop();
  player.play("slide");
  EXPECT_EQ(player.position(), 0.0);
  tree.advance(1.0);
  player.play("slide");  // ran to its end: starts over
  EXPECT_EQ(player.position(), 0.0);
  EXPECT_TRUE(player.is_playing());
}

TEST_F(ClipFixture, FollowsItsProcessModeWhilePaused) {
  tree.set_paused(true);
  player.play("slide");
  tree.advance(0.5);
  EXPECT_EQ(value, 0.0);
  player.set_process_mode(ProcessMode::ALWAYS);
  // The paused half second is not made up: time counts from the mode change, so value is 5 and not
  // 10.
  tree.advance(0.5);
  EXPECT_NEAR(value, 5.0, 1e-9);
}

TEST_F(ClipFixture, LoopingClipWrapsAndNeverFinishes) {
  Clip spin;
  spin.length = 0.5;
  spin.loop = true;
  spin.call_track({{0.0, [this] { log.push_back("lap"); }}});
  player.add_clip("spin", std::move(spin));
  player.play("spin");
  // Laps begin at 0, 0.5, 1.0 and 1.5 s, so 1.6 s fires the key at time 0 four times.
  tree.advance(1.6);
  EXPECT_EQ(log, (Log{"lap", "lap", "lap", "lap"}));
  EXPECT_TRUE(finished.empty());
  EXPECT_TRUE(player.is_playing());
}

TEST_F(ClipFixture, CallKeyThatPlaysAnotherClipTakesOver) {
  Clip hand_off;
  hand_off.length = 0.5;
  // Once "blink" takes over at 0.25 s, the later key of the replaced clip must not fire, and the
  // replaced clip sends no finished report.
  hand_off.call_track(
      {{0.25, [this] { player.play("blink"); }}, {0.3, [this] { log.push_back("never"); }}});
  player.add_clip("hand_off", std::move(hand_off));
  player.play("hand_off");
  tree.advance(1.0);
  EXPECT_EQ(log, (Log{"blink"}));
  EXPECT_EQ(finished, (Log{"blink"}));
}

// A call key may free the player that fires it, with the node it belongs to: the playback ends
// there, without the player touching itself again.
TEST(ClipPlayer, ACallKeyThatFreesItsPlayerEndsThePlayback) {
  for (const bool looping : {false, true}) {
    SceneTree tree;
    Node& holder = tree.root().add<Node>("Holder");
    auto& player = holder.add<ClipPlayer>();
    Log log;
    Clip leave;
    leave.length = 0.5;
    leave.loop = looping;
    leave.call_track({{0.25,
                       [&] {
                         log.push_back("leave");
                         tree.root().remove_child(holder).reset();
                       }},
                      {0.3, [&] { log.push_back("never"); }}});
    player.add_clip("leave", std::move(leave));
    player.play("leave");
    tree.advance(1.0, 1.0 / 2.0);  // one frame runs past both keys
    EXPECT_EQ(log, (Log{"leave"})) << (looping ? "looping" : "once");
    EXPECT_EQ(tree.get_node("/root/Holder"), nullptr);
  }
}

TEST_F(ClipFixture, CoroutineAwaitsTheFinishedReport) {
  auto& waiter = tree.root().add<Waiter>("Waiter");
  player.play("blink");
  // The wait has to begin before the advance that ends "blink", or the report would already be
  // over.
  waiter.wait_for(player);
  tree.advance(0.25);
  EXPECT_EQ(waiter.heard, "blink");
}
