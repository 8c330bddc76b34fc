// The round's end on a headless table: the banner, the line-up and darkening, and the tally's
// counts and places, all while the game stays paused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/clip_player.hpp"
#include "engine/io/log.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/panel.hpp"
#include "game/play/play_game.hpp"
#include "game/play/round_end.hpp"
#include "game/play/round_stats.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/seat/seat_label.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/stats/player_stats.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "game/table/portrait.hpp"
#include "tests/game/play_test_tree.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/table_fixture.hpp"

namespace vorlin {
namespace {

// A table dealt and then frozen, with the piles the tests arrange by hand.
class PlayRoundEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = &t_.open();
    // The opponents sit still (a step without a seat schedules no next one), so the piles
    // hold what the deal gave them until a test arranges them.
    for (CpuOpponent* cpu : table_->hand_cpus) cpu->hand = nullptr;
    t_.tree.advance(6.0);  // stacked, dealt, playing
    ASSERT_EQ(seat(0).score_pile->cards.size(), 10u);
    t_.tree.set_paused(true);
    // The tests lay the piles out by hand, which the table's model does not follow: the tally
    // shows the cards it finds.
    t_.manager->clear();
    CenterPlayMat& mat = table_->center_mat();
    for (Pile* pile : mat.can_enter_piles) moved_off_centre_ += pile->cards.size();
    mat.can_enter_piles.clear();
  }

  Hand& seat(size_t i) const { return *table_->hand_nodes[i]; }

  // Moves n cards from the top of one pile to the top of another, one by one.
  static void shift(Pile& from, Pile& to, size_t n) { from.move_top(n, to); }

  void end_round_for(size_t caller, double seconds = 20.0) {
    table_->round_over(table_->hand_nodes[caller]);
    t_.tree.advance(seconds);
    ASSERT_TRUE(table_->round_scores());
  }

  test::PlayTree t_;
  PlayGame* table_ = nullptr;
  size_t moved_off_centre_ = 0;
};

TEST_F(PlayRoundEnd, SeatWithThreeOnTheCentreAndSevenLeftReadsPlusThreeMinusSevenMinusFour) {
  Pile& zero = *table_->center_mat().piles[0];
  test::empty_pile(zero);
  shift(*seat(0).deal_pile, zero, 3);
  table_->center_mat().can_enter_piles = {&zero};
  shift(*seat(0).score_pile, *seat(0).deal_pile, seat(0).score_pile->cards.size() - 7);
  ASSERT_EQ(seat(0).score_pile->cards.size(), 7u);
  const std::vector<CardBody*> left = seat(0).score_pile->cards;
  const std::vector<CardBody*> played = zero.cards;

  end_round_for(0);
  Portrait& portrait = *seat(0).portrait;
  EXPECT_EQ(portrait.center_mat_score().text(), "+3");
  EXPECT_EQ(portrait.score_pile_score().text(), "-7");
  EXPECT_EQ(portrait.total_score().text(), "-4");
  EXPECT_EQ((*table_->round_scores())[0].total(), -4);

  // Played cards run from x + 1.1, top card first; the cards left start 1.3 beyond the longest
  // played row (M = 3), each 0.005 higher than the one before.
  const Vec3 g = portrait.global_position();
  EXPECT_NEAR(played.back()->global_position().x - g.x, 1.1, 1e-9);
  EXPECT_NEAR(played.front()->global_position().x - g.x, 1.3, 1e-9);
  EXPECT_NEAR(left.back()->global_position().x - g.x, 2.2 + 0.3 + 0.1, 1e-9);
  EXPECT_NEAR(left.front()->global_position().y - g.y, 0.1 + 0.005 * 7, 1e-9);
  EXPECT_NEAR(left.front()->global_rotation().z, CardBody::ROTATION_BACK, 1e-6);
  EXPECT_NEAR(portrait.total_score().global_position().x - g.x, 4.1 + 0.3, 1e-9);
  // Every other seat had no card on the centre.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(seat(i).portrait->center_mat_score().text(), "+0");
}

