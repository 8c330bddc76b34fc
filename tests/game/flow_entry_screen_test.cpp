// The entry screen: its rain of 220 cards, its clocks and cameras, and the one hand-over to the
// main menu however often the player clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip_player.hpp"
#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/ui/label.hpp"
#include "game/flow/entry_screen.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/clock_text.hpp"
#include "game/shell/notices.hpp"
#include "game/shell/window_watcher.hpp"
#include "game/table/card_body.hpp"

namespace vorlin {
namespace {

// Runs a real EntryScreen inside a SceneTree and steps time by hand, so that falls, clips and
// scene changes can be checked at chosen moments. SetUp adds the singletons, registers the scenes
// and opens the entry screen before each test. Input goes in through the tree, and the tests then
// read the screen's own fields, its child nodes and the list of scene paths in shown_. The tree
// owns the screen and the singletons, so the raw pointers are borrowed, and screen_ must be
// fetched again after a scene change.
class EntryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
    changer_ = &tree_.add_singleton(std::make_unique<Changer>());
    watcher_ = &tree_.add_singleton(std::make_unique<WindowWatcher>());
    // The factory builds a new EntryScreen for a visit, which lets a test open the scene again and
    // start with nothing clicked.
    tree_.register_scene(std::string(scene_paths::ENTRY_SCREEN),
                         [](SceneTree&) { return std::make_unique<EntryScreen>(); });
    // A plain node is enough for the menu, because the tests look only at the path of the scene
    // shown.
    tree_.register_scene(std::string(scene_paths::MAIN_MENU),
                         [](SceneTree&) { return std::make_unique<Node>("main_menu"); });
    // Connected before the first change, so the entry screen itself is the first path in the list.
    tree_.scene_changed.connect([this] { shown_.push_back(tree_.current_scene_path()); });
    tree_.change_scene(std::string(scene_paths::ENTRY_SCREEN));
    tree_.advance_frames(1);
    screen_ = dynamic_cast<EntryScreen*>(tree_.current_scene());
    ASSERT_NE(screen_, nullptr);
  }

  // Sends a press with no release after it; the press alone is what leads on.
  void click(Vec2 at = {400, 300}) {
    tree_.push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, true, at}));
  }

  static bool falling(const CardBody& card) {
    return card.state_chart().is_active("motion", "fall");
  }

  SceneTree tree_;
  Changer* changer_ = nullptr;
  WindowWatcher* watcher_ = nullptr;
  EntryScreen* screen_ = nullptr;
  std::vector<std::string> shown_;
};

TEST_F(EntryScreenTest, CardsStartBetweenTwoAndFortyFiveEightAboveTheSpawnerAnyFaceAnyBack) {
  const auto& cards = screen_->cards();
  ASSERT_EQ(cards.size(), 220u);
  EXPECT_EQ(screen_->spawner().child_count(), 220u);
  const Vec3 spawner = screen_->spawner().global_position();
  double lowest = 1e9, highest = -1e9;
  // Backs are numbered from 1 to 4, so slot 0 stays unused and the number can serve as the index.
  std::vector<bool> backs(5, false);
  for (size_t i = 0; i < cards.size(); ++i) {
    const CardBody& card = *cards[i];
    const Vec3 start = card.initial_global_position - spawner;
    // The height follows from the card's place in the list: card 0 starts 2.0 above the spawner
    // and card 219 starts 2.0 + 0.2 * 219 = 45.8 above it.
    EXPECT_NEAR(start.y, 2.0 + 0.2 * static_cast<double>(i), 1e-9) << card.name();
    EXPECT_LE(std::abs(start.x), 7.0);
    EXPECT_LE(std::abs(start.z), 7.0);
    EXPECT_TRUE(card.ignore_forever);
    EXPECT_GE(card.curr_idx_x, 0);
    EXPECT_LE(card.curr_idx_x, 4);
    EXPECT_GE(card.curr_idx_y, 0);
    EXPECT_LE(card.curr_idx_y, 7);
    // ASSERT rather than EXPECT, because the number is used as an index into backs right after.
    ASSERT_GE(card.back_idx, 1);
    ASSERT_LE(card.back_idx, 4);
    backs[static_cast<size_t>(card.back_idx)] = true;
    lowest = std::min(lowest, start.y);
    highest = std::max(highest, start.y);
  }
  EXPECT_NEAR(lowest, 2.0, 1e-9);
  EXPECT_NEAR(highest, 45.8, 1e-9);
  EXPECT_TRUE(backs[1] && backs[2] && backs[3] && backs[4]);
}

