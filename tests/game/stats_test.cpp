// The player's statistics: rounds added per level and read back at the next start, a damaged
// file set aside, and the screen reached from the main menu that empties them only after asking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/button.hpp"
#include "game/flow/main_menu.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/window_watcher.hpp"
#include "game/stats/player_stats.hpp"
#include "game/stats/statistics_panel.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// Follows a round from record_round into the file in the data directory, back out through
// PlayerStats::load and up to the cells of the statistics panel. The fixture points
// VORLIN_DATA_DIR at a directory named after the process and the test, so tests running side by
// side do not read each other's counts. Saved counts are checked with a new load, which shows that
// the file itself holds them. The menu test presses the buttons as a player would and compares
// both the shown text and the file.
class StatsTest : public ::testing::Test {
 protected:
  // data_env_ takes its path from dir_, so dir_ has to be declared before it: members are set up
  // in declaration order. Emptying the directory first clears what an earlier process with the
  // same id may have left behind.
  StatsTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-stats-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_env_("VORLIN_DATA_DIR", dir_.string()),
        resources_env_("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~StatsTest() override { fs::remove_all(dir_); }

  fs::path dir_;
  ScopedEnv data_env_;
  ScopedEnv resources_env_;
  // Declared last and so destroyed first, while both environment entries still stand.
  SceneTree tree_;
};

TEST_F(StatsTest, RoundsAddUpPerLevelAndComeBackAtTheNextStart) {
  EXPECT_TRUE(PlayerStats::load().empty());
  const RoundRecord rounds[] = {
      {CpuSpeed::LEARNING, true, 95.5, 10, false, false},
      {CpuSpeed::LEARNING, true, 81.25, 12, false, false},
      {CpuSpeed::LEARNING, false, 60.0, 4, true, true},
      {CpuSpeed::HARD, false, 50.0, 3, true, false},
  };
  for (const RoundRecord& round : rounds) ASSERT_TRUE(record_round(tree_, round));

  const PlayerStats stats = PlayerStats::load();
  // Cards add up over won and lost rounds alike: 10 + 12 + 4 = 26. The match counts come from the
  // third round alone, the one whose last two flags are set.
  const LevelStats& learning = stats.of(CpuSpeed::LEARNING);
  EXPECT_EQ(learning.rounds_played, 3);
  EXPECT_EQ(learning.rounds_won, 2);
  EXPECT_EQ(learning.matches_played, 1);
  EXPECT_EQ(learning.matches_won, 1);
  EXPECT_EQ(learning.fastest_round_won, 81.25);  // a lost round is never the fastest won
  EXPECT_EQ(learning.cards_to_centre, 26);
  const LevelStats& hard = stats.of(CpuSpeed::HARD);
  EXPECT_EQ(hard.rounds_played, 1);
  EXPECT_EQ(hard.rounds_won, 0);
  EXPECT_EQ(hard.matches_played, 1);
  EXPECT_EQ(hard.matches_won, 0);
  // The only HARD round was lost, so there is no fastest time at all, rather than a zero or its 50
  // seconds.
  EXPECT_FALSE(hard.fastest_round_won);
  EXPECT_EQ(stats.of(CpuSpeed::NORMAL), LevelStats{});
}

// The texts fail at different depths: no JSON, the wrong outer type, a count that is a string,
// more wins than rounds, a negative time. The last would parse as an empty object after its
// blanks, so its size is what rules it out.
TEST_F(StatsTest, ADamagedFileIsSetAsideAndTheCountingStartsAfresh) {
  const std::string damaged[] = {
      "{ not json",
      R"([1, 2])",
      R"({"levels": {"easy": {"rounds_played": "many"}}})",
      R"({"levels": {"easy": {"rounds_played": 1, "rounds_won": 5}}})",
      R"({"levels": {"hard": {"fastest_round_won": -3}}})",
      std::string(PlayerStats::MAX_FILE_BYTES + 1, ' ') + "{}",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 60));
    // Without this, the set-aside file of the previous case would still lie there and could pass
    // for this one's.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(write_file_atomic(PlayerStats::path(), text));
    LogCapture log;
    const PlayerStats stats = PlayerStats::load();
    EXPECT_TRUE(stats.empty());
    ASSERT_TRUE(stats.damaged_notice());
    EXPECT_NE(stats.damaged_notice()->find("stats.json.damaged"), std::string::npos);
    EXPECT_EQ(read_file(dir_ / "stats.json.damaged"), text);  // nothing of it is lost
    EXPECT_TRUE(log.contains("cannot be used", LogLevel::ERROR));
    // The next round starts a good file beside the kept one.
    ASSERT_TRUE(record_round(tree_, {CpuSpeed::EASY, true, 70.0, 10, false, false}));
    EXPECT_EQ(PlayerStats::load().of(CpuSpeed::EASY).rounds_won, 1);
  }
}