TEST_F(PlayRoundEnd, WithNoCardOnTheCentreTheRowsOfCardsLeftStartAtTwoPointThree) {
  shift(*seat(1).score_pile, *seat(1).deal_pile, seat(1).score_pile->cards.size());
  end_round_for(1);
  for (size_t i = 0; i < 4; ++i) {
    Portrait& portrait = *seat(i).portrait;
    const Vec3 g = portrait.global_position();
    EXPECT_EQ(portrait.center_mat_score().text(), "+0") << i;
    EXPECT_NEAR(portrait.center_mat_score().global_position().x - g.x, 1.1, 1e-9) << i;
    if (i == 1) continue;
    const Pile& score = *seat(i).score_pile;
    ASSERT_FALSE(score.cards.empty());
    EXPECT_NEAR(score.cards.back()->global_position().x - g.x, 2.3, 1e-9) << i;
    EXPECT_EQ(portrait.score_pile_score().text(), "-" + std::to_string(score.cards.size())) << i;
  }
  // The calling seat's score pile is empty: -0, and its total is its played count.
  Portrait& caller = *seat(1).portrait;
  EXPECT_EQ(caller.score_pile_score().text(), "-0");
  EXPECT_NEAR(caller.score_pile_score().global_position().x - caller.global_position().x, 2.3,
              1e-9);
  EXPECT_EQ(caller.total_score().text(), "0");
}

TEST_F(PlayRoundEnd, CentreCardsAreCountedPileByPileFromTheTopAcrossPiles) {
  CenterPlayMat& mat = table_->center_mat();
  Pile& first = *mat.piles[0];
  Pile& second = *mat.piles[1];
  test::empty_pile(first);
  test::empty_pile(second);
  shift(*seat(2).deal_pile, first, 2);
  shift(*seat(0).deal_pile, second, 1);
  shift(*seat(2).deal_pile, second, 2);
  mat.can_enter_piles = {&first, &second};
  const CardBody* last_counted = second.cards[1];  // under it lies seat 1's card
  end_round_for(0);
  EXPECT_EQ(seat(2).portrait->center_mat_score().text(), "+4");
  EXPECT_EQ(seat(0).portrait->center_mat_score().text(), "+1");
  const Vec3 g = seat(2).portrait->global_position();
  EXPECT_NEAR(last_counted->global_position().x - g.x, 1.0 + 0.1 * 4, 1e-9);
}

TEST_F(PlayRoundEnd, DisplayRunsWhilePausedAndLeavesTheTableDarkenedAndLinedUp) {
  seat(2).vorlin_label->set_shown(true);
  table_->round_over(table_->hand_nodes[2]);
  // Where the display takes its spot: the tally may frame the camera afresh once it is done.
  const Vec3 p = table_->landscape_camera().get_node_as<Node3D>("PortraitSpot")->global_position();
  const RoundEndDisplay& display = table_->round_end_display();
  EXPECT_TRUE(t_.tree.is_paused());
  EXPECT_TRUE(display.banner->visible());
  EXPECT_EQ(display.banner->text(), "Round 1 Over\nPlayer 3 called Vorlin!");
  t_.tree.advance(4.05);
  EXPECT_EQ(table_->clip_player().current_clip(), "move_to_end");
  EXPECT_FALSE(table_->round_scores());
  t_.tree.advance(16.0);
  ASSERT_TRUE(table_->round_scores());
  EXPECT_TRUE(t_.tree.is_paused());
  EXPECT_FALSE(display.banner->visible());
  EXPECT_FALSE(seat(2).vorlin_label->shown());
  for (const Label3D* heading :
       {display.played_heading, display.left_heading, display.total_heading})
    EXPECT_TRUE(heading->visible());
  const Color dark = display.overlay->material_override()->albedo_color;
  EXPECT_NEAR(dark.r, 0x1f / 255.0, 1e-6);
  EXPECT_NEAR(dark.a, 0xee / 255.0, 1e-6);
  for (size_t i = 0; i < 4; ++i) {
    const Vec3 g = seat(i).portrait->global_position();
    EXPECT_NEAR(g.x, p.x, 1e-9);
    EXPECT_NEAR(g.z, p.z + 1.2 + 1.2 * i, 1e-9);
    EXPECT_TRUE(seat(i).portrait->total_score().visible());
  }
}

