// Whole players at a table the game server orders: the loopback server runs the game's own
// server module, so these peers meet in its authoritative match, and every seat (their own too)
// is played by the computer so that every kind of record goes through the server's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/io/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/arena/module_server.hpp"
#include "game/lobby/matchmaking_screen.hpp"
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

struct OnlineServerTableTest : ::testing::Test {
  std::unique_ptr<FakeNakamaServer> server;
  std::unique_ptr<TablePeers> players;

  void seat(int count,
            std::function<std::optional<std::filesystem::path>(std::size_t)> files = nullptr) {
    server = std::make_unique<FakeNakamaServer>(
        FakeNakamaServer::Options{.match_size = count,
                                  .module_folder = server_module_folder(),
                                  .module_seconds_per_poll = SceneTree::PHYSICS_DT});
    players = std::make_unique<TablePeers>(loopback_settings(*server), [this] { server->poll(); },
                                           "");
    players->computer_plays_every_seat();
    players->session_file_of = std::move(files);
    ASSERT_TRUE(players->seat(count));
  }

  TablePeer& peer(std::size_t i) { return *players->peers[i]; }
  TablePeer* runner() { return players->cpu_runner(); }
  static ::testing::AssertionResult in_step(const std::vector<TablePeer*>& tables) {
    return same_order_of_moves(tables);
  }
  static bool computer_plays(TablePeer& at, const std::string& seat) {
    for (CpuOpponent* cpu : at.table()->hand_cpus)
      if (cpu->hand && cpu->hand->name() == seat) return true;
    return false;
  }
};

TEST_F(OnlineServerTableTest, TheServerOrdersEveryRecordAndEveryTableAppliesItsOrder) {
  seat(2);
  for (auto& p : players->peers) {
    EXPECT_EQ(p->match->authority(), MatchAuthority::SERVER);
    EXPECT_FALSE(p->match->is_network_server()) << "nobody is host";
    EXPECT_TRUE(p->manager->ordered_by_server());
  }
  for (const nlohmann::json& request : server->socket_requests()) {
    if (!request.contains("matchmaker_add")) continue;
    const nlohmann::json& add = request["matchmaker_add"];
    EXPECT_EQ(add["string_properties"].value("authority", ""), "server") << add.dump();
    EXPECT_NE(add["query"].get<std::string>().find("+properties.authority:server"),
              std::string::npos);
  }
  ASSERT_NE(runner(), nullptr);
  EXPECT_EQ(std::count_if(players->peers.begin(), players->peers.end(),
                          [](auto& p) { return p->match->runs_cpu_seats(); }),
            1);
  players->play(25.0);
  const std::vector<TablePeer*> tables{&peer(0), &peer(1)};
  EXPECT_TRUE(in_step(tables));
  for (TablePeer* table : tables) {
    EXPECT_GT(table->manager->model_log().size(), 40u);
    for (Hand* seat : table->table()->hand_nodes)
      EXPECT_GT(table->moves_of(seat->name()), 0u) << seat->name() << " never played";
    // The CPU seats are played at the runner's table only; the others take its records.
    const bool runs = table->match->runs_cpu_seats();
    EXPECT_EQ(computer_plays(*table, "_CPU_1"), runs);
  }
}

TEST_F(OnlineServerTableTest, WhenThePeerRunningTheComputersLeavesTheMatchGoesOn) {
  seat(3);
  players->play(4.0);
  TablePeer* leaver = runner();
  ASSERT_NE(leaver, nullptr);
  const std::string seat_id = leaver->match->my_seat_id();
  ASSERT_TRUE(leaver->table()->main_button().press());
  ASSERT_TRUE(leaver->table()->leave_dialog().btn_yes().press());
  std::vector<TablePeer*> stayers;
  for (auto& p : players->peers)
    if (p.get() != leaver) stayers.push_back(p.get());
  ASSERT_TRUE(players->pump([&] {
    return std::all_of(stayers.begin(), stayers.end(),
                       [](TablePeer* p) { return !p->banner().empty(); });
  }));
  for (TablePeer* stayer : stayers) {
    EXPECT_NE(stayer->banner().find("dropped out; the computer plays for them"), std::string::npos)
        << stayer->banner();
    EXPECT_TRUE(stayer->match->is_online()) << "nothing ended";
  }
  ASSERT_TRUE(players->pump([&] { return runner() != nullptr && runner() != leaver; }));
  TablePeer& next_runner = *runner();
  EXPECT_TRUE(computer_plays(next_runner, seat_id)) << "the seat of the one who left";
  EXPECT_TRUE(computer_plays(next_runner, "_CPU_1"));
  const std::size_t before = stayers[0]->moves_of(seat_id) + stayers[0]->moves_of("_CPU_1");
  players->play(12.0);
  for (TablePeer* stayer : stayers)
    EXPECT_GT(stayer->moves_of(seat_id) + stayer->moves_of("_CPU_1"), before);
  EXPECT_TRUE(in_step(stayers));
}

