// Coming back to the match over the loopback server: the network is cut mid-match, and once it
// returns each peer is back in the same match with the players it had, under its new session.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/online/online.hpp"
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
  FakeNakamaServer server;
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
  const MatchPlayers ann_players = ann.match->players();
  const std::string ann_old_session = ann.match->my_session_id;

  server.set_reachable(false);
  int frames = 0;
  ASSERT_TRUE(pump([&] { return ++frames > 30; }));
  for (Peer* p : {&ann, &bob}) {
    EXPECT_EQ(p->online->connection_state(), ConnectionState::RECONNECTING);
    EXPECT_EQ(p->match->match_id(), match_id);
    EXPECT_EQ(p->match->players().size(), 2u);
    EXPECT_EQ(p->match->match_state(), MatchState::READY);
    EXPECT_EQ(p->disconnected, 0);
  }

  server.set_reachable(true);
  ASSERT_TRUE(pump([&] { return ann.rejoined == 1 && bob.rejoined == 1; }));
  EXPECT_EQ(server.match_members(match_id).size(), 2u);
  for (Peer* p : {&ann, &bob}) {
    EXPECT_EQ(p->match->match_id(), match_id);
    EXPECT_EQ(p->match->match_state(), MatchState::READY);
    EXPECT_EQ(p->match->players().size(), 2u);
    const auto members = server.match_members(match_id);
    EXPECT_NE(std::find(members.begin(), members.end(), p->match->my_session_id), members.end());
  }
  // Ann keeps her number and her opponent; only her own session id is new.
  EXPECT_NE(ann.match->my_session_id, ann_old_session);
  EXPECT_EQ(ann.match->my_peer_id, find_player(ann_players, ann_old_session)->peer_id);
  const Player* ann_self = find_player(ann.match->players(), ann.match->my_session_id);
  ASSERT_NE(ann_self, nullptr);
  EXPECT_EQ(ann_self->peer_id, ann.match->my_peer_id);
}

}  // namespace