TEST_F(PlayRoundEnd, ForceEndFromThePauseMenuEndsTheRoundWithNobodyNamedAsCaller) {
  t_.tree.set_paused(false);
  ASSERT_FALSE(seat(0).score_pile->cards.empty());
  ASSERT_TRUE(table_->btn_pause().press());
  ASSERT_TRUE(table_->btn_force_vorlin().press());
  // The question comes first where the exit asks; yes goes on.
  if (table_->leave_dialog().is_asking()) {
    ASSERT_TRUE(table_->leave_dialog().btn_yes().press());
  }
  EXPECT_FALSE(table_->pause_menu().visible());
  EXPECT_FALSE(table_->round_end_started());  // after the 0.1 s wipe
  t_.tree.advance(0.2);
  ASSERT_TRUE(table_->round_end_started());
  EXPECT_FALSE(table_->round_caller());
  EXPECT_EQ(table_->round_end_display().banner->text(), "Round 1 Over\nEnded early");
  t_.tree.advance(20.0);
  EXPECT_TRUE(table_->round_scores());
  EXPECT_TRUE(t_.tree.is_paused());
}

TEST_F(PlayRoundEnd, ASecondCallDuringTheDisplayIsIgnored) {
  table_->round_over(table_->hand_nodes[0]);
  LogCapture log;
  table_->round_over(table_->hand_nodes[3]);
  EXPECT_EQ(table_->round_caller(), 0u);
  EXPECT_TRUE(log.contains("already ended"));
  t_.tree.advance(20.0);
  EXPECT_EQ(table_->round_end_display().banner->visible(), false);
  EXPECT_EQ(seat(0).portrait->total_score().text(),
            std::to_string((*table_->round_scores())[0].total()));
}

// "Back to game" after the tally resumes the table, but the round is over: no opponent plays
// on, the player cannot pick a card or turn the deal pile, and the tally's rows stay whole.
TEST(RoundEndResumed, NobodyPlaysOnAfterTheTally) {
  test::PlayTree t;
  PlayGame& table = t.open();
  t.tree.advance(20.0);  // the opponents are playing
  // The round ends while a card is on its way to a pile.
  auto a_card_flies = [&] {
    for (Hand* hand : table.hand_nodes)
      for (CardBody* card : hand->cards)
        if (card->tweening) return true;
    return false;
  };
  for (int frame = 0; frame < 600 && !a_card_flies(); ++frame) t.tree.advance_frames(1);
  ASSERT_TRUE(a_card_flies());
  table.round_over(table.hand_nodes[1]);
  t.tree.advance(25.0);  // the whole display
  ASSERT_TRUE(table.round_scores());
  std::vector<std::vector<CardBody*>> piles;
  auto snapshot = [&] {
    std::vector<std::vector<CardBody*>> now;
    for (Hand* hand : table.hand_nodes) {
      for (Pile* pile : hand->all_piles()) now.push_back(pile->cards);
      now.push_back(hand->score_pile->cards);
    }
    for (Pile* pile : table.center_mat().can_enter_piles) now.push_back(pile->cards);
    return now;
  };
  auto card_places = [&] {
    std::vector<Vec3> places;
    for (Hand* hand : table.hand_nodes)
      for (CardBody* card : hand->cards) places.push_back(card->global_position());
    return places;
  };
  piles = snapshot();
  const std::vector<Vec3> places = card_places();

  ASSERT_TRUE(table.btn_pause().press());
  ASSERT_TRUE(table.btn_back_to_game().press());
  LogCapture log;
  t.tree.advance(60.0);
  EXPECT_FALSE(t.tree.is_paused());
  EXPECT_EQ(snapshot(), piles);
  EXPECT_EQ(card_places(), places);
  EXPECT_FALSE(log.contains("declares victory"));
  EXPECT_FALSE(log.contains("already ended"));
  for (Hand* hand : table.hand_nodes) {
    EXPECT_FALSE(hand->is_playing);
    EXPECT_FALSE(hand->pop_top_label->shown());
    EXPECT_FALSE(hand->reverse_label->shown());
    EXPECT_FALSE(hand->deal_pile->pointer_enabled);
    EXPECT_FALSE(hand->score_pile->count_label().visible());
  }
  EXPECT_FALSE(table.cursor_marker().can_process());
}

