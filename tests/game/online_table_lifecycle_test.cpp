// Every way a player can go from an online table, over the loopback server with three players
// at the table: what each remaining table shows, and that play goes on without a frozen seat.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/io/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/online_table_watch.hpp"
#include "game/play/play_game.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"
#include "tests/support/online_table_peers.hpp"

using namespace vorlin;

namespace {

// The lambda given to the players polls the server, so server and tables share one process and the
// server advances while the tests pump or play. The server is declared first because the players
// are built from its settings; it is also destroyed last, after the tables that use it.
struct OnlineTableLifecycleTest : ::testing::Test {
  FakeNakamaServer server{{.match_size = 3}};
  TablePeers players{loopback_settings(server), [this] { server.poll(); }, ""};

  void SetUp() override {
    // A fatal failure here also skips the test body, so the tests may use the host and both guests
    // without checking them first.
    ASSERT_TRUE(players.seat(3));
    players.play(4.0);  // the deal is done and every seat has begun to play
  }
  // Whether the computer now plays `seat` at `peer`'s table.
  static bool computer_plays(TablePeer& peer, const std::string& seat) {
    // Seats are matched by hand name, which for a player's seat at an online table is the session
    // id. A computer without a hand is passed over.
    for (CpuOpponent* cpu : peer.table()->hand_cpus)
      if (cpu->hand && cpu->hand->name() == seat) return true;
    return false;
  }
  // The seat keeps being played at `peer`'s table: its moves grow over some seconds of play.
  bool goes_on(TablePeer& peer, const std::string& seat) {
    // One more move within the twelve seconds is enough, and a frozen seat leaves the count
    // unchanged. Every table plays on meanwhile, not just the one asked about.
    const std::size_t before = peer.moves_of(seat);
    players.play(12.0);
    return peer.moves_of(seat) > before;
  }
};

TEST_F(OnlineTableLifecycleTest, APlayerWhoLeavesIsPlayedOnByTheHostsComputer) {
  TablePeer& host = players.host();
  TablePeer* leaver = players.guests()[0];
  TablePeer* stayer = players.guests()[1];
  const std::string seat = leaver->session();
  ASSERT_TRUE(leaver->table()->main_button().press());
  ASSERT_TRUE(leaver->table()->leave_dialog().btn_yes().press());
  // Nothing is pumped between the press and this check, so confirming the dialog must itself take
  // the match offline, without waiting for an answer from the server.
  EXPECT_FALSE(leaver->match->is_online());
  ASSERT_TRUE(players.pump([&] { return !host.banner().empty() && !stayer->banner().empty(); }));
  for (TablePeer* peer : {&host, stayer})
    EXPECT_NE(peer->banner().find("left; the computer plays on for them"), std::string::npos)
        << peer->banner();
  EXPECT_TRUE(computer_plays(host, seat));
  EXPECT_FALSE(computer_plays(*stayer, seat)) << "the host drives it, as for the CPU seats";
  // No computer drives the seat at this table, so the count can grow here only through moves that
  // arrive from the host.
  EXPECT_TRUE(goes_on(*stayer, seat)) << "the host's moves for the seat are taken by the others";
  // Capturing starts once the takeover is proven, so the log check below covers the change to the
  // main menu and the two seconds after it.
  LogCapture log;
  EXPECT_TRUE(players.pump([&] { return leaver->on(scene_paths::MAIN_MENU); }));
  players.play(2.0);
  EXPECT_FALSE(log.contains("no table in group")) << "nothing of the old table runs on";
  EXPECT_EQ(leaver->match->match_state(), MatchState::LOBBY);
  EXPECT_TRUE(leaver->match->match_data.empty());
}

TEST_F(OnlineTableLifecycleTest, ADroppedConnectionIsTakenOverAndTheDroppedTablePlaysOnAlone) {
  TablePeer& host = players.host();
  TablePeer* dropped = players.guests()[0];
  TablePeer* stayer = players.guests()[1];
  const std::string seat = dropped->session();
  // The server cuts the session without any leave dialog, so the stayer hears that a player left,
  // while the dropped table must notice the loss by itself.
  server.drop_session(seat);
  ASSERT_TRUE(
      players.pump([&] { return !stayer->banner().empty() && !dropped->banner().empty(); }));
  EXPECT_NE(stayer->banner().find("left; the computer plays on"), std::string::npos);
  EXPECT_TRUE(computer_plays(host, seat));
  EXPECT_NE(dropped->banner().find("connection to the game server was lost"), std::string::npos)
      << dropped->banner();
  EXPECT_NE(dropped->banner().find(OnlineTableWatch::PLAYS_ON_OFFLINE), std::string::npos);
  EXPECT_FALSE(dropped->match->is_online());
  // Cut off from the host, the dropped table needs computers of its own for both other players,
  // where the stayer still relies on the host's.
  for (const std::string& other : {host.session(), stayer->session()})
    EXPECT_TRUE(computer_plays(*dropped, other));
  EXPECT_TRUE(goes_on(*stayer, seat));
  EXPECT_TRUE(goes_on(*dropped, host.session())) << "the dropped table is no still picture";
}

TEST_F(OnlineTableLifecycleTest, WhenTheHostLeavesEveryGuestIsToldAndPlaysOn) {
  TablePeer& host = players.host();
  const std::string host_seat = host.session();
  std::vector<TablePeer*> guests = players.guests();
  // The host goes through the pause menu instead of the main button; both ways end in the same
  // leave dialog. Pausing comes first, as the back button is pressed from there.
  ASSERT_TRUE(host.table()->btn_pause().press());
  ASSERT_TRUE(host.table()->btn_back_to_start().press());
  ASSERT_TRUE(host.table()->leave_dialog().btn_yes().press());
  ASSERT_TRUE(
      players.pump([&] { return !guests[0]->banner().empty() && !guests[1]->banner().empty(); }));
  // No guest takes over as host: each table falls back to the lobby state and runs its own
  // computer for the host's seat.
  for (TablePeer* guest : guests) {
    EXPECT_NE(guest->banner().find("The host has left the match."), std::string::npos);
    EXPECT_NE(guest->banner().find("Main menu leads back"), std::string::npos);
    EXPECT_TRUE(computer_plays(*guest, host_seat));
    EXPECT_EQ(guest->match->match_state(), MatchState::LOBBY);
  }
  EXPECT_TRUE(goes_on(*guests[0], host_seat));
}

// The banner stands over the centre's top piles: it is read, then it goes, while play goes on.
TEST_F(OnlineTableLifecycleTest, TheBannerStandsAFewSecondsAndThenFadesAway) {
  TablePeer& host = players.host();
  TablePeer* stayer = players.guests()[1];
  ASSERT_TRUE(players.guests()[0]->table()->main_button().press());
  ASSERT_TRUE(players.guests()[0]->table()->leave_dialog().btn_yes().press());
  ASSERT_TRUE(players.pump([&] { return !host.banner().empty() && !stayer->banner().empty(); }));
  // Stops one second before the standing time is over, when the banner must still be practically
  // opaque.
  players.play(OnlineTableWatch::BANNER_SECONDS - 1.0);
  EXPECT_FALSE(stayer->banner().empty()) << "gone before it could be read";
  EXPECT_GT(stayer->watch()->banner().color().a, 0.99);
  // The second held back above plus half the fade puts the banner in the middle of fading, so its
  // alpha must lie strictly between 0 and 1.
  players.play(1.0 + OnlineTableWatch::BANNER_FADE_SECONDS / 2);
  const double fading = stayer->watch()->banner().color().a;
  EXPECT_GT(fading, 0.0);
  EXPECT_LT(fading, 1.0);
  // In all, the standing time and one and a half fades have now passed, which leaves half a fade
  // to spare before the text must be empty.
  players.play(OnlineTableWatch::BANNER_FADE_SECONDS);
  EXPECT_TRUE(host.banner().empty());
  EXPECT_TRUE(stayer->banner().empty());
}

TEST_F(OnlineTableLifecycleTest, WhenTheServerGoesAwayEveryTableSaysSoAndPlaysOn) {
  // Nobody leaves here, so the host's table must report the lost connection just as the guests'
  // tables do.
  server.stop();
  ASSERT_TRUE(players.pump([&] {
    return std::all_of(players.peers.begin(), players.peers.end(),
                       [](auto& p) { return !p->banner().empty(); });
  }));
  for (auto& peer : players.peers) {
    EXPECT_NE(peer->banner().find("connection to the game server was lost"), std::string::npos)
        << peer->banner();
    EXPECT_FALSE(peer->match->is_online());
  }
  TablePeer& some = *players.peers[0];
  // Takes the seat after the player's own, wrapping from index 3 to 0, so the seat watched is
  // never the local one.
  const std::string other = some.table()->hand_nodes[(*some.table()->local_index + 1) % 4]->name();
  EXPECT_TRUE(goes_on(some, other));
  // The way back still works.
  ASSERT_TRUE(some.table()->main_button().press());
  ASSERT_TRUE(some.table()->leave_dialog().btn_yes().press());
  // The server is still stopped, so leaving must reach the main menu without any reply from it.
  EXPECT_TRUE(players.pump([&] { return some.on(scene_paths::MAIN_MENU); }));
}

}  // namespace
