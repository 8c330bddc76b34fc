// Online matches of several rounds over the loopback server with three players at the table: the
// host's force end and its "Next round" take every table along together, to the same deal, the
// same round number and the same totals; a guest's own presses wait for the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/label_3d.hpp"
#include "engine/ui/button.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/play_game.hpp"
#include "game/play/round_result.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"
#include "tests/support/online_table_peers.hpp"

using namespace vorlin;

namespace {

// Runs three peers in one process against one loopback server and compares each table with the
// host's. SetUp seats the players and lets play begin; from there a test alternates
// end_round_everywhere and next_round_everywhere, which act on the host alone and then pump until
// the listed peers have followed. The order matters, because the next round is opened from the
// result panel of a round that has ended. Both helpers take the peers to wait for, so a test can
// go on without a player who left.
struct OnlineNextRoundTest : ::testing::Test {
  FakeNakamaServer server{{.match_size = 3}};
  // Declared after the server because it takes its settings from it and polls it through the
  // lambda; members are destroyed in reverse order, so the server also outlives the peers.
  TablePeers players{loopback_settings(server), [this] { server.poll(); }, ""};

  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so the tests can rely on three seated
    // peers.
    ASSERT_TRUE(players.seat(3));
    players.play(4.0);  // dealt, and every seat has begun to play
  }

  // The pointers are borrowed from players.peers and stay good only while it keeps those peers.
  std::vector<TablePeer*> everyone() {
    std::vector<TablePeer*> all;
    for (auto& peer : players.peers) all.push_back(peer.get());
    return all;
  }
  // The host ends the round by force and every table's tally is done.
  bool end_round_everywhere(const std::vector<TablePeer*>& peers) {
    players.host().table()->end_round_by_force();
    return players.pump(
        [&] {
          // Reads each table without a null check, so every listed peer must have one open
          // throughout the wait.
          return std::all_of(peers.begin(), peers.end(),
                             [](TablePeer* p) { return p->table()->round_scores().has_value(); });
        },
        60.0);
  }
  // The host presses "Next round" and every one of `peers` opens a new deal.
  bool next_round_everywhere(const std::vector<TablePeer*>& peers) {
    // The ids are noted before the press, since afterwards there would be no telling an old table
    // from a new one.
    std::vector<std::int64_t> ended;
    for (TablePeer* peer : peers) ended.push_back(peer->manager->table_id());
    if (!players.host().table()->result_panel().next_button().press()) return false;
    return players.pump(
        [&] {
          for (size_t k = 0; k < peers.size(); ++k) {
            const PlayGame* table = peers[k]->table();
            // A peer may have no table for a while, still show the one it is leaving, or still
            // hold the ended id; each means it has not arrived. The null test must come first.
            if (!table || table->leaving() || peers[k]->manager->table_id() == ended[k])
              return false;
          }
          return true;
        },
        30.0);
  }
  // Seeds are listed in seat order, so two equal lists mean the same seeds at the same places.
  static std::vector<std::string> seeds_of(const PlayGame& table) {
    std::vector<std::string> seeds;
    for (const Hand* seat : table.hand_nodes) seeds.push_back(seat->seed_text);
    return seeds;
  }
  static bool computer_plays(TablePeer& peer, const std::string& seat) {
    // An opponent may have no hand, so that is checked before its name is read.
    for (CpuOpponent* cpu : peer.table()->hand_cpus)
      if (cpu->hand && cpu->hand->name() == seat) return true;
    return false;
  }
};