TEST_F(StatsTest, ARoundThatCannotBeSavedSaysSo) {
  // Linux lets no file be created in this directory, not even by root, so the save fails whoever
  // runs the test.
  ScopedEnv read_only("VORLIN_DATA_DIR", "/proc/self/fdinfo");
  LogCapture log;
  EXPECT_FALSE(record_round(tree_, {CpuSpeed::EASY, true, 70.0, 10, false, false}));
  EXPECT_TRUE(log.contains("could not be added to your statistics", LogLevel::ERROR));
}

TEST_F(StatsTest, TheMainMenuShowsTheStatisticsAndResetsThemOnlyAfterAsking) {
  ASSERT_TRUE(record_round(tree_, {CpuSpeed::NORMAL, true, 72.5, 11, true, true}));
  tree_.add_singleton(std::make_unique<PlayerPrefs>());
  tree_.add_singleton(std::make_unique<WindowWatcher>());
  auto owned = std::make_unique<MainMenu>("test-device");
  // Taken before the pointer is moved into the tree, which owns the menu from then on.
  MainMenu& menu = *owned;
  tree_.change_scene_to(std::move(owned));
  tree_.advance_frames(1);

  ASSERT_TRUE(menu.btn_stats().press());
  StatisticsPanel& panel = menu.stats_panel();
  EXPECT_TRUE(panel.visible());
  EXPECT_FALSE(menu.btn_ai().is_visible_in_tree());
  EXPECT_EQ(panel.cell(0, CpuSpeed::NORMAL), "1");
  EXPECT_EQ(panel.cell(3, CpuSpeed::NORMAL), "1");
  EXPECT_EQ(panel.cell(4, CpuSpeed::NORMAL), "72.50 s");
  EXPECT_EQ(panel.cell(5, CpuSpeed::NORMAL), "11");
  // No round was won at this level, so the cell shows a dash instead of a time.
  EXPECT_EQ(panel.cell(4, CpuSpeed::LEARNING), "-");

  // Keeping them changes nothing.
  ASSERT_TRUE(panel.btn_reset().press());
  EXPECT_TRUE(panel.reset_dialog().is_asking());
  ASSERT_TRUE(panel.reset_dialog().btn_no().press());
  EXPECT_EQ(PlayerStats::load().of(CpuSpeed::NORMAL).rounds_played, 1);
  ASSERT_TRUE(panel.btn_reset().press());
  ASSERT_TRUE(panel.reset_dialog().btn_yes().press());
  EXPECT_TRUE(PlayerStats::load().empty());
  EXPECT_EQ(panel.cell(0, CpuSpeed::NORMAL), "0");
  // With nothing left to empty, the button cannot be pressed a second time.
  EXPECT_TRUE(panel.btn_reset().disabled());

  ASSERT_TRUE(panel.btn_back().press());
  EXPECT_FALSE(panel.visible());
  EXPECT_TRUE(menu.btn_ai().is_visible_in_tree());
}

// With nothing played yet, the line saying so stands clear of the buttons below it, in a small,
// a common and a large window.
TEST_F(StatsTest, TheEmptyLineStandsClearOfTheButtons) {
  for (const Vec2 window : {Vec2{640, 400}, Vec2{1280, 800}, Vec2{2560, 1440}}) {
    SceneTree tree;
    // The size is set before the panel is added, so the panel is laid out for this window.
    tree.set_viewport_size(window);
    auto& panel = tree.root().add<StatisticsPanel>();
    panel.open();
    tree.advance_frames(1);
    const ui::Control* empty = panel.get_node_as<ui::Control>("LblEmpty");
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(empty->visible());
    const ui::Rect2 line = empty->global_rect();
    const ui::Rect2 panel_box = panel.global_rect();
    for (const ui::Button* button : {&panel.btn_reset(), &panel.btn_back()}) {
      const ui::Rect2 box = button->global_rect();
      // y grows downwards, so the line's lower edge must not pass the button's upper edge; half a
      // unit is left for rounding.
      EXPECT_LE(line.position.y + line.size.y, box.position.y + 0.5) << window.x;
    }
    EXPECT_GE(panel_box.position.y, -0.5) << window.x;
    EXPECT_LE(panel_box.position.y + panel_box.size.y, window.y + 0.5) << window.x;
  }
}

}  // namespace
}  // namespace vorlin
