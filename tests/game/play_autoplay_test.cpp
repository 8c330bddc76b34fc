// The headless simulator: whole rounds played by four CPU seats, the same rounds from the same
// seed text, the cap on rounds nobody finishes, and the card bookkeeping checked after each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/render/sdl_on_demand.hpp"
#include "game/model/table_reading.hpp"
#include "game/model/table_snapshot.hpp"
#include "game/moves/move_manager.hpp"
#include "game/play/autoplay.hpp"
#include "game/play/play_game.hpp"
#include "game/play/table_invariants.hpp"
#include "game/seat/hand.hpp"
#include "game/stats/player_stats.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "tests/game/play_test_tree.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

// Adds the played and left cards of every seat. A round without any scores gives zero, so a
// positive sum shows that the scores were filled in.
int cards_counted(const SimulatedRound& round) {
  int n = 0;
  for (const RoundScore& s : round.scores) n += s.played + s.left;
  return n;
}

TEST(PlayAutoplay, TheHeaderStaysOneLineWhateverTheSeedHolds) {
  EXPECT_EQ(autoplay_header("ci", 20), "autoplay: seed \"ci\", 20 round(s)");
  // A raw line break in the seed would print a second line that reads like a round's report. The
  // break, the quote and the backslash are therefore all written as escapes.
  EXPECT_EQ(autoplay_header("a\nround 1: forged\"\\", 1),
            "autoplay: seed \"a\\nround 1: forged\\\"\\\\\", 1 round(s)");
  // The length is given because a plain literal would end at the zero character and leave just the
  // letter a. The four characters are a, zero, b and carriage return.
  EXPECT_EQ(autoplay_header(std::string("a\0b\r", 4), 1),
            "autoplay: seed \"a\\u0000b\\r\", 1 round(s)");
}

TEST(PlayAutoplay, OneRoundWithAFixedSeedEndsWithTheTableSound) {
  ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  TableSimulator first("abc");
  const SimulatedRound round = first.play_round(1);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(round.problems.empty()) << round.problems.front();
  EXPECT_FALSE(round.stalled);
  EXPECT_GT(round.seconds, 5.0);
  EXPECT_GT(cards_counted(round), 0);
  const std::string report = round_report(round);
  EXPECT_NE(report.find("round 1: Player 1 played "), std::string::npos) << report;

  // A new simulator with the same seed must give the same report, letter for letter. Any random
  // choice or timing that does not follow from the seed can show up here as a difference.
  TableSimulator again("abc");
  EXPECT_EQ(round_report(again.play_round(1)), report);
  // A headless round never reaches for the window's libraries.
  EXPECT_FALSE(sdl_loaded());
}

TEST(PlayAutoplay, TheSimulatorsRoundsAddNothingToTheStatistics) {
  ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  // The process id keeps test runs at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorlin-sim-stats-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // Set before the simulator exists, so that anything it saved would land in this empty directory
  // and not among the user's own statistics.
  test::ScopedEnv data_env("VORLIN_DATA_DIR", dir.string());
  TableSimulator simulator("abc");
  ASSERT_TRUE(simulator.play_round(1).problems.empty());
  EXPECT_TRUE(PlayerStats::load().empty());
  // Empty statistics alone could also come from a file with nothing in it, so the file itself must
  // be absent too.
  EXPECT_FALSE(std::filesystem::exists(PlayerStats::path()));
  std::filesystem::remove_all(dir);
}

TEST(PlayAutoplay, ARoundNobodyFinishesIsEndedByForceAtTheCap) {
  ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  TableSimulator simulator("cap");
  // The second argument caps the round at eight seconds, too few for any seat to finish. Being
  // stalled is a result of its own and not a problem: the cards must still add up after the forced
  // end.
  const SimulatedRound round = simulator.play_round(1, 8.0);
  EXPECT_TRUE(round.stalled);
  EXPECT_EQ(round.caller, "Player 1");
  EXPECT_TRUE(round.problems.empty());
  EXPECT_NE(round_report(round).find("stalled"), std::string::npos);
  // The next round opens a fresh table.
  const SimulatedRound next = simulator.play_round(2, 8.0);
  EXPECT_TRUE(next.problems.empty());
}