TEST_F(EntryScreenTest, CardsFallAndSpinForEverComingBackToWhereTheyStarted) {
  const auto& cards = screen_->cards();
  tree_.advance_frames(2);  // the deferred second fall and the endless spin
  std::vector<double> previous;
  for (const CardBody* card : cards) {
    EXPECT_TRUE(falling(*card));
    EXPECT_TRUE(card->state_chart().is_active("side", "constantly_flipping"));
    previous.push_back(card->global_position().y);
  }
  // The lowest card reaches -20 after about three seconds and starts again from its spawn
  // point; watch for longer than the highest card's whole fall.
  int respawns = 0;
  for (int second = 0; second < 14; ++second) {
    tree_.advance(1.0);
    for (size_t i = 0; i < cards.size(); ++i) {
      const CardBody& card = *cards[i];
      ASSERT_TRUE(falling(card)) << card.name() << " at second " << second;
      const double y = card.global_position().y;
      EXPECT_NE(y, previous[i]) << card.name() << " stopped at second " << second;
      // The margin below -20 leaves room for a card that has just passed the limit and has not
      // been put back yet.
      EXPECT_GT(y, -20.0 - CardBody::FALL_SPEED);
      // A falling card only gets lower, so a greater height than a second ago means it went back
      // to its start.
      if (y > previous[i]) ++respawns;
      previous[i] = y;
    }
  }
  // The total is summed over all cards and seconds, and a card with a short fall can add to it
  // more than once.
  EXPECT_GE(respawns, 220);
}

TEST_F(EntryScreenTest, SeveralQuickClicksLeadToTheMainMenuOnceAfterTheClipAndTheWipe) {
  // Clicks come before and after a frame, and two fall within the same frame, to cover both ways a
  // repeat can arrive.
  click();
  tree_.advance_frames(1);
  click();
  click();
  tree_.advance_frames(1);
  click();
  EXPECT_TRUE(screen_->clicked);
  // Four clicks still leave the scale at 2, so it does not grow with each click.
  EXPECT_DOUBLE_EQ(screen_->clip_player().speed_scale(), 2.0);
  EXPECT_EQ(screen_->clip_player().current_clip(), "move_logo_start");

  // The two-second clip runs at double speed, then a two-second wipe covers the screen.
  tree_.advance(0.9);
  EXPECT_FALSE(tree_.is_paused());
  tree_.advance(0.3);
  EXPECT_TRUE(tree_.is_paused());  // the wipe holds the falling cards still
  click();
  tree_.advance(1.5);
  EXPECT_EQ(tree_.current_scene_path(), scene_paths::ENTRY_SCREEN);
  tree_.advance(0.6);
  EXPECT_EQ(tree_.current_scene_path(), scene_paths::MAIN_MENU);
  // Three more seconds give a second hand-over time to show itself, as an extra path in shown_,
  // and let the pause end.
  tree_.advance(3.0);
  const std::vector<std::string> expected{std::string(scene_paths::ENTRY_SCREEN),
                                          std::string(scene_paths::MAIN_MENU)};
  EXPECT_EQ(shown_, expected);
  EXPECT_FALSE(tree_.is_paused());
}

