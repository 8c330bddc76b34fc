// Whole players against a real Nakama server that runs the game's module: they ask it to order
// their table and meet in its authoritative match, where nobody is host. Every seat is played by
// the computer, so whole rounds' records go through the server's order. Runs only when
// VORLIN_NAKAMA_HOST names a server, and skips itself on a stock one (which orders no tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/ui/button.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/shell/confirm_dialog.hpp"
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

  // False when the players were not seated, or the server orders no tables (`stock`).
  bool seat(int count) {
    game = std::make_unique<TablePeers>(NakamaServerSettings::from_deployment(), nullptr,
                                        own_pool());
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

}  // namespace
