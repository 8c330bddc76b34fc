// Matches of several rounds on a headless table: every table deals afresh from the match's seed
// text, the totals run on across rounds, the banner counts them, the panel names the winner and
// leads on; and the table's exits and pause hold when pressed at awkward moments.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/label_3d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/round_result.hpp"
#include "game/seat/hand.hpp"
#include "game/table/card_body.hpp"
#include "tests/game/play_test_tree.hpp"

namespace vorlin {
namespace {

struct MatchTree : test::PlayTree {
  explicit MatchTree(std::optional<std::string> seed = std::nullopt) {
    tally = &tree.add_singleton(std::make_unique<MatchTally>(std::move(seed)));
  }
  PlayGame& table() { return dynamic_cast<PlayGame&>(*tree.current_scene()); }
  MatchTally* tally = nullptr;
};

// What a table dealt: every seat's seed text and its deck order.
std::vector<std::string> deal_of(const PlayGame& table) {
  std::vector<std::string> deal;
  for (const Hand* hand : table.hand_nodes) {
    std::string order = hand->seed_text + ":";
    for (const CardBody* card : hand->cards) order += card->name() + ",";
    deal.push_back(order);
  }
  return deal;
}

TEST(PlayMatch, EveryStartDealsAfreshAndTheSameSeedDealsTheSameAgain) {
  MatchTree first, second, seeded_a("replay"), seeded_b("replay");
  EXPECT_NE(deal_of(first.open()), deal_of(second.open()));
  const std::vector<std::string> replay = deal_of(seeded_a.open());
  EXPECT_EQ(deal_of(seeded_b.open()), replay);
  EXPECT_EQ(seeded_a.tally->deal_text(), "replay/1");
}

TEST(PlayMatch, ThreeRoundsRunOnWithTheirTotalsAndEachDealsAnewTable) {
  MatchTree t("three");
  std::array<int, 4> sum{};
  std::vector<std::string> before;
  t.open();
  for (int round = 1; round <= 3; ++round) {
    PlayGame& table = t.table();
    EXPECT_EQ(table.round_number(), round);
    EXPECT_NE(deal_of(table), before) << "round " << round << " deals a new table";
    before = deal_of(table);
    t.tree.advance(5.0);  // dealt and playing
    table.end_round_by_force();
    t.tree.advance(0.5);
    EXPECT_EQ(table.round_end_display().banner->text(),
              "Round " + std::to_string(round) + " Over\nEnded early");
    t.tree.advance(25.0);
    ASSERT_TRUE(table.round_scores());
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += (*table.round_scores())[i].total();
    EXPECT_EQ(t.tally->totals(), sum);

    RoundResultPanel& panel = table.result_panel();
    EXPECT_TRUE(panel.visible());
    EXPECT_FALSE(panel.headline().text().empty());
    EXPECT_EQ(panel.row(0).name->text(), "You");
    EXPECT_EQ(panel.row(0).match->text(), std::to_string(sum[0]));
    EXPECT_NE(panel.deal_line().text().find("deal three/" + std::to_string(round)),
              std::string::npos);
    ASSERT_TRUE(panel.next_button().visible());
    EXPECT_EQ(panel.next_button().text(), "Next round");
    ASSERT_TRUE(panel.next_button().press());
    EXPECT_TRUE(table.leaving());
    t.tree.advance(1.0);
  }
  EXPECT_EQ(t.table().round_number(), 4);
  // Leaving and coming back starts a new match.
  t.open();
  EXPECT_EQ(t.table().round_number(), 1);
  EXPECT_EQ(t.tally->totals(), (std::array<int, 4>{}));
}

TEST(PlayMatch, TheFirstSeatAheadAtTheTargetWinsTheMatch) {
  MatchTally tally("t");
  auto round_of = [](std::array<int, 4> totals) {
    RoundScores scores{};
    for (size_t i = 0; i < 4; ++i) scores[i].played = totals[i];
    return scores;
  };
  tally.open_table();
  tally.record_round(round_of({30, 40, 0, 0}));
  tally.record_round(round_of({30, 40, 0, 0}));  // once per round
  EXPECT_EQ(tally.totals(), (std::array<int, 4>{30, 40, 0, 0}));
  EXPECT_FALSE(tally.match_winner());
  ASSERT_TRUE(tally.ask_next_round());
  tally.open_table();
  EXPECT_EQ(tally.round(), 2);
  EXPECT_FALSE(tally.ask_next_round()) << "not before the round is tallied";
  tally.record_round(round_of({20, 10, 0, 0}));  // 50 and 50: a tie plays on
  EXPECT_FALSE(tally.match_winner());
  ASSERT_TRUE(tally.ask_next_round());
  tally.open_table();
  tally.record_round(round_of({1, -3, 0, 0}));
  EXPECT_EQ(tally.match_winner(), 0u);
  EXPECT_FALSE(tally.ask_next_round());

  RoundResult result;
  result.names = {"You", "Player 2", "Player 3", "Player 4"};
  result.match_winner = 0;
  EXPECT_EQ(match_text(result), "You win the match!");
  result.match_winner.reset();
  EXPECT_EQ(match_text(result), "First to 50 points wins the match");
}

TEST(PlayMatch, TheRoundsWinnerIsNamed) {
  const std::array<std::string, 4> names{"You", "Player 2", "Player 3", "Player 4"};
  struct Case {
    std::array<int, 4> totals;
    const char* text;
  } cases[] = {
      {{5, 1, 2, 3}, "You win!"},
      {{-10, -4, 2, -9}, "Player 3 wins"},
      {{3, 1, 3, 0}, "You and Player 3 tie"},
      {{0, 4, 4, 4}, "Player 2, Player 3 and Player 4 tie"},
      {{1, 1, 1, 1}, "A tie all round"},
  };
  for (const Case& c : cases) {
    RoundScores scores{};
    for (size_t i = 0; i < 4; ++i) scores[i].played = c.totals[i];
    EXPECT_EQ(round_winner_text(names, scores), c.text);
  }
}

// Presses at awkward moments: each case counts the scenes built after the table opened.
TEST(PlayMatch, ExitsAndPauseHoldWhenPressedAtAwkwardMoments) {
  struct Case {
    const char* what;
    void (*press)(PlayGame&);
    bool paused_after;
    int menus_built;
    int splashes_built;
  } cases[] = {
      {"pause during the opening wipe holds", [](PlayGame& t) { t.btn_pause().press(); }, true, 0,
       0},
      {"main menu twice switches once",
       [](PlayGame& t) {
         t.main_button().press();
         t.main_button().press();
       },
       false, 1, 0},
      {"back to start during the main menu's wipe is ignored",
       [](PlayGame& t) {
         t.main_button().press();
         t.btn_back_to_start().press();
       },
       false, 1, 0},
  };
  for (const Case& c : cases) {
    MatchTree t;
    int menus = 0, splashes = 0;
    t.tree.register_scene(std::string(scene_paths::MAIN_MENU), [&](SceneTree&) {
      ++menus;
      return std::make_unique<Node>("main_menu");
    });
    t.tree.register_scene(std::string(scene_paths::SPLASH_STARTER), [&](SceneTree&) {
      ++splashes;
      return std::make_unique<Node>("splash_starter");
    });
    PlayGame& table = t.open();
    t.tree.advance(0.3);  // inside the 2 s opening wipe
    c.press(table);
    t.tree.advance(PlayGame::LEAVING_WIPE + 1.0);
    EXPECT_EQ(t.tree.is_paused(), c.paused_after) << c.what;
    EXPECT_EQ(menus, c.menus_built) << c.what;
    EXPECT_EQ(splashes, c.splashes_built) << c.what;
  }
}

}  // namespace
}  // namespace vorlin
