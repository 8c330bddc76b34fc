// The table's ways out and the questions before them: each names what it does on its button,
// ending a round early asks as leaving does, and the time of day goes on while the game stands
// still.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/play/play_game.hpp"
#include "game/play/table_exits.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "tests/game/play_test_tree.hpp"

namespace vorlin {
namespace {

// "hh:mm:ss"
bool reads_as_time_of_day(const std::string& text) {
  if (text.size() != 8) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool colon = i == 2 || i == 5;
    if (colon ? text[i] != ':' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

TEST(PlayExits, EachQuestionNamesWhatItsYesDoes) {
  test::PlayTree t;
  PlayGame& table = t.open();
  t.tree.advance(PlayGame::OPENING_WIPE + 0.5);
  ConfirmDialog& question = table.leave_dialog();
  const struct {
    ui::Button* exit;
    const char* yes;
  } cases[] = {{&table.btn_restart_game(), "Restart"},
               {&table.btn_back_to_start(), "Leave"},
               {&table.btn_force_vorlin(), "End round"},
               {&table.main_button(), "Leave"}};
  table.btn_pause().press();
  t.tree.advance(0.2);
  for (const auto& c : cases) {
    ASSERT_TRUE(c.exit->press()) << c.yes;
    ASSERT_TRUE(question.is_asking()) << c.yes;
    EXPECT_EQ(question.btn_yes().text(), c.yes);
    ASSERT_TRUE(question.btn_no().press());
  }
  EXPECT_EQ(t.tree.current_scene(), &table);
  EXPECT_FALSE(table.round_end_started());
}

TEST(PlayExits, ForceEndAsksAndStayKeepsTheRoundAndThePauseMenu) {
  test::PlayTree t;
  PlayGame& table = t.open();
  t.tree.advance(PlayGame::OPENING_WIPE + 0.5);
  ConfirmDialog& question = table.leave_dialog();
  table.btn_pause().press();
  t.tree.advance(0.2);
  ASSERT_TRUE(table.btn_force_vorlin().press());
  ASSERT_TRUE(question.is_asking());
  EXPECT_EQ(question.message().text(), TableExits::END_ROUND_TEXT);
  ASSERT_TRUE(question.btn_no().press());
  t.tree.advance(0.5);
  EXPECT_TRUE(table.pause_menu().visible());
  EXPECT_TRUE(t.tree.is_paused());
  EXPECT_FALSE(table.round_end_started());

  ASSERT_TRUE(table.btn_force_vorlin().press());
  ASSERT_TRUE(question.btn_yes().press());
  t.tree.advance(0.2);
  EXPECT_FALSE(table.pause_menu().visible());
  EXPECT_TRUE(table.round_end_started());
  EXPECT_FALSE(table.round_caller());
  // Once asked about a round, the question to leave is worded for leaving again.
  ASSERT_TRUE(table.main_button().press());
  EXPECT_EQ(question.message().text(), TableExits::LEAVE_MATCH_TEXT);
}

// A round that is over has nothing left to end: the pause menu over its tally leaves the force
// end out, and closes up where it stood.
TEST(PlayExits, ThePauseMenuOverTheTallyOffersNoForceEnd) {
  test::PlayTree t;
  PlayGame& table = t.open();
  t.tree.advance(PlayGame::OPENING_WIPE + 0.5);
  table.btn_pause().press();
  t.tree.advance(0.2);
  ASSERT_TRUE(table.btn_force_vorlin().press());
  ASSERT_TRUE(table.leave_dialog().btn_yes().press());
  for (int i = 0; i < 600 && !table.round_scores(); ++i) t.tree.advance(0.1);
  ASSERT_TRUE(table.round_scores()) << "the tally was shown";
  const double menu_height = table.pause_menu().size().y;

  table.btn_pause().press();
  t.tree.advance(0.2);
  ASSERT_TRUE(table.pause_menu().visible());
  EXPECT_FALSE(table.btn_force_vorlin().visible());
  EXPECT_TRUE(table.btn_back_to_game().visible());
  EXPECT_LT(table.pause_menu().size().y, menu_height) << "no gap where it stood";
}

// Frame hooks that draw nothing: the clocks are kept up only in a tree that is drawn.
struct DrawnTree : FrameHooks {
  void poll(SceneTree&) override {}
  void draw(SceneTree&) override {}
};

TEST(PlayExits, TheTimeOfDayGoesOnWhileTheGameIsPaused) {
  test::PlayTree t;
  DrawnTree drawn;
  t.tree.set_frame_hooks(&drawn);
  PlayGame& table = t.open();
  t.tree.advance(2.0);
  table.btn_pause().press();
  t.tree.advance(0.5);
  const std::string elapsed = table.elapsed_time_label().text();
  table.current_time_label().set_text("stale");
  t.tree.advance(1.1);
  EXPECT_TRUE(reads_as_time_of_day(table.current_time_label().text()))
      << table.current_time_label().text();
  EXPECT_EQ(table.elapsed_time_label().text(), elapsed) << "table time stands still";
}

}  // namespace
}  // namespace vorlin
