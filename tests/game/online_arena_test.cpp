// The online arena and the opening it relies on: peers in one process, each with its own table,
// over the simulated server.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include "game/arena/online_arena.hpp"
#include "game/arena/process_usage.hpp"
#include "game/arena/record_latency.hpp"
#include "game/arena/simulated_server.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/play_game.hpp"
#include "game/seat/hand.hpp"
#include "game/table/pile.hpp"
#include "tests/game/play_test_tree.hpp"

using namespace vorlin;

namespace {

ArenaSettings hard_settings(int peers) {
  ArenaSettings settings;
  settings.peers = peers;
  settings.seed = "arena-test";
  settings.delay = 0.04;
  settings.jitter = 0.25;
  settings.lowest_fps = 15.0;
  settings.highest_fps = 144.0;
  settings.undo_rate = 0.15;
  return settings;
}

TEST(OnlineArena, PeersOnABadNetworkEndEveryRoundWithOneTable) {
  for (int peers : {2, 3, 4}) {
    SCOPED_TRACE(peers);
    OnlineArena arena(hard_settings(peers));
    const ArenaRound round = arena.play_round(1);
    EXPECT_TRUE(round.agreed()) << arena_report(round)
                                << (round.problems.empty() ? "" : "\n" + round.problems[0]);
    EXPECT_EQ(round.digests.size(), static_cast<size_t>(peers));
    EXPECT_GT(round.moves, 20);
    EXPECT_GT(round.undos, 0);
    EXPECT_FALSE(round.caller.empty());
  }
}

TEST(OnlineArena, TheSameSeedAndSwitchesPlayTheSameRounds) {
  std::vector<std::string> first, second;
  for (std::vector<std::string>* lines : {&first, &second}) {
    OnlineArena arena(hard_settings(3));
    for (int number = 1; number <= 2; ++number)
      lines->push_back(arena_report(arena.play_round(number)));
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first[0], first[1]) << "each round deals anew";
}

TEST(OnlineArena, ARoundNobodyFinishesByTheCapIsEndedByTheHostForEveryPeer) {
  ArenaSettings settings = hard_settings(4);
  settings.round_cap = 25.0;
  OnlineArena arena(settings);
  const ArenaRound round = arena.play_round(1);
  EXPECT_TRUE(round.unfinished);
  EXPECT_FALSE(round.stalled);
  EXPECT_TRUE(round.agreed()) << arena_report(round);
  EXPECT_GT(round.moves, 5);
  EXPECT_TRUE(round.caller.empty()) << "the host's force end names nobody";
  EXPECT_EQ(round.match_round, 1);
  // The round was tallied everywhere, so the host deals the next one as at any other end.
  const ArenaRound next = arena.play_round(2);
  EXPECT_FALSE(next.stalled);
  EXPECT_EQ(next.match_round, 2);
}

// The simulated server runs the game server's own module, which orders the table: on a bad
// network, and one that loses, copies and cuts messages (the module's protocol sends again what
// got no answer), every peer ends each round with one table, and the server deals the next.
TEST(OnlineArena, TheServersModuleOrdersTheTableOnABadNetwork) {
  for (const double faults : {0.0, 0.01}) {
    SCOPED_TRACE(faults);
    ArenaSettings settings = hard_settings(3);
    settings.authority = ArenaAuthority::SERVER;
    settings.loss_rate = settings.copy_rate = settings.cut_rate = faults;
    OnlineArena arena(settings);
    std::string problem;
    ASSERT_TRUE(arena.join(problem)) << problem;
    for (int number = 1; number <= 2; ++number) {
      const ArenaRound round = arena.play_round(number);
      EXPECT_TRUE(round.agreed()) << arena_report(round)
                                  << (round.problems.empty() ? "" : "\n" + round.problems[0]);
      EXPECT_GT(round.moves, 20);
      EXPECT_EQ(round.match_round, number);
    }
  }
}

// A run's tables are stepped in turn, each dealing from seeds of its own, each keeping its peers
// in agreement.
TEST(OnlineArena, TablesOfOneRunPlaySideBySideEachItsOwnDeal) {
  ArenaSettings settings = hard_settings(2);
  settings.tables = 2;
  OnlineArena first(settings, 1), second(settings, 2);
  first.begin_round(1);
  second.begin_round(1);
  while (!first.round_done() || !second.round_done()) {
    first.advance();
    second.advance();
  }
  const ArenaRound a = first.take_round(), b = second.take_round();
  EXPECT_TRUE(a.agreed()) << arena_report(a);
  EXPECT_TRUE(b.agreed()) << arena_report(b);
  EXPECT_NE(a.digests.front(), b.digests.front());
  // The first table deals what a run of one table deals.
  OnlineArena alone(hard_settings(2));
  EXPECT_EQ(arena_report(alone.play_round(1)), arena_report(a));
}

// Tables split between processes play as they would in one, and the run adds up their figures.
TEST(OnlineArena, ARunSplitBetweenProcessesEndsCleanWhenEveryTableAgrees) {
  ArenaSettings settings = hard_settings(2);
  settings.tables = 3;
  settings.processes = 2;
  EXPECT_EQ(run_arena(settings, 1), 0);
}

TEST(RecordLatency, CountsEachReceiverOnceAndGivesTheMedianAndTheTail) {
  using std::chrono::milliseconds;
  const auto t0 = RecordLatency::Clock::now();
  RecordLatency latency(2);
  for (int k = 0; k < 100; ++k) {
    const std::string key = "record " + std::to_string(k);
    latency.sent(key, t0);
    latency.received(key, t0 + milliseconds(k < 97 ? 1 : 40));
    latency.received(key, t0 + milliseconds(2));
    latency.received(key, t0 + milliseconds(900));  // a copy, after both receivers had it
  }
  latency.received("never sent", t0);
  latency.sent("lost with its round", t0);
  latency.forget_records_on_their_way();
  latency.received("lost with its round", t0 + milliseconds(5));
  RecordLatency::Summary figures = latency.summary();
  EXPECT_EQ(figures.samples, 200u);
  EXPECT_NEAR(figures.median_ms, 2.0, RecordLatency::STEP_MS);
  EXPECT_NEAR(figures.p99_ms, 40.0, RecordLatency::STEP_MS);
  EXPECT_NEAR(figures.longest_ms, 40.0, 0.01);

  // Past the counted range the longest time is kept as it is, and the tail is it.
  RecordLatency slow(1);
  slow.sent("late", t0);
  slow.received("late", t0 + milliseconds(5000));
  latency.add(slow);
  figures = latency.summary();
  EXPECT_EQ(figures.samples, 201u);
  EXPECT_NEAR(figures.longest_ms, 5000.0, 0.01);
  EXPECT_EQ(RecordLatency(3).summary().samples, 0u);

  // Another process's counts come as a line of text, and add up as the counts themselves do.
  RecordLatency copied;
  ASSERT_TRUE(copied.add_text(latency.to_text()));
  EXPECT_EQ(copied.to_text(), latency.to_text());
  for (const char* broken : {"", "3 1.0 4:1", "1 1.0 4;1", "1 1.0 999999:1", "1 -2 4:1", "x"})
    EXPECT_FALSE(copied.add_text(broken)) << broken;
  EXPECT_EQ(copied.to_text(), latency.to_text()) << "a broken line adds nothing";
}

TEST(ProcessUsage, ReadsAProcessFiguresFromProc) {
  const std::optional<ProcessUsage> own = read_process_usage(static_cast<int>(getpid()));
  ASSERT_TRUE(own);
  EXPECT_GE(own->cpu_seconds, 0.0);
  EXPECT_GT(own->resident_mb, 1.0);
  EXPECT_GE(own->peak_resident_mb, own->resident_mb);
  EXPECT_FALSE(read_process_usage(0));
  EXPECT_FALSE(read_process_usage(-4));
  EXPECT_NE(machine_load(), "?");
}

// The simulated network's faults, each alone on every message: what arrives, and how often.
TEST(SimulatedServer, LosesCopiesAndCutsMessagesAsItsLinkSays) {
  const struct {
    SimulatedServer::Link link;
    std::size_t arriving;
  } cases[] = {
      {{.loss = 1.0}, 0},
      {{.copy = 1.0}, 2},
      {{.cut = 1.0}, 1},
      {{}, 1},
  };
  for (const auto& c : cases) {
    SimulatedServer server("m", c.link, 1);
    OnlineMatch a, b;
    const std::shared_ptr<MatchRelay> relay = server.connect("a", a);
    server.connect("b", b);
    const std::string payload = R"({"peer_id":0,"node_path":"/root/X","method":"m","args":"[]"})";
    relay->send(9001, payload);
    EXPECT_EQ(server.in_flight(), c.arriving);
    server.deliver("b", 10.0);
    EXPECT_EQ(server.in_flight(), 0u);
    EXPECT_EQ(server.faults().lost, c.link.loss > 0 ? 1u : 0u);
    EXPECT_EQ(server.faults().copied, c.link.copy > 0 ? 1u : 0u);
    EXPECT_EQ(server.faults().cut, c.link.cut > 0 ? 1u : 0u);
  }
}

// A network that delivers some messages twice: each record still takes its one place.
TEST(OnlineArena, MessagesDeliveredTwiceChangeNoTable) {
  ArenaSettings settings = hard_settings(3);
  settings.copy_rate = 0.1;
  OnlineArena arena(settings);
  const ArenaRound round = arena.play_round(1);
  EXPECT_TRUE(round.agreed()) << arena_report(round)
                              << (round.problems.empty() ? "" : "\n" + round.problems[0]);
  EXPECT_GT(round.moves, 20);
}

// Every round after the first is dealt by the host from its tally, and every peer follows with
// the same table and the same count of the match, through a won match into the next.
TEST(OnlineArena, TheHostDealsEveryNextRoundAndThePeersCountTheMatchAlike) {
  OnlineArena arena(hard_settings(4));
  int expected_round = 1;
  bool new_match = false;
  std::vector<std::string> digests;
  for (int number = 1; number <= 5; ++number) {
    SCOPED_TRACE(number);
    const ArenaRound round = arena.play_round(number);
    ASSERT_TRUE(round.agreed()) << arena_report(round)
                                << (round.problems.empty() ? "" : "\n" + round.problems[0]);
    EXPECT_EQ(round.match_round, expected_round);
    digests.push_back(round.digests.front());
    const int best = *std::max_element(round.totals.begin(), round.totals.end());
    const bool won = best >= MatchTally::TARGET_SCORE &&
                     std::count(round.totals.begin(), round.totals.end(), best) == 1;
    new_match = new_match || won;
    expected_round = won ? 1 : expected_round + 1;
  }
  EXPECT_TRUE(new_match) << "five rounds between CPUs reach the target";
  std::sort(digests.begin(), digests.end());
  EXPECT_EQ(std::unique(digests.begin(), digests.end()), digests.end()) << "each a new deal";
}

// The deal counts physics steps, which run at a fixed rate: play opens at every seat at the same
// game time whatever the frame rate, and only with every seat's piles dealt.
TEST(TableOpening, PlayOpensAtTheSameGameTimeAtAnyFrameRate) {
  constexpr double dealt_at = Hand::DEAL_DELAY + 3 * Hand::WOOD_DEAL_INTERVAL;
  for (double fps : {15.0, 30.0, 60.0, 144.0}) {
    SCOPED_TRACE(fps);
    test::PlayTree t;
    PlayGame& table = t.open();
    const double opened = t.tree.time();
    while (!table.play_open() && t.tree.time() - opened < 10.0) t.tree.step(1.0 / fps);
    ASSERT_TRUE(table.play_open());
    EXPECT_NEAR(t.tree.time() - opened, dealt_at, 2.0 / fps + SceneTree::PHYSICS_DT);
    for (const Hand* seat : table.hand_nodes) {
      EXPECT_EQ(seat->score_pile->cards.size(), 10u);
      EXPECT_EQ(seat->deal_pile->cards.size(), 27u);
      EXPECT_TRUE(seat->is_playing || !seat->cursor);
    }
  }
}

}  // namespace