TEST(PlayAutoplay, InvariantCheckNamesACardListedTwiceOrByNoPile) {
  test::PlayTree t;
  PlayGame& table = t.open();
  t.tree.advance(2.9);  // every card stacked on its deal pile, none dealt yet
  EXPECT_TRUE(check_table_invariants(table).empty());
  EXPECT_TRUE(
      check_model_matches_table(table, t.tree.find_singleton<MoveManager>()->table_model().state())
          .empty());

  // The piles' verbs never break the table, so the test breaks its list behind their back.
  Pile& deal = *table.hand_nodes[1]->deal_pile;
  // The cast reaches past the const list, so neither the card's own state nor the model learns of
  // the change, and the checks have something to find.
  auto& list = const_cast<std::vector<CardBody*>&>(deal.cards);
  CardBody* card = list.back();
  list.push_back(card);
  auto problems = check_table_invariants(table);
  // One extra entry breaks two rules: the pile holds the card twice, and the count over all piles
  // comes to two, although both entries are in the same pile.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("twice"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("listed by 2 piles"), std::string::npos) << problems[1];
  // The scene no longer shows the model's table, and the check says where.
  const model::TableState& state = t.tree.find_singleton<MoveManager>()->table_model().state();
  const std::vector<std::string> apart = check_model_matches_table(table, state);
  // The model was not touched, so only the changed pile differs. Index 1 belongs to Hand2, since
  // the names count from one.
  ASSERT_EQ(apart.size(), 1u);
  EXPECT_NE(apart[0].find("Hand2/CardPile shows other cards"), std::string::npos) << apart[0];

  // The first pop removes the duplicate and the second the card itself, which leaves it on no pile
  // at all.
  list.pop_back();
  list.pop_back();
  problems = check_table_invariants(table);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("listed by 0 piles"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace vorlin

namespace vorlin {
namespace {

// A round's log replays on the model alone to the same score and fingerprint; a log whose moves
// were tampered with is refused at the first move the rules refuse.
TEST(PlayAutoplay, ARecordedRoundReplaysOnTheModelAlone) {
  ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  TableSimulator simulator("replay");
  const SimulatedRound round = simulator.play_round(1);
  ASSERT_TRUE(round.problems.empty()) << round.problems.front();
  const model::RoundLog& log = round.log;
  EXPECT_EQ(log.seats.size(), 4u);
  EXPECT_EQ(log.tally, round_report(round));
  EXPECT_GT(log.moves.size(), 160u + 52u);

  std::string fault;
  // The log goes through text and back, not just through a JSON object, so the moves compared
  // below are those that a saved file would give.
  const std::optional<model::RoundLog> read =
      model::read_round_log(nlohmann::json::parse(model::round_log_json(log).dump()), &fault);
  ASSERT_TRUE(read) << fault;
  EXPECT_EQ(read->moves, log.moves);
  // The replay starts from the moves alone. It holds a state only if every move was accepted;
  // otherwise the refusal says why.
  const model::Replayed replayed = model::replay_moves(read->moves);
  ASSERT_TRUE(replayed.state) << replayed.refusal;
  EXPECT_EQ(model::fingerprint(*replayed.state), log.fingerprint);
  // A whole round's table, histories and all.
  EXPECT_LT(model::snapshot_text(*replayed.state).size(), 16u * 1024u);
  const model::RoundScore score = model::score_round(*replayed.state);
  for (size_t i = 0; i < score.size(); ++i) EXPECT_EQ(score[i].total(), round.scores[i].total());

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorlin_replay_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(write_file_atomic(dir / "round.json", model::round_log_json(log).dump()));
  // Zero means the replay agreed with the log; the failing files further down must each give
  // another value.
  EXPECT_EQ(model::run_round_replay(dir / "round.json"), 0);

  model::RoundLog tampered = log;
  auto play = std::find_if(tampered.moves.begin(), tampered.moves.end(),
                           [](const model::TableMove& m) { return m.type == MoveType::PILE_MOVE; });
  ASSERT_NE(play, tampered.moves.end());
  // Hands the first card play to the next seat, wrapping from the last to the first. The move
  // itself is unchanged, but the wrong seat now makes it, and the rules must refuse that.
  play->seat = (play->seat + 1) % SEAT_COUNT;
  EXPECT_NE(model::replay_moves(tampered.moves).refusal.find("was refused"), std::string::npos);
  ASSERT_TRUE(write_file_atomic(dir / "tampered.json", model::round_log_json(tampered).dump()));
  // This is valid JSON, but its only move is too short to be read, so it must fail while reading
  // and before any rule is applied.
  ASSERT_TRUE(write_file_atomic(dir / "broken.json", "{\"version\": 1, \"moves\": [[1]]}"));
  // Catches the messages of the three failing runs: a refused move, an unreadable log and a file
  // that does not exist.
  LogCapture quiet;
  EXPECT_NE(model::run_round_replay(dir / "tampered.json"), 0);
  EXPECT_NE(model::run_round_replay(dir / "broken.json"), 0);
  EXPECT_NE(model::run_round_replay(dir / "missing.json"), 0);
  EXPECT_TRUE(quiet.contains("replay:"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorlin
