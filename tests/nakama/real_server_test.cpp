// Online play against a real Nakama server: several players in this process register, are
// matched, go through the lobby, play with CPU seats, leave and drop. Runs only when
// VORLIN_NAKAMA_HOST (with _PORT, _SCHEME, _SERVER_KEY) names a server; scripts/nakama_tests.sh
// starts one on this machine and runs this suite against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "game/lobby/matchmaking_screen.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "tests/support/online_table_peers.hpp"

using namespace vorlin;

namespace {

// A matchmaking pool of this test's own, so that tests (and runs) sharing the server never meet.
std::string own_pool() {
  std::random_device device;
  return "it-" + std::to_string(device());
}

struct RealServerTest : ::testing::Test {
  void SetUp() override {
    if (!std::getenv("VORLIN_NAKAMA_HOST"))
      GTEST_SKIP() << "VORLIN_NAKAMA_HOST is not set: no real game server to play on";
    started = std::chrono::steady_clock::now();
  }
  void TearDown() override {
    if (!std::getenv("VORLIN_NAKAMA_HOST")) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ time     ] %s: %.1f s against the real server\n",
                ::testing::UnitTest::GetInstance()->current_test_info()->name(), seconds);
  }
  // The host-ordered game, which a server with the module still relays for players who do not
  // ask it to order their table (tests/nakama/server_table_test.cpp plays the other one).
  static TablePeers players() {
    TablePeers peers(NakamaServerSettings::from_deployment(), nullptr, own_pool());
    peers.on_add = [](TablePeer& peer) { peer.match->seeks_server_order = false; };
    return peers;
  }
  // Each seat's moves, in the order this table applied them, as peers name them.
  static std::vector<std::string> history(TablePeer& peer, const std::string& seat) {
    std::vector<std::string> out;
    auto it = peer.manager->processed_moves.find(seat);
    if (it == peer.manager->processed_moves.end()) return out;
    for (const MoveStampRef& m : it->second)
      out.push_back(m->card_path + ">" + m->to_pile_path + "#" +
                    std::to_string(static_cast<int>(m->move_type)) + (m->is_reverse ? "r" : ""));
    return out;
  }
  // Tables of one match agree: for every seat, what one has applied and another has not yet
  // is only further along the same road.
  // (Nobody here moves a pointer, so only CPU seats play; the online arena plays whole rounds.)
  static void expect_same_tables(std::vector<TablePeer*> tables, bool cpu_seats) {
    std::size_t moves = 0;
    for (Hand* seat : tables[0]->table()->hand_nodes) {
      const std::string id = seat->name();
      const auto first = history(*tables[0], id);
      moves += first.size();
      for (TablePeer* other : tables) {
        const auto theirs = history(*other, id);
        const std::size_t common = std::min(first.size(), theirs.size());
        EXPECT_TRUE(std::equal(first.begin(), first.begin() + common, theirs.begin()))
            << "the tables differ on seat " << id;
      }
    }
    if (cpu_seats) {
      EXPECT_GT(moves, 0u) << "the CPU seats did not play";
    }
  }
  std::chrono::steady_clock::time_point started;
};

TEST_F(RealServerTest, TwoThreeAndFourPlayersPlayTheSameTable) {
  for (const int count : {2, 3, 4}) {
    SCOPED_TRACE(std::to_string(count) + " players");
    TablePeers game = players();
    ASSERT_TRUE(game.seat(count));
    std::vector<TablePeer*> tables;
    for (auto& peer : game.peers) tables.push_back(peer.get());
    const nlohmann::json hands = game.host().match->match_data["hands"];
    int cpu_seats = 0;
    for (const auto& entry : hands)
      cpu_seats += entry["id"].get<std::string>().starts_with("_CPU_");
    EXPECT_EQ(cpu_seats, 4 - count);
    for (TablePeer* t : tables) EXPECT_EQ(t->match->match_data["hands"], hands);
    // Every table names each other human seat as the server knows that player.
    for (TablePeer* t : tables)
      for (const Hand* seat : t->table()->hand_nodes) {
        const std::string id = seat->listed ? seat->listed->id : std::string();
        if (id.starts_with("_CPU_") || id == t->session()) continue;
        const Player* player = find_player(t->match->players(), id);
        ASSERT_NE(player, nullptr);
        EXPECT_FALSE(player->username.empty());
        EXPECT_EQ(seat->player_name, player->username);
      }
    game.play(20.0);
    expect_same_tables(tables, cpu_seats > 0);
  }
}

