// Coming back to the match over the loopback server: the network is cut mid-match, and once it
// returns each peer is back in the same match with the players it had, under its new session.
// Only a server that orders the table (the loopback server runs the game's module) keeps what a
// returning peer missed; a relayed match ends for a peer whose connection went.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/online/online.hpp"
#include "game/arena/module_server.hpp"
#include "game/online/online_match.hpp"
#include "game/runs_on.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"

using namespace vorlin;

namespace {

struct Peer {
  SceneTree tree;
  Online* online = nullptr;
  OnlineMatch* match = nullptr;
  int rejoined = 0, disconnected = 0;

  explicit Peer(const FakeNakamaServer& server) {
    online = &tree.add_singleton(std::make_unique<Online>(loopback_settings(server)));
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    match->set_rejoins_after_drop(true);
    match->rejoined.connect([this](const MatchPlayers&) { ++rejoined; });
    match->disconnected.connect([this] { ++disconnected; });
  }
};

struct OnlineMatchRejoinTest : ::testing::Test {
  FakeNakamaServer server{{.module_folder = server_module_folder()}};
  std::vector<std::unique_ptr<Peer>> peers;

  bool pump(const std::function<bool()>& done, double seconds = 5.0) {
    return pump_until(
        server, [&] { for (auto& p : peers) p->tree.step(SceneTree::PHYSICS_DT); }, done, seconds);
  }
  Peer& signed_in(const std::string& email) {
    peers.push_back(std::make_unique<Peer>(server));
    Peer& p = *peers.back();
    auto reply = p.online->get_nakama_client().authenticate_email(email, "password1", "", true);
    EXPECT_TRUE(pump([&] { return reply.done(); }));
    p.online->set_nakama_session(reply.result());
    Task connecting = p.online->connect_nakama_socket();
    EXPECT_TRUE(pump([&] { return connecting.done(); }));
    EXPECT_TRUE(p.online->is_nakama_socket_connected());
    return p;
  }
};

TEST_F(OnlineMatchRejoinTest, ACutMidMatchLeavesEachPeerInTheSameMatchWithItsPlayers) {
  Peer& ann = signed_in("ann@example.com");
  Peer& bob = signed_in("bob@example.com");
  for (Peer* p : {&ann, &bob})
    runs_on_by_itself(p->match->start_matchmaking(p->online->nakama_socket()));
  ASSERT_TRUE(pump([&] {
    return ann.match->match_state() == MatchState::READY &&
           bob.match->match_state() == MatchState::READY;
  }));
  const std::string match_id = ann.match->match_id();
  const std::string ann_old_session = ann.match->my_session_id;
  // Both are ready, and the server deals: from then on the seats are theirs.
  for (Peer* p : {&ann, &bob})
    ASSERT_TRUE(p->match->send_to_server(ServerOp::READY, nlohmann::json::object()));
  ASSERT_TRUE(pump([&] {
    return ann.match->server_order()->deal() && bob.match->server_order()->deal();
  }));
  const std::string ann_seat = ann.match->my_seat_id();
  const MatchPlayers ann_players = ann.match->players();

  server.set_reachable(false);
  int frames = 0;
  ASSERT_TRUE(pump([&] { return ++frames > 30; }));
  for (Peer* p : {&ann, &bob}) {
    EXPECT_EQ(p->online->connection_state(), ConnectionState::RECONNECTING);
    EXPECT_EQ(p->match->match_id(), match_id);
    EXPECT_EQ(p->match->players().size(), 2u);
    EXPECT_EQ(p->match->match_state(), MatchState::PLAYING);
    EXPECT_EQ(p->disconnected, 0);
  }

  server.set_reachable(true);
  ASSERT_TRUE(pump([&] { return ann.rejoined == 1 && bob.rejoined == 1; }));
  // The server's word that both are here again follows the joins.
  ASSERT_TRUE(pump([&] {
    return std::all_of(peers.begin(), peers.end(), [](auto& p) {
      const auto& players = p->match->players();
      return std::all_of(players.begin(), players.end(),
                         [&](const Player& q) { return p->match->is_present(q.session_id); });
    });
  }));
  EXPECT_EQ(server.match_members(match_id).size(), 2u);
  for (Peer* p : {&ann, &bob}) {
    EXPECT_EQ(p->match->match_id(), match_id);
    EXPECT_EQ(p->match->match_state(), MatchState::PLAYING);
    EXPECT_EQ(p->match->players().size(), 2u);
    const auto members = server.match_members(match_id);
    EXPECT_NE(std::find(members.begin(), members.end(), p->match->my_session_id), members.end());
  }
  // Ann keeps her seat and her opponent; only her own session id is new.
  EXPECT_NE(ann.match->my_session_id, ann_old_session);
  EXPECT_EQ(ann.match->authority(), MatchAuthority::SERVER);
  EXPECT_EQ(ann.match->my_seat_id(), ann_seat);
  EXPECT_EQ(ann.match->players(), ann_players);
}

TEST_F(OnlineMatchRejoinTest, ARelayedMatchEndsForAPeerWhoseConnectionWent) {
  Peer& ann = signed_in("ann@example.com");
  Peer& bob = signed_in("bob@example.com");
  for (Peer* p : {&ann, &bob}) {
    p->match->seeks_server_order = false;
    runs_on_by_itself(p->match->start_matchmaking(p->online->nakama_socket()));
  }
  ASSERT_TRUE(pump([&] {
    return ann.match->match_state() == MatchState::READY &&
           bob.match->match_state() == MatchState::READY;
  }));
  ASSERT_EQ(ann.match->authority(), MatchAuthority::HOST);
  server.drop_session(ann.match->my_session_id);
  ASSERT_TRUE(pump([&] { return ann.disconnected == 1; }));
  EXPECT_EQ(ann.match->match_state(), MatchState::LOBBY);
  EXPECT_TRUE(ann.match->match_id().empty());
}

}  // namespace
