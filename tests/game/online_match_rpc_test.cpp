// The remote call's message and the rules on who may make which call, without a server.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.hpp"
#include "game/lobby/lobby_panel.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/match_player.hpp"
#include "game/online/match_rpc_authority.hpp"
#include "game/online/match_rpc_message.hpp"
#include "game/play/play_game.hpp"

using namespace vorlin;

// These tests call the online code directly, with no frame loop. A RemoteCall goes to payload text
// and back; a receiver's table entry, or a rule built on the spot, is judged by refuse_remote_call
// against the arguments and the sender; and assign_peer_numbers ranks a list of players. Parsing
// reports failure through an empty result plus a problem text, while the authority check reports
// it the other way round: an empty result lets the call through and a text refuses it. The tests
// share no state, so they may run in any order.
TEST(OnlineMatchRpcMessage, TextThatIsNotUtf8TravelsWithReplacementCharacters) {
  // Neither 0xF5 nor 0xFF can occur in UTF-8. The second literal is split before "b" because b is
  // a hex digit and would otherwise be read as part of the escape.
  const RemoteCall sent{0,
                        "/root/\xf5x",
                        "m",
                        {"a\xff"
                         "b"}};
  std::string problem;
  const auto received = RemoteCall::from_payload(sent.to_payload(), problem);
  ASSERT_TRUE(received) << problem;
  // Each bad byte becomes U+FFFD, three bytes in UTF-8, so this path grows from 8 bytes to 10 and
  // the x after it survives.
  EXPECT_EQ(received->node_path, "/root/\xEF\xBF\xBDx");
  EXPECT_EQ(received->args, nlohmann::json::array({"a\xEF\xBF\xBD"
                                                   "b"}));
}

TEST(OnlineMatchRpcMessage, ACallSurvivesTheTripAndBadBodiesSayWhy) {
  // The nested braces build the JSON array [{"c":"abc"},2], so an object and a number both make
  // the trip.
  const RemoteCall sent{3, "/root/main/Hands/abc", "announce_game_over", {{{"c", "abc"}}, 2}};
  std::string problem;
  const auto received = RemoteCall::from_payload(sent.to_payload(), problem);
  ASSERT_TRUE(received) << problem;
  EXPECT_EQ(received->peer_id, 3);
  EXPECT_EQ(received->node_path, sent.node_path);
  EXPECT_EQ(received->method, sent.method);
  EXPECT_EQ(received->args, sent.args);
  // A receiver therefore parses twice, first the body and then this string; the case below with a
  // real array in "args" is refused.
  EXPECT_TRUE(nlohmann::json::parse(sent.to_payload())["args"].is_string())
      << "the argument list travels as JSON text";

  struct Case {
    std::string payload;
    const char* problem;  // nullptr: accepted
  };
  // A peer number written 2.0 passes because it is whole, while 2.5, -1 and the text "0" do not.
  // An empty object gets the same message as false. The last body is 5002 bytes of valid JSON, so
  // only the length check can give its message.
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
    // Without this, text left by the previous case could satisfy the search below.
    problem.clear();
    const auto call = RemoteCall::from_payload(c.payload, problem);
    // Accepted cases must stop here, since the search below cannot take a null pointer.
    if (!c.problem) {
      EXPECT_TRUE(call) << c.payload << ": " << problem;
      continue;
    }
    EXPECT_FALSE(call) << c.payload;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.payload << " -> " << problem;
  }
}

