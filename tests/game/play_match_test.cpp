// Matches of several rounds on a headless table: every table deals afresh from the match's seed
// text, the totals run on across rounds, the banner counts them, the panel names the winner and
// leads on; and the table's exits and pause hold when pressed at awkward moments.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/log.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/next_deal.hpp"
#include "game/play/round_result.hpp"
#include "game/seat/hand.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/table/card_body.hpp"
#include "tests/game/play_test_tree.hpp"

namespace vorlin {
namespace {

// A play tree that also holds the match's tally as a singleton of the tree. The tree owns the
// tally; `tally` is a plain pointer for the tests to look through. With no seed given, the tally
// gets an empty optional, and two such matches must deal differently.
struct MatchTree : test::PlayTree {
  explicit MatchTree(std::optional<std::string> seed = std::nullopt) {
    tally = &tree.add_singleton(std::make_unique<MatchTally>(std::move(seed)));
  }
  // Looks the table up afresh at each call, since going on to the next round puts another table in
  // the tree. The cast throws if the current scene is not a table, as it would be after leaving
  // for the menu.
  PlayGame& table() { return dynamic_cast<PlayGame&>(*tree.current_scene()); }
  MatchTally* tally = nullptr;
};

// What a table dealt: every seat's seed text and its deck order.
std::vector<std::string> deal_of(const PlayGame& table) {
  std::vector<std::string> deal;
  for (const Hand* hand : table.hand_nodes) {
    // One string per seat, such as "seed:A,B,", so that comparing two deals covers the seeds, the
    // cards and their order at once.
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
  // The deal's text is the seed, a slash and the round's number, so one seed still gives each
  // round of a match its own deal.
  EXPECT_EQ(seeded_a.tally->deal_text(), "replay/1");
}

TEST(PlayMatch, ThreeRoundsRunOnWithTheirTotalsAndEachDealsAnewTable) {
  MatchTree t("three");
  std::array<int, 4> sum{};
  // Empty at first, so round 1 differs from it in any case; from round 2 on the comparison is with
  // the table before.
  std::vector<std::string> before;
  t.open();
  for (int round = 1; round <= 3; ++round) {
    PlayGame& table = t.table();
    EXPECT_EQ(table.round_number(), round);
    EXPECT_NE(deal_of(table), before) << "round " << round << " deals a new table";
    before = deal_of(table);
    t.tree.advance(5.0);  // dealt and playing
    table.end_round_by_force();
    // Long enough for the banner to be written, and well before the tally, which the 25 seconds
    // below leave time for.
    t.tree.advance(0.5);
    EXPECT_EQ(table.round_end_display().banner->text(),
              "Round " + std::to_string(round) + " Over\nEnded early");
    t.tree.advance(25.0);
    ASSERT_TRUE(table.round_scores());
    // Adds up the rounds' scores apart from the tally, so the next line checks its running totals
    // and not just the last round.
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += (*table.round_scores())[i].total();
    EXPECT_EQ(t.tally->totals(), sum);

    RoundResultPanel& panel = table.result_panel();
    EXPECT_TRUE(panel.visible());
    EXPECT_FALSE(panel.headline().text().empty());
    EXPECT_EQ(panel.row(0).name->text(), "You");
    // The match column shows the sum over all rounds so far, not this round's points.
    EXPECT_EQ(panel.row(0).match->text(), std::to_string(sum[0]));
    EXPECT_NE(panel.deal_line().text().find("deal three/" + std::to_string(round)),
              std::string::npos);
    ASSERT_TRUE(panel.next_button().visible());
    EXPECT_EQ(panel.next_button().text(), "Next round");
    ASSERT_TRUE(panel.next_button().press());
    // The press only starts the leaving: the next table takes over during the second that follows,
    // and the loop fetches it again at its top.
    EXPECT_TRUE(table.leaving());
    t.tree.advance(1.0);
  }
  EXPECT_EQ(t.table().round_number(), 4);
  // Leaving and coming back starts a new match.
  t.open();
  // This table was opened without the next round being asked for, which is what makes the tally
  // start over at round 1 with no points.
  EXPECT_EQ(t.table().round_number(), 1);
  EXPECT_EQ(t.tally->totals(), (std::array<int, 4>{}));
}

TEST(PlayMatch, TheFirstSeatAheadAtTheTargetWinsTheMatch) {
  MatchTally tally("t");
  // Puts each seat's whole score into `played` and leaves the other parts at zero, so the total is
  // the number given.
  auto round_of = [](std::array<int, 4> totals) {
    RoundScores scores{};
    for (size_t i = 0; i < 4; ++i) scores[i].played = totals[i];
    return scores;
  };
  tally.open_table();
  tally.record_round(round_of({30, 40, 0, 0}));
  tally.record_round(round_of({30, 40, 0, 0}));  // once per round
  // Had the second call counted, the totals would stand at 60 and 80 and seat 1 would have won
  // already.
  EXPECT_EQ(tally.totals(), (std::array<int, 4>{30, 40, 0, 0}));
  EXPECT_FALSE(tally.match_winner());
  // Asking is what lets the next `open_table` carry the totals on. It is refused before the round
  // is recorded and once the match is won.
  ASSERT_TRUE(tally.ask_next_round());
  tally.open_table();
  EXPECT_EQ(tally.round(), 2);
  EXPECT_FALSE(tally.ask_next_round()) << "not before the round is tallied";
  tally.record_round(round_of({20, 10, 0, 0}));  // 50 and 50: a tie plays on
  EXPECT_FALSE(tally.match_winner());
  ASSERT_TRUE(tally.ask_next_round());
  tally.open_table();
  // 50 + 1 = 51 and 50 - 3 = 47: seat 0 is at the target and alone in the lead, so the tie is
  // broken.
  tally.record_round(round_of({1, -3, 0, 0}));
  EXPECT_EQ(tally.match_winner(), 0u);
  EXPECT_FALSE(tally.ask_next_round());

  RoundResult result;
  result.names = {"You", "Player 2", "Player 3", "Player 4"};
  result.you = 0;
  result.match_winner = 0;
  EXPECT_EQ(match_text(result), "You win the match!");
  // Another player who goes by "You" wins under that name, not as the local player.
  result.names[2] = "You";
  result.match_winner = 2;
  EXPECT_EQ(match_text(result), "You wins the match!");
  // With no winner yet, the text tells the target instead.
  result.match_winner.reset();
  EXPECT_EQ(match_text(result), "First to 50 points wins the match");
}

TEST(PlayMatch, OnlineTheHostsStandingCarriesTheMatchOnOrStartsANewOne) {
  MatchTally tally("t");
  auto round_of = [](std::array<int, 4> totals) {
    RoundScores scores{};
    for (size_t i = 0; i < 4; ++i) scores[i].played = totals[i];
    return scores;
  };
  tally.open_table();
  EXPECT_FALSE(tally.next_standing()) << "nothing follows before the tally";
  tally.record_round(round_of({10, 4, 0, -2}));
  // A standing is the number of the round to come and the totals it starts from, here round 2 with
  // the first round's points.
  EXPECT_EQ(tally.next_standing(), (MatchTally::Standing{2, {10, 4, 0, -2}}));
  // Takes the place of the tally's own round 2 and its totals; the table opened next starts from
  // these numbers.
  tally.continue_at({5, {1, 2, 3, 4}});  // the host's count stands
  tally.open_table();
  EXPECT_EQ(tally.round(), 5);
  EXPECT_EQ(tally.totals(), (std::array<int, 4>{1, 2, 3, 4}));
  // Seat 0 comes to 1 + 60 = 61, past the target and alone in the lead.
  tally.record_round(round_of({60, 0, 0, 0}));
  EXPECT_EQ(tally.next_standing(), MatchTally::Standing{}) << "a won match starts anew";
}

TEST(PlayMatch, TheNextDealKeepsThePlayersWhoStayedAndReadsOnlyWhatIsWellFormed) {
  const SeatList seats{{{"a", "host"}, {"b", "left"}, {"c", "_CPU_1"}, {"d", "stayed"}}};
  RandomNumberGenerator rng;
  rng.seed_from_text("next");
  // The predicate tells whether the player with that id is still there. A seat it turns down goes
  // to a CPU player, while the others keep their ids and places.
  const SeatList next = next_seat_list(
      seats, [](const std::string& id) { return id != "left"; }, rng);
  EXPECT_EQ(next[0].id, "host");
  EXPECT_EQ(next[1].id, "_CPU_2") << "a CPU id no other seat has";
  EXPECT_EQ(next[2].id, "_CPU_1");
  EXPECT_EQ(next[3].id, "stayed");
  // Every seat gets a new seed, even where its player stays, so the next deal differs and so does
  // the table id made from it.
  for (size_t i = 0; i < next.size(); ++i) EXPECT_NE(next[i].seed, seats[i].seed);
  EXPECT_NE(table_id_of(next), table_id_of(seats));

  // The first field is the id of the table this deal follows, by which a guest can tell whether
  // the deal is meant for its own table.
  const NextDeal deal{table_id_of(seats), {3, {5, -1, 0, 7}}, next};
  const std::optional<NextDeal> back = NextDeal::from_json(deal.to_json());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->after, deal.after);
  EXPECT_EQ(back->standing, deal.standing);
  EXPECT_EQ(back->seats[1].id, "_CPU_2");

  struct Case {
    const char* what;
    const char* key;
    nlohmann::json value;
  } broken[] = {
      {"no deal it follows", "after", 0},
      {"round 0", "round", 0},
      {"a round as text", "round", "2"},
      {"three totals", "totals", {1, 2, 3}},
      {"a total past reason", "totals", {1, 2, 3, 1e12}},
      {"a fractional total", "totals", {1, 2, 3, 0.5}},
      {"three seats", "hands", nlohmann::json::array({{{"seed", "x"}, {"id", "y"}}})},
      {"seats not a list", "hands", "hands"},
  };
  // Each case spoils one key of a copy of the good deal, so the refusal can only come from that
  // key. The log is captured anew each time, so an earlier case's error cannot count for a later
  // one.
  for (const Case& c : broken) {
    nlohmann::json d = deal.to_json();
    d[c.key] = c.value;
    LogCapture log;
    EXPECT_FALSE(NextDeal::from_json(d)) << c.what;
    EXPECT_TRUE(log.contains("Next deal", LogLevel::ERROR)) << c.what;
  }
  EXPECT_FALSE(NextDeal::from_json(nlohmann::json::array()));
}

// A guest's table takes the host's deal of the next table only for its own deal, and goes on to
// it only once its own tally is done, however early the deal arrives.
TEST(PlayMatch, AGuestHoldsTheHostsDealUntilItsOwnTallyIsDone) {
  MatchTree t("guest");
  const SeatList seats{
      {{"s1", "host-session"}, {"s2", "guest-session"}, {"s3", "_CPU_1"}, {"s4", "_CPU_2"}}};
  // The seats and this player's session must be in place before the table opens, as it deals from
  // them. The session matches the second seat, not the host's.
  t.match->match_data = {{"hands", seat_list_json(seats)}};
  t.match->my_session_id = "guest-session";
  t.match->my_peer_id = 2;
  t.match->set_transport([](int, const std::string&, const std::string&, const nlohmann::json&) {});
  PlayGame& table = t.open();
  ASSERT_TRUE(is_online_table(t.tree));
  EXPECT_TRUE(table.btn_force_vorlin().disabled());
  t.tree.advance(5.0);

  RandomNumberGenerator rng;
  const SeatList next = next_seat_list(
      seats, [](const std::string&) { return true; }, rng);
  // Builds the call's argument list, a single deal. Only the table it claims to follow varies; the
  // standing is round 2 with 3, 1, 4 and 1 points.
  auto deal_after = [&](std::int64_t after) {
    return nlohmann::json::array({NextDeal{after, {2, {3, 1, 4, 1}}, next}.to_json()});
  };
  // The call returns true for a deal that follows some other table as well, so the result does not
  // tell whether the deal was kept.
  ASSERT_TRUE(table.call_custom_rpc(PlayGame::NEXT_DEAL_METHOD, deal_after(12345)));
  ASSERT_TRUE(table.call_custom_rpc(PlayGame::NEXT_DEAL_METHOD, deal_after(table_id_of(seats))));
  t.tree.advance(1.0);
  EXPECT_FALSE(table.leaving()) << "the round has not ended here yet";

  table.round_over(nullptr);  // as the host's forced end arrives in its order
  t.tree.advance(30.0);
  EXPECT_EQ(t.match->match_data["hands"], seat_list_json(next));
  EXPECT_EQ(t.table().round_number(), 2) << "the tally done, the host's deal opened";
  // These are the totals the host sent, not the ones this guest added up from its own round.
  EXPECT_EQ(t.tally->totals(), (std::array<int, 4>{3, 1, 4, 1}));
  EXPECT_EQ(t.manager->table_id(), table_id_of(next));
}

TEST(PlayMatch, TheRoundsWinnerIsNamed) {
  // Seats 0 and 3 share a name on purpose: only the seat's index can tell the local player from
  // the other "You".
  const std::array<std::string, 4> names{"You", "Player 2", "Player 3", "You"};
  struct Case {
    std::array<int, 4> totals;
    const char* text;
  } cases[] = {
      {{5, 1, 2, 3}, "You win!"},
      {{1, 1, 2, 3}, "You wins"},  // another player who goes by "You"
      {{-10, -4, 2, -9}, "Player 3 wins"},
      {{3, 1, 3, 0}, "You and Player 3 tie"},
      {{0, 4, 4, 4}, "Player 2, Player 3 and You tie"},
      {{1, 1, 1, 1}, "A tie all round"},
  };
  for (const Case& c : cases) {
    RoundScores scores{};
    for (size_t i = 0; i < 4; ++i) scores[i].played = c.totals[i];
    // The last argument is the local player's seat. Ties name the seats in order, with "and"
    // before the last, and a tie of all four has a text of its own.
    EXPECT_EQ(round_winner_text(names, scores, 0), c.text);
  }
}

// Presses at awkward moments: each case counts the scenes built after the table opened.
TEST(PlayMatch, ExitsAndPauseHoldWhenPressedAtAwkwardMoments) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and work only through the table
    // they are handed.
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
         t.main_button().press();  // while the question stands
         t.leave_dialog().btn_yes().press();
         // The leaving has begun by now, so this press must neither ask again nor switch a second
         // time: one menu is built, not two.
         t.main_button().press();
       },
       false, 1, 0},
      {"back to start during the main menu's wipe is ignored",
       [](PlayGame& t) {
         t.main_button().press();
         t.leave_dialog().btn_yes().press();
         t.btn_back_to_start().press();
       },
       false, 1, 0},
  };
  for (const Case& c : cases) {
    MatchTree t;
    int menus = 0, splashes = 0;
    // Plain nodes take the place of the menu and the splash. Counting how often they are built
    // shows a double switch, which the scene left at the end would not.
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
    // Waits out the leaving wipe and a second more, so that a second switch set off by the extra
    // presses would be counted too.
    t.tree.advance(PlayGame::LEAVING_WIPE + 1.0);
    EXPECT_EQ(t.tree.is_paused(), c.paused_after) << c.what;
    EXPECT_EQ(menus, c.menus_built) << c.what;
    EXPECT_EQ(splashes, c.splashes_built) << c.what;
  }
}

}  // namespace
}  // namespace vorlin
