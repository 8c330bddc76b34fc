// Whole players against a real Nakama server that runs the game's module: they ask it to order
// their table and meet in its authoritative match, where nobody is host. Every seat is played by
// the computer, so whole rounds' records go through the server's order. Runs only when
// VORLIN_NAKAMA_HOST names a server, and skips itself on a stock one (which orders no tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "engine/ui/button.hpp"
#include "game/lobby/matchmaking_screen.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "tests/support/cut_proxy.hpp"
#include "tests/support/online_table_peers.hpp"

using namespace vorlin;

namespace {

std::string own_pool() {
  std::random_device device;
  return "st-" + std::to_string(device());
}

struct ServerTableTest : ::testing::Test {
  std::unique_ptr<TablePeers> game;

  void SetUp() override {
    if (!std::getenv("VORLIN_NAKAMA_HOST"))
      GTEST_SKIP() << "VORLIN_NAKAMA_HOST is not set: no real game server to play on";
  }
  bool stock = false;  // the server turned out to order no tables

  std::unique_ptr<CutProxy> proxy;

  // False when the players were not seated, or the server orders no tables (`stock`). With
  // `through_proxy` the players reach the server through a relay a test can cut.
  bool seat(int count, bool through_proxy = false,
            std::function<std::optional<std::filesystem::path>(std::size_t)> files = nullptr) {
    NakamaServerSettings settings = NakamaServerSettings::from_deployment();
    std::function<void()> poll;
    if (through_proxy) {
      proxy = std::make_unique<CutProxy>(settings.host, static_cast<std::uint16_t>(settings.port));
      settings.host = "127.0.0.1";
      settings.port = proxy->port();
      poll = [this] { proxy->poll(); };
    }
    game = std::make_unique<TablePeers>(settings, poll, own_pool());
    // The server's limits count real seconds: the players keep to them.
    game->real_time = true;
    game->session_file_of = std::move(files);
    game->computer_plays_every_seat();
    if (!game->seat(count)) return false;
    const std::optional<ServerInfo>& info = game->peers[0]->match->server_info();
    stock = !info || !info->orders_tables();
    return !stock;
  }
  std::vector<TablePeer*> tables() const {
    std::vector<TablePeer*> out;
    for (auto& peer : game->peers)
      if (peer->table()) out.push_back(peer.get());
    return out;
  }
  static bool computer_plays(TablePeer& at, const std::string& seat) {
    for (CpuOpponent* cpu : at.table()->hand_cpus)
      if (cpu->hand && cpu->hand->name() == seat) return true;
    return false;
  }
};

TEST_F(ServerTableTest, TheServerOrdersEveryTableOfTwoAndThreePlayersAlike) {
  for (const int count : {2, 3}) {
    SCOPED_TRACE(std::to_string(count) + " players");
    if (!seat(count)) {
      if (stock) GTEST_SKIP() << "a stock server: it orders no tables";
      return;
    }
    for (TablePeer* table : tables()) {
      EXPECT_EQ(table->match->authority(), MatchAuthority::SERVER);
      EXPECT_FALSE(table->match->is_network_server());
    }
    ASSERT_NE(game->cpu_runner(), nullptr);
    game->play(20.0);
    // The last records may still be on their way to some: compare once the order has settled.
    game->pump([&] {
      const auto all = tables();
      return std::all_of(all.begin(), all.end(), [&](TablePeer* t) {
        return t->manager->model_log().size() == all[0]->manager->model_log().size();
      });
    });
    EXPECT_TRUE(same_order_of_moves(tables()));
    for (TablePeer* table : tables())
      for (Hand* seat : table->table()->hand_nodes)
        EXPECT_GT(table->moves_of(seat->name()), 0u) << seat->name() << " never played";
  }
}

TEST_F(ServerTableTest, ThePeerRunningTheComputersLeavingEndsNothing) {
  if (!seat(3)) {
    if (stock) GTEST_SKIP() << "a stock server: it orders no tables";
    return;
  }
  game->play(4.0);
  TablePeer* leaver = game->cpu_runner();
  ASSERT_NE(leaver, nullptr);
  const std::string seat_id = leaver->match->my_seat_id();
  ASSERT_TRUE(leaver->table()->main_button().press());
  ASSERT_TRUE(leaver->table()->leave_dialog().btn_yes().press());
  ASSERT_TRUE(game->pump([&] { return game->cpu_runner() && game->cpu_runner() != leaver; }));
  TablePeer& next = *game->cpu_runner();
  EXPECT_TRUE(computer_plays(next, seat_id));
  std::vector<TablePeer*> stayers;
  for (TablePeer* table : tables())
    if (table != leaver) stayers.push_back(table);
  const std::size_t before = stayers[0]->moves_of(seat_id);
  game->play(12.0);
  EXPECT_GT(stayers[0]->moves_of(seat_id), before) << "the seat of the one who left goes on";
  for (TablePeer* stayer : stayers) EXPECT_TRUE(stayer->match->is_online());
  EXPECT_TRUE(same_order_of_moves(stayers));
}

// One player's program is killed mid-round: the others play on, and the program started again
// goes back to the same seat, its table caught up to the very order the others have.
TEST_F(ServerTableTest, AKilledPeerRestartedRejoinsInTheSameOrder) {
  const auto file = std::filesystem::temp_directory_path() / ("vorlin_st_" + own_pool() + ".json");
  if (!seat(2, false, [&](std::size_t index) {
        return index == 0 ? std::optional<std::filesystem::path>(file) : std::nullopt;
      })) {
    if (stock) GTEST_SKIP() << "a stock server: it orders no tables";
    return;
  }
  game->play(4.0);
  const std::string seat_id = game->peers[0]->match->my_seat_id();
  game->crash(*game->peers[0]);
  TablePeer& stayer = *game->peers[0];
  const std::size_t before = stayer.moves_of(seat_id);
  game->play(6.0);
  EXPECT_GT(stayer.moves_of(seat_id), before) << "the computer plays the seat meanwhile";
  TablePeer& back = game->add(file);
  ASSERT_TRUE(back.screen()->btn_rejoin().visible());
  ASSERT_TRUE(back.screen()->btn_rejoin().press());
  ASSERT_TRUE(game->pump([&] { return back.table() != nullptr; }, 30.0));
  EXPECT_EQ(back.match->my_seat_id(), seat_id);
  game->play(4.0);
  game->pump([&] {
    return back.manager->model_log().size() == stayer.manager->model_log().size();
  });
  EXPECT_TRUE(same_order_of_moves({&back, &stayer}));
  std::filesystem::remove(file);
}

// The network goes for a few seconds: the tables wait, and once it is back each one is at its
// table again, in the same order as the others. Prints how long that took (frame time).
TEST_F(ServerTableTest, AfterAnOutageEveryTableIsBackInTheSameOrder) {
  if (!seat(2, true)) {
    if (stock) GTEST_SKIP() << "a stock server: it orders no tables";
    return;
  }
  game->play(4.0);
  std::vector<double> seconds_back;
  for (const double outage : {0.5, 2.0, 5.0}) {
    SCOPED_TRACE(std::to_string(outage) + " s without the network");
    proxy->set_reachable(false);
    game->play(outage);
    proxy->set_reachable(true);
    int frames = 0;
    ASSERT_TRUE(game->pump([&] {
      ++frames;
      return std::all_of(game->peers.begin(), game->peers.end(), [](auto& p) {
        return p->online->connection_state() == ConnectionState::CONNECTED &&
               p->match->server_order()->in_flight() == 0 &&
               !p->match->server_order()->has_gap();
      });
    }, 30.0));
    seconds_back.push_back(frames * SceneTree::PHYSICS_DT);
    game->play(2.0);
    game->pump([&] {
      return game->peers[0]->manager->model_log().size() ==
             game->peers[1]->manager->model_log().size();
    });
    EXPECT_TRUE(same_order_of_moves(tables()));
  }
  std::sort(seconds_back.begin(), seconds_back.end());
  std::printf("[ figure   ] back at the table after an outage: median %.2f s, longest %.2f s\n",
              seconds_back[1], seconds_back.back());
}

}  // namespace