TEST_F(RealServerTest, LeavingAndDroppingAreSeenAtEveryTableAndPlayGoesOn) {
  TablePeers game = players();
  ASSERT_TRUE(game.seat(3));
  game.play(4.0);
  TablePeer& host = game.host();
  TablePeer* leaver = game.guests()[0];
  TablePeer* dropper = game.guests()[1];
  const std::string left_seat = leaver->session();
  ASSERT_TRUE(leaver->table()->main_button().press());
  ASSERT_TRUE(leaver->table()->leave_dialog().btn_yes().press());
  ASSERT_TRUE(game.pump([&] { return !host.banner().empty() && !dropper->banner().empty(); }));
  EXPECT_NE(dropper->banner().find("the computer plays on for them"), std::string::npos);
  const std::size_t before = dropper->moves_of(left_seat);
  game.play(10.0);
  EXPECT_GT(dropper->moves_of(left_seat), before) << "the host's computer plays the seat";

  // The other guest's connection goes: the host is told, and the dropped table plays on alone.
  const std::string dropped_seat = dropper->session();
  dropper->online->nakama_socket()->close();
  ASSERT_TRUE(game.pump([&] {
    return host.banner().find("left") != std::string::npos && host.match->players().size() == 1 &&
           !dropper->match->is_online();
  }));
  EXPECT_NE(dropper->banner().find("plays on for the others"), std::string::npos);
  const std::size_t host_before = host.moves_of(dropped_seat);
  game.play(10.0);
  EXPECT_GT(host.moves_of(dropped_seat), host_before);
}

// The server drops a socket whose pings go unanswered: the host of a match its guest has left
// goes on alone for longer than the server's ping period and its wait for the answer.
TEST_F(RealServerTest, TheHostStaysConnectedLongAfterItsGuestLeft) {
  TablePeers game = players();
  ASSERT_TRUE(game.seat(2));
  TablePeer& host = game.host();
  TablePeer* guest = game.guests()[0];
  ASSERT_TRUE(guest->table()->main_button().press());
  ASSERT_TRUE(guest->table()->leave_dialog().btn_yes().press());
  ASSERT_TRUE(game.pump([&] { return !host.banner().empty(); }));
  EXPECT_NE(host.banner().find("left; the computer plays on for them"), std::string::npos);
  constexpr double SECONDS_ALONE = 65.0;
  EXPECT_FALSE(game.pump([&] { return !host.online->is_nakama_socket_connected(); }, SECONDS_ALONE))
      << "the host's connection was lost: " << host.banner();
  EXPECT_TRUE(host.match->is_online());
}

TEST_F(RealServerTest, TheHostLeavingTellsTheGuests) {
  TablePeers game = players();
  ASSERT_TRUE(game.seat(2));
  TablePeer& host = game.host();
  TablePeer* guest = game.guests()[0];
  ASSERT_TRUE(host.table()->btn_pause().press());
  ASSERT_TRUE(host.table()->btn_back_to_start().press());
  ASSERT_TRUE(host.table()->leave_dialog().btn_yes().press());
  ASSERT_TRUE(game.pump([&] { return !guest->banner().empty(); }));
  EXPECT_NE(guest->banner().find("The host has left the match."), std::string::npos);
  EXPECT_FALSE(guest->match->is_online());
}

TEST_F(RealServerTest, SignInFailuresSayWhyInPlainWords) {
  TablePeers game = players();
  TablePeer& peer = game.add();
  MatchmakingScreen& screen = *peer.screen();
  const std::string email = own_pool() + "@example.com";
  auto made = peer.online->get_nakama_client().authenticate_email(email, "password1", "", true);
  ASSERT_TRUE(game.pump([&] { return made.done(); }));
  ASSERT_FALSE(made.result()->is_exception()) << made.result()->error_message();
  struct Case {
    std::string email;
    std::string password;
    const char* words;
  };
  const Case cases[] = {
      {email, "password2", "Wrong e-mail or password."},
      {"no-" + email, "password1", "press Register"},
      {email, "pass", "needs at least 8 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    screen.txt_email().set_text(c.email);
    screen.txt_password().set_text(c.password);
    ASSERT_TRUE(screen.btn_sign_in().press());
    ASSERT_TRUE(game.pump([&] { return !screen.signing_in(); }));
    EXPECT_NE(screen.lbl_error().text().find(c.words), std::string::npos)
        << screen.lbl_error().text();
    EXPECT_TRUE(screen.login_panel().visible());
  }
}

}  // namespace