TEST_F(OnlineNextRoundTest, TheHostsForceEndAndNextRoundTakeEveryTableAlong) {
  const std::vector<TablePeer*> all = everyone();
  for (TablePeer* guest : players.guests()) {
    EXPECT_TRUE(guest->table()->btn_force_vorlin().disabled());
    EXPECT_EQ(guest->table()->btn_force_vorlin().text(), PlayGame::HOST_ONLY_FORCE_END_TEXT);
    // Calls the method directly, past the disabled button, to show that the method itself ignores
    // a guest.
    guest->table()->end_round_by_force();
  }
  // Frames must run before the check, or a round end on its way to the other tables would go
  // unnoticed.
  players.play(1.0);
  for (TablePeer* peer : all) EXPECT_FALSE(peer->table()->round_end_started());

  const std::vector<std::string> first_seeds = seeds_of(*players.host().table());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(end_round_everywhere(all));
    for (TablePeer* peer : all) {
      const PlayGame& table = *peer->table();
      EXPECT_EQ(table.round_number(), round);
      EXPECT_FALSE(table.round_caller()) << "a round ended by force names nobody";
      EXPECT_EQ(table.round_digest(), players.host().table()->round_digest());
      EXPECT_FALSE(table.tables_differ());
      EXPECT_EQ(peer->tally->totals(), players.host().tally->totals());
      EXPECT_EQ(table.round_end_display().banner->text(),
                "Round " + std::to_string(round) + " Over\nEnded early");
    }
    // A guest's press waits for the host and changes nothing.
    RoundResultPanel& guest_panel = players.guests()[0]->table()->result_panel();
    // The press itself succeeds; it only turns the button into a disabled waiting notice and
    // leaves the table open.
    ASSERT_TRUE(guest_panel.next_button().press());
    EXPECT_EQ(guest_panel.next_button().text(), PlayGame::WAITING_FOR_HOST_TEXT);
    EXPECT_TRUE(guest_panel.next_button().disabled());
    EXPECT_FALSE(players.guests()[0]->table()->leaving());

    // A copy taken before the new deal, to show that opening a table neither clears the totals nor
    // adds to them again.
    const std::array<int, 4> totals = players.host().tally->totals();
    ASSERT_TRUE(next_round_everywhere(all));
    for (TablePeer* peer : all) {
      EXPECT_EQ(peer->manager->table_id(), players.host().manager->table_id());
      EXPECT_EQ(peer->table()->round_number(), round + 1);
      EXPECT_EQ(peer->tally->totals(), totals);
      EXPECT_EQ(seeds_of(*peer->table()), seeds_of(*players.host().table()));
    }
    // Compares with the first deal each time, so the second pass sets the third deal against the
    // first, not against the second.
    EXPECT_NE(seeds_of(*players.host().table()), first_seeds) << "every round deals anew";
    // Lets the new round get under way before the next pass ends it, as SetUp does for the first.
    players.play(4.0);
  }
}

TEST_F(OnlineNextRoundTest, APlayerWhoLeftAtTheTallyIsTheComputersSeatInTheNextRound) {
  TablePeer& host = players.host();
  TablePeer* leaver = players.guests()[0];
  TablePeer* stayer = players.guests()[1];
  // Copied while the player is still in the match, because the seat is searched for by this id
  // later.
  const std::string gone = leaver->session();
  ASSERT_TRUE(end_round_everywhere(everyone()));
  ASSERT_TRUE(leaver->table()->main_button().press());
  ASSERT_TRUE(leaver->table()->leave_dialog().btn_yes().press());
  // Both remaining players must have heard of the departure before the host deals, so that the new
  // round is set up without the leaver.
  ASSERT_TRUE(players.pump([&] { return !host.banner().empty() && !stayer->banner().empty(); }));

  ASSERT_TRUE(next_round_everywhere({&host, stayer}));
  const PlayGame& table = *host.table();
  const auto seat = std::find_if(table.hand_nodes.begin(), table.hand_nodes.end(),
                                 [&](const Hand* h) { return h->name() == gone; });
  EXPECT_EQ(seat, table.hand_nodes.end()) << "the seat no longer bears the player's id";
  int cpu_seats = 0;
  for (const Hand* h : table.hand_nodes) {
    if (!h->name().starts_with("_CPU_")) continue;
    ++cpu_seats;
    EXPECT_TRUE(computer_plays(host, h->name()));
    EXPECT_FALSE(computer_plays(*stayer, h->name())) << "the host plays it for everyone";
  }
  // Three players shared a table of four with one computer seat; the leaver's seat makes it two.
  EXPECT_EQ(cpu_seats, 2);
  // Gives the computer seats time to play, so the digests compared below cover a round that was
  // really played at both tables.
  players.play(8.0);
  ASSERT_TRUE(end_round_everywhere({&host, stayer}));
  EXPECT_EQ(stayer->table()->round_digest(), host.table()->round_digest());
  EXPECT_EQ(stayer->table()->round_number(), 2);
}

}  // namespace
