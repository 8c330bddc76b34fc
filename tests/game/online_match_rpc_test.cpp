// The remote call's message and the rules on who may make which call, without a server.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.hpp"
#include "game/online/match_player.hpp"
#include "game/online/match_rpc_authority.hpp"
#include "game/online/match_rpc_message.hpp"

using namespace vorlin;

TEST(OnlineMatchRpcMessage, TextThatIsNotUtf8TravelsWithReplacementCharacters) {
  const RemoteCall sent{0,
                        "/root/\xf5x",
                        "m",
                        {"a\xff"
                         "b"}};
  std::string problem;
  const auto received = RemoteCall::from_payload(sent.to_payload(), problem);
  ASSERT_TRUE(received) << problem;
  EXPECT_EQ(received->node_path, "/root/\xEF\xBF\xBDx");
  EXPECT_EQ(received->args, nlohmann::json::array({"a\xEF\xBF\xBD"
                                                   "b"}));
}

TEST(OnlineMatchRpcMessage, ACallSurvivesTheTripAndBadBodiesSayWhy) {
  const RemoteCall sent{3, "/root/main/Hands/abc", "announce_game_over", {{{"c", "abc"}}, 2}};
  std::string problem;
  const auto received = RemoteCall::from_payload(sent.to_payload(), problem);
  ASSERT_TRUE(received) << problem;
  EXPECT_EQ(received->peer_id, 3);
  EXPECT_EQ(received->node_path, sent.node_path);
  EXPECT_EQ(received->method, sent.method);
  EXPECT_EQ(received->args, sent.args);
  EXPECT_TRUE(nlohmann::json::parse(sent.to_payload())["args"].is_string())
      << "the argument list travels as JSON text";

  struct Case {
    std::string payload;
    const char* problem;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({"peer_id":2.0,"node_path":"/root/A","method":"m","args":"[]"})", nullptr},
      {R"({"peer_id":2.5,"node_path":"/root/A","method":"m","args":"[]"})", "lacks"},
      {R"({"peer_id":-1,"node_path":"/root/A","method":"m","args":"[]"})", "lacks"},
      {R"({"peer_id":"0","node_path":"/root/A","method":"m","args":"[]"})", "lacks"},
      {R"({"peer_id":0,"node_path":7,"method":"m","args":"[]"})", "lacks"},
      {R"({"peer_id":0,"node_path":"/root/A","method":"m","args":[]})", "lacks"},
      {R"({"peer_id":0,"node_path":"/root/A","method":"m","args":"[1,"})", "not a JSON array"},
      {R"({"peer_id":0,"node_path":"/root/A","method":"m","args":"1"})", "not a JSON array"},
      {"", "not JSON"},
      {"false", "not a JSON object"},
      {"{}", "not a JSON object"},
      {std::string(5000, ' ') + "{}", "more than 4096"},
  };
  for (const Case& c : cases) {
    problem.clear();
    const auto call = RemoteCall::from_payload(c.payload, problem);
    if (!c.problem) {
      EXPECT_TRUE(call) << c.payload << ": " << problem;
      continue;
    }
    EXPECT_FALSE(call) << c.payload;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.payload << " -> " << problem;
  }
}

TEST(OnlineMatchRpcAuthority, SeatCallsComeFromTheSeatsPlayerOrTheHostForCpus) {
  const Player host{"s1", 1, "host"};
  const Player guest{"s2", 2, "guest"};
  Node lobby("LobbyPanel");
  const nlohmann::json none = nlohmann::json::array();
  auto move_for = [](const char* seat) { return nlohmann::json::array({{{"c", seat}}}); };

  struct Case {
    const Player& sender;
    const Node& target;
    const char* method;
    nlohmann::json args;
    bool allowed;
  };
  const Case cases[] = {
      {guest, lobby, "add_online_process", move_for("s2"), true},
      {guest, lobby, "add_online_process", move_for("s1"), false},
      {guest, lobby, "add_online_process", move_for("_CPU_2"), false},
      {host, lobby, "add_online_process", move_for("_CPU_2"), true},
      {host, lobby, "add_online_process", move_for("s1_CPU_2"), false},  // the mark is a prefix
      {guest, lobby, "apply_online_process", move_for("s2"), false},
      {host, lobby, "apply_online_process", move_for("s2"), true},
      {guest, lobby, "add_online_process", nlohmann::json::array({1}), true},  // the record refuses
      {guest, lobby, "reverse_process", move_for("s2"), false},
      {host, lobby, "reverse_process", move_for("s2"), true},
      {guest, lobby, "transition_to_game", nlohmann::json::array({none}), false},
      {host, lobby, "transition_to_game", nlohmann::json::array({none}), true},
      {guest, lobby, "deal_next_round", nlohmann::json::array({none}), false},
      {host, lobby, "deal_next_round", nlohmann::json::array({none}), true},
      {guest, lobby, "player_is_ready", {"s2", "Ready"}, true},
      {host, lobby, "player_is_ready", {"s2", "Ready"}, false},
      {guest, lobby, "player_is_ready", none, false},
      {guest, lobby, "echo", none, true},
  };
  for (const Case& c : cases) {
    const RemoteCall call{0, c.target.get_path(), c.method, c.args};
    const auto refusal = refuse_remote_call(c.target, call, c.sender);
    EXPECT_EQ(!refusal, c.allowed) << c.sender.username << " " << c.method << " on "
                                   << c.target.name() << " " << c.args.dump();
  }
}

TEST(OnlineMatchPlayers, PeerNumbersFollowTheSessionIdsTextOrder) {
  MatchPlayers players{{"0bd4-b", 0, "second"}, {"0bd4-a", 0, "first"}, {"0bd4-c", 0, "third"}};
  EXPECT_EQ(assign_peer_numbers(players, 1), 4);
  EXPECT_EQ(players[0].peer_id, 2);
  EXPECT_EQ(players[1].peer_id, 1);
  EXPECT_EQ(players[2].peer_id, 3);
  EXPECT_EQ(find_player(players, "0bd4-c")->username, "third");
  EXPECT_EQ(find_player(players, "zz"), nullptr);
}