// A message at the bottom of the window (a damaged preferences file, say) pushes the prompt up
// rather than covering it, and the prompt comes back down once the messages are gone.
TEST_F(EntryScreenTest, ThePromptStaysClearOfTheMessagesAtTheBottom) {
  // The singleton is added while the screen is already up, so the prompt has to react to messages
  // that arrive later.
  Notices& notices = tree_.add_singleton(std::make_unique<Notices>());
  auto* prompt = dynamic_cast<ui::Label*>(screen_->find_child("PromptLabel"));
  ASSERT_NE(prompt, nullptr);
  // The place of the prompt with no messages, kept to compare with at the end.
  const ui::Rect2 alone = prompt->global_rect();
  const ui::Rect2 window{{0, 0}, tree_.viewport_size()};
  // Each pass posts one more message and keeps the earlier ones, so the prompt is tested against
  // every stack height up to MAX_SHOWN.
  for (int count = 1; count <= static_cast<int>(Notices::MAX_SHOWN); ++count) {
    SCOPED_TRACE(count);
    notices.post("Your preferences file was damaged and set aside " + std::to_string(count));
    tree_.advance_frames(2);
    const ui::Rect2 shown = prompt->global_rect();
    // Heights grow downwards, so a negative one would mean the prompt was pushed out at the top.
    EXPECT_GE(shown.position.y, 0.0);
    for (int i = 1; i <= count; ++i) {
      auto* line = dynamic_cast<ui::Label*>(screen_->find_child("Notice" + std::to_string(i)));
      ASSERT_NE(line, nullptr);
      EXPECT_TRUE(window.contains(line->global_rect().position));
      // The bottom edge of the prompt may touch the top edge of a message but not go below it.
      EXPECT_LE(shown.end().y, line->global_rect().position.y) << "message " << i;
    }
  }
  while (!notices.shown().empty()) notices.dismiss(0);
  tree_.advance_frames(2);
  // Compared exactly: the prompt must return to the same spot, without drift from having been
  // moved.
  EXPECT_EQ(prompt->global_rect().position.y, alone.position.y);
}

TEST_F(EntryScreenTest, OnlyALeftPressOrReturnOrSpaceLeadsOn) {
  // Each of these four differs from an accepted input in one respect: the wrong button, a release
  // of the left button, another key, and a release of Return.
  tree_.push_input(InputEvent(MouseButtonEvent{MouseButton::RIGHT, true, {10, 10}}));
  tree_.push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, false, {10, 10}}));
  tree_.push_input(InputEvent(KeyEvent{.keycode = 'a', .key_name = "A"}));
  tree_.push_input(InputEvent(KeyEvent{.keycode = 13, .key_name = "Return", .pressed = false}));
  tree_.advance(1.0);
  EXPECT_FALSE(screen_->clicked);
  EXPECT_FALSE(screen_->clip_player().is_playing());

  for (const auto& [code, name] : {std::pair{13, "Return"}, std::pair{32, "Space"}}) {
    // The screen remembers that it was clicked, so Space needs a new one after Return has been
    // tried.
    tree_.change_scene(std::string(scene_paths::ENTRY_SCREEN));  // a fresh visit
    tree_.advance_frames(1);
    screen_ = dynamic_cast<EntryScreen*>(tree_.current_scene());
    ASSERT_NE(screen_, nullptr);
    tree_.push_input(InputEvent(KeyEvent{.keycode = code, .key_name = name}));
    tree_.advance_frames(1);
    EXPECT_TRUE(screen_->clicked) << name;
    EXPECT_TRUE(screen_->clip_player().is_playing()) << name;
  }
}

TEST_F(EntryScreenTest, ClocksCountTheScreensTimeAndTheCameraFollowsTheWindowsShape) {
  // The tolerance on elapsed is tight, so the frame already run in SetUp must not add to the
  // count.
  tree_.advance(1.5);
  const auto* elapsed = screen_->get_node_as<ui::Label>("ElapsedTimeLabel");
  const auto* now = screen_->get_node_as<ui::Label>("CurrentTimeLabel");
  ASSERT_TRUE(elapsed && now);
  EXPECT_NEAR(screen_->elapsed, 1.5, 1e-6);
  EXPECT_EQ(elapsed->text(), running_elapsed_text(screen_->elapsed));
  EXPECT_EQ(elapsed_text(3.5), "Elapsed: 3.50");
  // The text depends on the hour at which the test runs, so only its length can be checked.
  EXPECT_EQ(now->text().size(), 8u);  // HH:MM:SS

  auto* landscape = screen_->get_node_as<Camera3D>("LandscapeCamera");
  auto* portrait = screen_->get_node_as<Camera3D>("PortraitCamera");
  ASSERT_TRUE(landscape && portrait);
  EXPECT_TRUE(landscape->is_current());
  tree_.set_viewport_size({600, 800});
  // The watcher is called directly, so the new size is noticed at once without running frames.
  watcher_->resize_watch();
  EXPECT_TRUE(portrait->is_current());
  // A square window counts as landscape: the portrait camera is for windows taller than wide, such
  // as 600 by 800. This also checks the way back from portrait.
  tree_.set_viewport_size({700, 700});
  watcher_->resize_watch();
  EXPECT_TRUE(landscape->is_current());
}

}  // namespace
}  // namespace vorlin