TEST(RoundEndText, BannerCountsTheRoundAndNamesTheCallerIfAny) {
  EXPECT_EQ(round_over_banner_text(3, "Player 4"), "Round 3 Over\nPlayer 4 called Vorlin!");
  EXPECT_EQ(round_over_banner_text(1, std::nullopt), "Round 1 Over\nEnded early");
}

}  // namespace
}  // namespace vorlin

namespace vorlin {
namespace {

TEST_F(PlayRoundEnd, TheLocalSeatsOfflineRoundIsAddedToTheStatisticsOnce) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorlin-round-stats-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  test::ScopedEnv data_env("VORLIN_DATA_DIR", dir.string());
  ASSERT_EQ(table_->local_index, 0);
  // The local seat: three cards on the centre and seven left, ahead of every other seat's ten.
  Pile& zero = *table_->center_mat().piles[0];
  test::empty_pile(zero);
  shift(*seat(0).deal_pile, zero, 3);
  table_->center_mat().can_enter_piles = {&zero};
  shift(*seat(0).score_pile, *seat(0).deal_pile, seat(0).score_pile->cards.size() - 7);

  end_round_for(0);
  t_.tree.advance(5.0);  // the tally stays up: nothing more is counted
  const PlayerStats stats = PlayerStats::load();
  const LevelStats& level = stats.of(CpuSpeed::NORMAL);
  EXPECT_EQ(level.rounds_played, 1);
  EXPECT_EQ(level.rounds_won, 1);
  EXPECT_EQ(level.cards_to_centre, 3);
  ASSERT_TRUE(level.fastest_round_won);
  EXPECT_NEAR(*level.fastest_round_won, 6.0, 0.5);  // called when play had run six seconds
  EXPECT_EQ(level.matches_played, 0);               // no match is counted at this table
  std::filesystem::remove_all(dir);
}

TEST(PlayRoundStats, OnlyASoleLeaderWinsTheRound) {
  struct Case {
    std::array<int, SEAT_COUNT> played;
    bool won;
  };
  const Case cases[] = {
      {{5, 0, 0, 0}, true},   // alone ahead
      {{5, 5, 0, 0}, false},  // shares the lead
      {{0, 5, 0, 0}, false},  // behind
      {{0, 0, 0, 0}, false},  // a tie all round
  };
  for (const Case& c : cases) {
    RoundScores scores{};
    for (size_t i = 0; i < scores.size(); ++i) scores[i] = {c.played[i], 2};
    const RoundRecord record = round_record(scores, 0, CpuSpeed::HARD, 42.0, nullptr);
    EXPECT_EQ(record.won, c.won) << c.played[0] << "," << c.played[1];
    EXPECT_EQ(record.cards_to_centre, c.played[0]);
    EXPECT_EQ(record.level, CpuSpeed::HARD);
    EXPECT_FALSE(record.match_over);
  }
}

}  // namespace
}  // namespace vorlin