// A dropped connection: the table says it is reconnecting and waits, the other table says who
// dropped and that the computer plays for them, and once the connection is back the table
// catches up from the server's log to the very order the other has, and both say so. (Only the
// dropped table reconnects and only the other sees a player drop, so the log tells who said what.)
TEST_F(OnlineServerTableTest, ADroppedPlayerIsBackAtTheSameTableInTheSameOrder) {
  seat(2);
  players->play(4.0);
  TablePeer& dropped = peer(0);
  TablePeer& stayer = peer(1);
  const std::string seat_id = dropped.match->my_seat_id();
  LogCapture log;
  server->drop_session(dropped.session());
  ASSERT_TRUE(players->pump([&] {
    return log.contains("Table: Reconnecting\u2026") &&
           log.contains("dropped out; the computer plays for them until they are back") &&
           log.contains("Table: Connected again: back at the table.") && log.contains(" is back.");
  }));
  EXPECT_TRUE(dropped.match->is_online()) << "the table waited instead of ending";
  EXPECT_FALSE(log.contains(OnlineTableWatch::PLAYS_ON_OFFLINE));
  EXPECT_EQ(dropped.match->my_seat_id(), seat_id) << "the same seat on the new session";
  players->play(8.0);
  ASSERT_TRUE(players->pump([&] {
    return dropped.manager->model_log().size() == stayer.manager->model_log().size();
  }));
  EXPECT_TRUE(in_step({&dropped, &stayer}));
  EXPECT_FALSE(computer_plays(stayer, seat_id)) << "the seat is its player's again";
}

// A player's program dies mid-round and is started again: the others play on, and the new
// program offers to go back, takes the player to the same seat and catches its table up from
// the server's log to the very order the others have.
TEST_F(OnlineServerTableTest, AProgramKilledMidRoundIsBackAtItsSeatAfterARestart) {
  const auto file = std::filesystem::temp_directory_path() / "vorlin_server_table_session.json";
  std::filesystem::remove(file);
  seat(2, [&](std::size_t index) {
    return index == 0 ? std::optional<std::filesystem::path>(file) : std::nullopt;
  });
  players->play(4.0);
  const std::string seat_id = peer(0).match->my_seat_id();
  players->crash(peer(0));
  TablePeer& stayer = peer(0);
  ASSERT_TRUE(players->pump([&] {
    return stayer.banner().find("dropped out; the computer plays for them") != std::string::npos;
  }));
  const std::size_t before = stayer.moves_of(seat_id);
  players->play(6.0);
  EXPECT_GT(stayer.moves_of(seat_id), before) << "the computer plays the seat meanwhile";

  TablePeer& back = players->add(file);
  ASSERT_TRUE(back.screen()->btn_rejoin().visible());
  ASSERT_TRUE(back.screen()->btn_rejoin().press());
  ASSERT_TRUE(players->pump([&] { return back.table() != nullptr; }, 20.0));
  EXPECT_EQ(back.match->my_seat_id(), seat_id);
  players->play(6.0);
  ASSERT_TRUE(players->pump([&] {
    return back.manager->model_log().size() == stayer.manager->model_log().size();
  }));
  EXPECT_TRUE(in_step({&back, &stayer}));
  EXPECT_GT(back.manager->model_log().size(), 40u) << "the log from before the crash too";
  std::filesystem::remove(file);
}

// The network goes for a few seconds: every table waits, and once it is back each is at its
// table again within three seconds (frame time), in the same order as the others.
TEST_F(OnlineServerTableTest, AfterAnOutageEveryTableIsBackWithinThreeSeconds) {
  seat(2);
  players->play(4.0);
  std::vector<double> seconds_back;
  for (const double outage : {0.5, 2.0, 5.0}) {
    SCOPED_TRACE(std::to_string(outage) + " s without the network");
    server->set_reachable(false);
    players->play(outage);
    for (auto& p : players->peers) EXPECT_EQ(p->banner(), OnlineTableWatch::RECONNECTING);
    server->set_reachable(true);
    int frames = 0;
    ASSERT_TRUE(players->pump([&] {
      ++frames;
      return std::all_of(players->peers.begin(), players->peers.end(), [](auto& p) {
        return p->online->connection_state() == ConnectionState::CONNECTED &&
               p->match->server_order()->in_flight() == 0 &&
               !p->match->server_order()->has_gap();
      });
    }));
    const double back = frames * SceneTree::PHYSICS_DT;
    seconds_back.push_back(back);
    EXPECT_LT(back, 3.0);
    players->play(2.0);
    EXPECT_TRUE(in_step({&peer(0), &peer(1)}));
  }
  std::sort(seconds_back.begin(), seconds_back.end());
  std::printf("[ figure   ] back at the table after an outage: median %.2f s, longest %.2f s\n",
              seconds_back[1], seconds_back.back());
}

}  // namespace