// The rules come from the receivers' own tables, so these cases check what each declares.
TEST(OnlineMatchRpcAuthority, SeatCallsComeFromTheSeatsPlayerOrTheHostForCpus) {
  const Player host{"s1", 1, "host"};
  const Player guest{"s2", 2, "guest"};
  const MoveManager moves;
  const LobbyPanel lobby;
  const PlayGame table;
  const nlohmann::json none = nlohmann::json::array();
  // Gives [{"c":"s2"}] for "s2": one argument, an object whose "c" names the seat.
  auto move_for = [](const char* seat) { return nlohmann::json::array({{{"c", seat}}}); };

  // The sender and the target are references, so the players and receivers above must outlive the
  // table.
  struct Case {
    const Player& sender;
    const CustomRpcReceiver& target;
    const char* method;
    nlohmann::json args;
    bool allowed;
  };
  // Even the host may not move for a seat named "s1_CPU_2", nor report "s2" as ready. Arguments
  // that can't be read fare differently by method: add_online_process lets [1] through, while
  // player_is_ready with an empty list is refused.
  const Case cases[] = {
      {guest, moves, "add_online_process", move_for("s2"), true},
      {guest, moves, "add_online_process", move_for("s1"), false},
      {guest, moves, "add_online_process", move_for("_CPU_2"), false},
      {host, moves, "add_online_process", move_for("_CPU_2"), true},
      {host, moves, "add_online_process", move_for("s1_CPU_2"), false},  // the mark is a prefix
      {guest, moves, "apply_online_process", move_for("s2"), false},
      {host, moves, "apply_online_process", move_for("s2"), true},
      {guest, moves, "add_online_process", nlohmann::json::array({1}), true},  // the record refuses
      {guest, moves, "reverse_process", move_for("s2"), false},
      {host, moves, "reverse_process", move_for("s2"), true},
      {guest, lobby, "transition_to_game", nlohmann::json::array({none}), false},
      {host, lobby, "transition_to_game", nlohmann::json::array({none}), true},
      {guest, table, "deal_next_round", nlohmann::json::array({none}), false},
      {host, table, "deal_next_round", nlohmann::json::array({none}), true},
      {guest, table, "table_digest", nlohmann::json::array({1, "x"}), true},
      {guest, lobby, "player_is_ready", {"s2", "Ready"}, true},
      {host, lobby, "player_is_ready", {"s2", "Ready"}, false},
      {guest, lobby, "player_is_ready", none, false},
  };
  for (const Case& c : cases) {
    // Must stop the test on null, because the entry's rule is read next.
    const RemoteMethod* entry = c.target.find_remote_method(c.method);
    ASSERT_NE(entry, nullptr) << c.method;
    const auto refusal = refuse_remote_call(entry->rule, c.args, c.sender);
    EXPECT_EQ(!refusal, c.allowed) << c.sender.username << " " << c.method << " " << c.args.dump();
    if (refusal) {
      EXPECT_FALSE(refusal->empty());
    }
  }
  EXPECT_EQ(moves.find_remote_method("echo"), nullptr) << "only the declared methods are offered";
  // The same name is found on the move manager above, so each receiver answers from its own table
  // only.
  EXPECT_EQ(lobby.find_remote_method("add_online_process"), nullptr);
}

TEST(OnlineMatchRpcAuthority, EveryRuleAnswersForEverySender) {
  const Player host{"s1", 1, "host"};
  const Player guest{"s2", 2, "guest"};
  // Becomes the array ["s2"], so first_argument_text yields the guest's session id and the host is
  // the stranger in the last four cases.
  const nlohmann::json mine = {"s2"};
  struct Case {
    RemoteCallRule rule;
    const Player& sender;
    bool allowed;
  };
  const Case cases[] = {
      {RemoteCallRule::any_player(), guest, true},
      {RemoteCallRule::any_player(), host, true},
      {RemoteCallRule::host_only(), guest, false},
      {RemoteCallRule::host_only(), host, true},
      {RemoteCallRule::self_only(first_argument_text), guest, true},
      {RemoteCallRule::self_only(first_argument_text), host, false},
      {RemoteCallRule::own_seat(first_argument_text), guest, true},
      {RemoteCallRule::own_seat(first_argument_text), host, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!refuse_remote_call(c.rule, mine, c.sender), c.allowed)
        << static_cast<int>(c.rule.kind()) << " from " << c.sender.username;
}

TEST(OnlineMatchPlayers, PeerNumbersFollowTheSessionIdsTextOrder) {
  MatchPlayers players{{"0bd4-b", 0, "second"}, {"0bd4-a", 0, "first"}, {"0bd4-c", 0, "third"}};
  // Numbering starts at the given 1 and the return value is the next free number: three players
  // take 1 to 3, which leaves 4.
  EXPECT_EQ(assign_peer_numbers(players, 1), 4);
  // The list keeps its order and only the numbers are filled in: "0bd4-b" stands first but sorts
  // second, so it gets 2.
  EXPECT_EQ(players[0].peer_id, 2);
  EXPECT_EQ(players[1].peer_id, 1);
  EXPECT_EQ(players[2].peer_id, 3);
  EXPECT_EQ(find_player(players, "0bd4-c")->username, "third");
  EXPECT_EQ(find_player(players, "zz"), nullptr);
}
