// One peer against a hostile game server on loopback: matches larger than asked for or listing a
// player twice, and a flood of strangers' presences. The peer refuses what it cannot play, keeps
// its players and host, closes a flooding connection, and its log stays small throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/nakama/nakama_session.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "game/online/online_match.hpp"
#include "tests/support/hostile_server.hpp"

using namespace vorlin;

namespace {

struct HostileMatchTest : ::testing::Test {
  HostileServer server;
  std::shared_ptr<NetContext> net = std::make_shared<NetContext>();
  SceneTree tree;
  OnlineMatch* match = nullptr;
  std::shared_ptr<NakamaSocket> socket;
  std::vector<std::string> errors;
  int disconnected = 0;
  Task matchmaking;
  // The network's clock moves a frame at a time, so a flood is called one after the same stretch
  // of game time however busy the machine is.
  std::chrono::steady_clock::time_point game_time = std::chrono::steady_clock::now();

  HostileMatchTest() {
    net->set_clock([this] { return game_time; });
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    match->error.connect([this](const std::string& m) { errors.push_back(m); });
    match->disconnected.connect([this] { ++disconnected; });
    socket = std::make_shared<NakamaSocket>(net, NakamaEndpoint{false, "127.0.0.1", server.port()},
                                            5.0);
  }
  void frame() {
    game_time += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(SceneTree::PHYSICS_DT));
    net->poll();
    tree.step(SceneTree::PHYSICS_DT);
  }
  bool pump(const std::function<bool()>& done, double seconds = 5.0) {
    return pump_hostile(server, [this] { frame(); }, done, seconds);
  }
  void connect_and_matchmake() {
    const auto session = NakamaSession::from_tokens(HostileServer::session_token(), "", false);
    ASSERT_TRUE(session);
    auto connected = socket->connect(*session);
    ASSERT_TRUE(pump([&] { return connected.done(); }));
    ASSERT_TRUE(socket->is_connected_to_host());
    matchmaking = match->start_matchmaking(socket, {.min_count = 2, .max_count = 4});
  }
};

struct MatchClaim {
  int users;
  int copies;
  const char* why;
};

class HostileMatchClaimTest : public HostileMatchTest,
                              public ::testing::WithParamInterface<MatchClaim> {};

// More users than the match may hold, or one user listed twice: refused with the plain notice,
// nobody seated, no stranger the host.
TEST_P(HostileMatchClaimTest, AMatchLargerThanAskedOrWithRepeatsIsRefused) {
  server.set_matched_users(GetParam().users);
  server.set_matched_copies(GetParam().copies);
  LogCapture capture;
  connect_and_matchmake();
  ASSERT_TRUE(pump([&] { return !errors.empty(); })) << "state " << int(match->match_state());
  EXPECT_EQ(errors, std::vector<std::string>{"Matchmaker error"});
  EXPECT_TRUE(match->players().empty());
  EXPECT_EQ(match->my_peer_id, 0);
  EXPECT_EQ(match->match_state(), MatchState::LOBBY);
  EXPECT_TRUE(capture.contains(GetParam().why, LogLevel::ERROR));
}

INSTANTIATE_TEST_SUITE_P(Claims, HostileMatchClaimTest,
                         ::testing::Values(MatchClaim{1000, 1, "1000 players, more than the 4"},
                                           MatchClaim{5, 1, "5 players, more than the 4"},
                                           MatchClaim{2, 2, "listed twice"}));

// A match as large as asked for is joined as before, the lowest session id the host.
TEST_F(HostileMatchTest, AMatchOfTheAskedSizeIsJoined) {
  server.set_matched_users(4);
  connect_and_matchmake();
  ASSERT_TRUE(pump([&] { return match->match_state() == MatchState::READY; }));
  EXPECT_EQ(match->players().size(), 4u);
  EXPECT_EQ(match->my_peer_id, 4);
  EXPECT_TRUE(errors.empty());
}

// Strangers' presences by the hundred thousand: nobody is seated, the host stays, the log grows by
// a few lines a second, and the connection is closed as a flood with a reason.
TEST_F(HostileMatchTest, APresenceFloodSeatsNobodyAndEndsAsAFloodWithAShortLog) {
  server.set_matched_users(2);
  connect_and_matchmake();
  ASSERT_TRUE(pump([&] { return match->match_state() == MatchState::READY; }));
  const std::vector<Player> seated = match->players();
  ASSERT_EQ(seated.size(), 2u);

  LogCapture capture(LogCapture::Throttled::YES);
  server.flood(unknown_presences_event(100), 1'000'000);
  bool strangers_seated = false;
  const bool ended = pump(
      [&] {
        strangers_seated |= match->players().size() > seated.size();
        return disconnected > 0;
      },
      10.0);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(strangers_seated);
  EXPECT_TRUE(capture.contains("flood", LogLevel::ERROR));
  std::size_t bytes = 0;
  for (const auto& line : capture.lines()) bytes += line.text.size();
  EXPECT_LT(bytes, 3 * LogThrottle::BYTES_PER_SECOND) << capture.lines().size() << " lines";
}

// A burst of calls in one frame goes out a share a frame, in order, so that the server's queue of
// 64 unsent messages per member never overflows.
TEST_F(HostileMatchTest, ABurstOfCallsGoesOutAShareAFrame) {
  server.set_matched_users(2);
  connect_and_matchmake();
  ASSERT_TRUE(pump([&] { return match->match_state() == MatchState::READY; }));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(match->custom_rpc(tree.root(), "echo", {i}));
  EXPECT_EQ(match->waiting_sends(), 100u - OnlineMatch::MAX_SENDS_PER_FRAME);
  int frames = 0;
  ASSERT_TRUE(pump([&] {
    ++frames;
    return match->waiting_sends() == 0;
  }));
  EXPECT_GE(frames, (100 - 1) / OnlineMatch::MAX_SENDS_PER_FRAME);
  ASSERT_TRUE(pump([&] { return server.match_data_received() == 100; }));
}

// A call for one peer is addressed to that peer's session alone; a call for all to nobody in
// particular, which the server takes as every other member.
TEST_F(HostileMatchTest, ACallForOnePeerIsAddressedToItsSessionOnly) {
  server.set_matched_users(3);
  connect_and_matchmake();
  ASSERT_TRUE(pump([&] { return match->match_state() == MatchState::READY; }));
  const auto& players = match->players();
  const auto second = std::find_if(players.begin(), players.end(),
                                   [](const Player& p) { return p.peer_id == 2; });
  ASSERT_NE(second, players.end());
  ASSERT_TRUE(match->custom_rpc_id(tree.root(), 2, "echo", {1}));
  ASSERT_TRUE(pump([&] { return server.match_data_received() == 1; }));
  EXPECT_EQ(server.last_match_data_recipients(), std::vector<std::string>{second->session_id});
  ASSERT_TRUE(match->custom_rpc(tree.root(), "echo", {2}));
  ASSERT_TRUE(pump([&] { return server.match_data_received() == 2; }));
  EXPECT_TRUE(server.last_match_data_recipients().empty());
}

}  // namespace
