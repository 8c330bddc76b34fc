// Two or three peers of one match over the loopback game server, each with its own scene tree
// in this process: matchmaking and joining, the host choice, remote calls between the peers,
// calls that must be refused, and players leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/base64.hpp"
#include "engine/io/log.hpp"
#include "game/online/online.hpp"
#include "game/online/online_match.hpp"
#include "tests/support/fake_nakama_server.hpp"
#include "tests/support/loopback_settings.hpp"

using namespace vorlin;

namespace {

// A remote-call target that records what it was asked to run.
class RecordingReceiver : public Node, public CustomRpcReceiver {
 public:
  struct Offered {
    std::string method;
    RemoteCallRule rule;
  };
  RecordingReceiver(std::string name, const std::vector<Offered>& offered) : Node(std::move(name)) {
    std::vector<RemoteMethod> methods;
    for (const Offered& o : offered)
      methods.push_back({o.method, o.rule, [this, method = o.method](const nlohmann::json& args) {
                           if (args.size() == refused_length) return false;
                           calls.push_back({method, args});
                           return true;
                         }});
    offer_remote_methods(std::move(methods));
  }

  struct Call {
    std::string method;
    nlohmann::json args;
  };
  std::vector<Call> calls;
  // Argument lists of this length are refused, as a receiver refuses a wrong list.
  std::size_t refused_length = 99;
};

// The seat a move record names, as the move manager reads it.
std::optional<std::string> seat_of_record(const nlohmann::json& args) {
  if (args.empty() || !args[0].is_object() || !args[0].contains("c") || !args[0]["c"].is_string())
    return std::nullopt;
  return args[0]["c"].get<std::string>();
}

struct Peer {
  SceneTree tree;
  Online* online = nullptr;
  OnlineMatch* match = nullptr;
  RecordingReceiver* echo = nullptr;
  std::vector<std::string> errors;
  std::vector<Player> left;
  int matched = 0, statuses = 0, ready = 0, not_ready = 0, disconnected = 0;
  Task matchmaking;

  explicit Peer(const FakeNakamaServer& server) {
    online = &tree.add_singleton(std::make_unique<Online>(loopback_settings(server)));
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    echo = &tree.root().add<RecordingReceiver>(
        "Echo", std::vector<RecordingReceiver::Offered>{
                    {"echo", RemoteCallRule::any_player()},
                    {"player_is_ready", RemoteCallRule::self_only(first_argument_text)},
                    {"reverse_process", RemoteCallRule::host_only()}});
    match->error.connect([this](const std::string& m) { errors.push_back(m); });
    match->player_left.connect([this](const Player& p) { left.push_back(p); });
    match->matchmaker_matched.connect([this](const MatchPlayers&) { ++matched; });
    match->player_status_changed.connect([this](const Player&, PlayerStatus) { ++statuses; });
    match->match_ready.connect([this](const MatchPlayers&) { ++ready; });
    match->match_not_ready.connect([this] { ++not_ready; });
    match->disconnected.connect([this] { ++disconnected; });
  }
  void step() { tree.step(SceneTree::PHYSICS_DT); }
  const std::string& session() const { return match->get_my_session_id(); }
};

struct OnlineMatchLoopbackTest : ::testing::Test {
  std::unique_ptr<FakeNakamaServer> server;
  std::vector<std::unique_ptr<Peer>> peers;

  void start_server(int match_size) {
    server =
        std::make_unique<FakeNakamaServer>(FakeNakamaServer::Options{.match_size = match_size});
  }
  void pump(const std::function<bool()>& done, double seconds = 5.0) {
    ASSERT_TRUE(pump_until(
        *server,
        [&] {
          for (auto& peer : peers) peer->step();
        },
        done, seconds));
  }
  // A little more traffic, for messages that are expected not to have an effect.
  void settle() {
    int frames = 0;
    pump([&] { return ++frames > 20; });
  }

  Peer& sign_in(const std::string& email) {
    peers.push_back(std::make_unique<Peer>(*server));
    Peer& peer = *peers.back();
    auto reply = peer.online->get_nakama_client().authenticate_email(email, "password1", "", true);
    pump([&] { return reply.done(); });
    peer.online->set_nakama_session(reply.result());
    Task connecting = peer.online->connect_nakama_socket();
    pump([&] { return connecting.done(); });
    EXPECT_TRUE(peer.online->is_nakama_socket_connected());
    return peer;
  }
  void matchmake(Peer& peer, MatchmakingRequest request = {.min_count = 2, .max_count = 4}) {
    peer.matchmaking = peer.match->start_matchmaking(peer.online->nakama_socket(), request);
  }
  // Signs `count` players in and matches them; every peer has joined when this returns.
  void match_players(int count) {
    start_server(count);
    for (int i = 0; i < count; ++i) sign_in("player" + std::to_string(i) + "@example.com");
    for (auto& peer : peers) matchmake(*peer);
    pump([&] {
      return std::all_of(peers.begin(), peers.end(),
                         [](auto& p) { return p->match->match_state() == MatchState::READY; });
    });
  }
  Peer& peer_numbered(int peer_id) {
    for (auto& peer : peers)
      if (peer->match->my_peer_id == peer_id) return *peer;
    ADD_FAILURE() << "no peer numbered " << peer_id;
    return *peers.front();
  }
  // Sends a payload as it stands, as a faulty or hostile peer might.
  void send_raw(Peer& from, const std::string& payload, std::int64_t op_code = 9001) {
    from.online->nakama_socket()->send_match_state(from.match->match_id(), op_code, payload);
  }
  static std::string call_payload(int peer, const std::string& path, const std::string& method,
                                  const nlohmann::json& args) {
    return RemoteCall{peer, path, method, args}.to_payload();
  }
};

TEST_F(OnlineMatchLoopbackTest, MatchedPeersJoinAndTheLowestSessionIsTheHost) {
  match_players(3);
  std::vector<std::string> sessions;
  for (auto& peer : peers) sessions.push_back(peer->session());
  std::sort(sessions.begin(), sessions.end());

  for (auto& peer : peers) {
    const OnlineMatch& m = *peer->match;
    EXPECT_FALSE(m.match_id().empty());
    EXPECT_EQ(m.match_id(), peers[0]->match->match_id());
    EXPECT_EQ(m.match_mode(), MatchMode::MATCHMAKER);
    ASSERT_EQ(m.players().size(), 3u);
    for (const Player& p : m.players()) {
      const auto rank =
          std::find(sessions.begin(), sessions.end(), p.session_id) - sessions.begin();
      EXPECT_EQ(p.peer_id, rank + 1) << "every peer numbers the players by sorted session id";
    }
    EXPECT_EQ(m.is_network_server(), peer->session() == sessions[0]);
    EXPECT_EQ(peer->matched, 1);
    EXPECT_EQ(peer->statuses, 3);
    EXPECT_EQ(peer->ready, 1);
  }

  // What the server was asked: the counts clamped to the settings (1 → 2 and 6 → 4 below) and
  // the version condition.
  peers.clear();
  start_server(2);
  Peer& lone = sign_in("solo@example.com");
  matchmake(lone, {.min_count = 1, .max_count = 6});
  pump([&] { return !lone.match->matchmaker_ticket().empty(); });
  EXPECT_EQ(lone.match->match_state(), MatchState::MATCHING);
  const nlohmann::json& sent = server->socket_requests().back();
  ASSERT_TRUE(sent.contains("matchmaker_add")) << sent.dump();
  const nlohmann::json& add = sent["matchmaker_add"];
  EXPECT_EQ(add["min_count"], 2);
  EXPECT_EQ(add["max_count"], 4);
  EXPECT_EQ(add["query"], "+properties.client_version:3");
  EXPECT_EQ(add["string_properties"], (nlohmann::json{{"client_version", "3"}}));
  EXPECT_FALSE(add.contains("numeric_properties"));
}

TEST_F(OnlineMatchLoopbackTest, ARemoteCallRunsAtTheSamePathOnTheAddressedPeers) {
  match_players(3);
  Peer& host = peer_numbered(1);
  Peer& second = peer_numbered(2);
  Peer& third = peer_numbered(3);

  host.match->custom_rpc(*host.echo, "echo", {1, "one"});
  pump([&] { return second.echo->calls.size() == 1 && third.echo->calls.size() == 1; });
  EXPECT_EQ(second.echo->calls[0].method, "echo");
  EXPECT_EQ(second.echo->calls[0].args, (nlohmann::json{1, "one"}));
  EXPECT_TRUE(host.echo->calls.empty()) << "the sender does not run its own call";

  second.match->custom_rpc_sync(*second.echo, "echo", {2});
  EXPECT_EQ(second.echo->calls.size(), 2u) << "the sync call runs locally at once";
  pump([&] { return host.echo->calls.size() == 1 && third.echo->calls.size() == 2; });

  host.match->custom_rpc_id(*host.echo, 3, "echo", {3});
  pump([&] { return third.echo->calls.size() == 3; });
  settle();
  EXPECT_EQ(second.echo->calls.size(), 2u) << "a call addressed to peer 3 runs only there";

  // A peer number written as a real is still a peer number.
  send_raw(host, R"({"peer_id":2.0,"node_path":"/root/Echo","method":"echo","args":"[4]"})");
  pump([&] { return second.echo->calls.size() == 3; });
}

TEST_F(OnlineMatchLoopbackTest, RefusedAndMalformedCallsAreIgnoredWithALine) {
  match_players(3);
  Peer& host = peer_numbered(1);
  Peer& second = peer_numbered(2);
  Peer& third = peer_numbered(3);
  // Seats named after client ids: one for the second player, one CPU seat.
  const std::vector<RecordingReceiver::Offered> seat_methods{
      {"add_online_process", RemoteCallRule::own_seat(seat_of_record)}};
  auto& own_seat = second.tree.root().add<RecordingReceiver>(third.session(), seat_methods);
  auto& cpu_seat = second.tree.root().add<RecordingReceiver>("_CPU_1", seat_methods);
  const std::string own_path = own_seat.get_path();
  const std::string cpu_path = cpu_seat.get_path();

  struct Case {
    const char* what;
    std::function<void()> send;
    const char* line;
  };
  const nlohmann::json empty = nlohmann::json::array();
  const std::vector<Case> cases = {
      {"a method not offered",
       [&] { send_raw(host, call_payload(0, "/root/Echo", "queue_free", empty)); },
       "Custom RPC: Method queue_free is not returned by /root/Echo._get_custom_rpc_methods()"},
      {"a path not on this peer",
       [&] { send_raw(host, call_payload(0, "/root/Nowhere", "echo", empty)); },
       "WARNING: Custom RPC: Cannot find node at path: /root/Nowhere"},
      {"an object that takes no calls",
       [&] { send_raw(host, call_payload(0, "/root/OnlineMatch", "leave", empty)); },
       "is not returned by /root/OnlineMatch._get_custom_rpc_methods()"},
      {"a body that is not JSON", [&] { send_raw(host, "{\"peer_id\":0,"); }, "is not JSON"},
      {"a body that is no object", [&] { send_raw(host, "[1,2]"); }, "not a JSON object"},
      {"a missing member", [&] { send_raw(host, R"({"peer_id":0,"method":"echo","args":"[]"})"); },
       "lacks"},
      {"args that are no list",
       [&] {
         send_raw(host, R"({"peer_id":0,"node_path":"/root/Echo","method":"echo","args":"{}"})");
       },
       "\"args\" is not a JSON array"},
      {"a wrong argument list",
       [&] {
         send_raw(host, call_payload(0, "/root/Echo", "echo", {1, 2, 3}));
       },
       "refused the arguments [1,2,3] of echo"},
      {"another player's seat",
       [&] {
         send_raw(host,
                  call_payload(0, own_path, "add_online_process", {{{"c", third.session()}}}));
       },
       "may not act for the seat"},
      {"another player's move",
       [&] {
         send_raw(host,
                  call_payload(0, "/root/Echo", "player_is_ready", {third.session(), "Ready"}));
       },
       "may speak only for itself"},
      {"a CPU seat's move from a guest",
       [&] {
         send_raw(third, call_payload(0, cpu_path, "add_online_process", {{{"c", "_CPU_1"}}}));
       },
       "may not act for the seat \"_CPU_1\""},
      {"a host-only call from a guest",
       [&] {
         send_raw(third, call_payload(0, "/root/Echo", "reverse_process", {{{"c", "x"}}}));
       },
       "only the host sends it"},
  };
  second.echo->refused_length = 3;
  for (const Case& c : cases) {
    LogCapture log;
    c.send();
    pump([&] { return log.contains(c.line); });
    EXPECT_TRUE(log.contains(c.line)) << c.what;
  }
  EXPECT_TRUE(second.echo->calls.empty());
  EXPECT_TRUE(own_seat.calls.empty());
  EXPECT_TRUE(cpu_seat.calls.empty());

  // The same calls from those who may make them run, and the peer kept going throughout.
  send_raw(third, call_payload(0, own_path, "add_online_process", {{{"c", third.session()}}}));
  send_raw(host, call_payload(0, cpu_path, "add_online_process", {{{"c", "_CPU_1"}}}));
  send_raw(host, call_payload(0, "/root/Echo", "reverse_process", {{{"c", "x"}}}));
  send_raw(third, call_payload(0, "/root/Echo", "player_is_ready", {third.session(), "Ready"}));
  pump([&] {
    return own_seat.calls.size() == 1 && cpu_seat.calls.size() == 1 &&
           second.echo->calls.size() == 2;
  });
  EXPECT_EQ(second.match->match_state(), MatchState::READY);

  // Other op codes are not remote calls.
  send_raw(host, call_payload(0, "/root/Echo", "echo", empty), 9002);
  settle();
  EXPECT_EQ(second.echo->calls.size(), 2u);

  // A match announced to peers that are not matchmaking is not joined.
  const std::string stray = R"({"presence":{"user_id":"u9","session_id":"s9","username":"x"}})";
  LogCapture log;
  server->push_raw(R"({"matchmaker_matched":{"ticket":"t9","token":"k9","users":[)" + stray +
                   R"(],"self":)" + stray + "}}");
  pump([&] { return log.count(LogLevel::WARNING) == 3; });
  EXPECT_TRUE(log.contains("was not matchmaking"));
  EXPECT_EQ(second.match->match_state(), MatchState::READY);
  EXPECT_EQ(second.match->players().size(), 3u);
}

TEST_F(OnlineMatchLoopbackTest, APlayerLeavingIsReportedAndTheHostLeavingEndsTheMatch) {
  match_players(3);
  Peer& host = peer_numbered(1);
  Peer& second = peer_numbered(2);
  Peer& third = peer_numbered(3);
  const std::string third_session = third.session();

  Task leaving = third.match->leave();
  pump([&] { return leaving.done() && host.left.size() == 1 && second.left.size() == 1; });
  EXPECT_EQ(host.left[0].session_id, third_session);
  EXPECT_EQ(host.match->players().size(), 2u);
  EXPECT_EQ(host.not_ready, 0) << "two players are still enough";
  EXPECT_EQ(third.match->match_state(), MatchState::LOBBY);
  EXPECT_EQ(third.match->my_peer_id, 0);

  // The host alone: the match is no longer ready, though its state stays.
  host.match->start_playing();
  EXPECT_EQ(host.match->match_state(), MatchState::PLAYING);
  second.online->nakama_socket()->close();
  pump([&] { return host.not_ready == 1 && second.disconnected == 1; });
  EXPECT_EQ(host.match->match_state(), MatchState::PLAYING);
  EXPECT_EQ(second.match->match_state(), MatchState::LOBBY);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(OnlineMatchLoopbackTest, TheHostLeavingResetsTheOthersAndStopsTheirCalls) {
  match_players(2);
  Peer& host = peer_numbered(1);
  Peer& guest = peer_numbered(2);
  host.online->nakama_socket()->close();
  pump([&] { return !guest.errors.empty(); });
  EXPECT_EQ(guest.errors, std::vector<std::string>{"Host has disconnected"});
  EXPECT_EQ(guest.match->match_state(), MatchState::LOBBY);
  EXPECT_EQ(guest.match->match_mode(), MatchMode::NONE);
  EXPECT_EQ(guest.match->my_peer_id, 0);
  EXPECT_TRUE(guest.match->players().empty());

  auto relayed = [&] {
    return std::count_if(server->socket_requests().begin(), server->socket_requests().end(),
                         [](const nlohmann::json& r) { return r.contains("match_data_send"); });
  };
  LogCapture log;
  const auto before = relayed();
  guest.match->custom_rpc(*guest.echo, "echo");
  EXPECT_TRUE(log.contains("not sent"));
  settle();
  EXPECT_EQ(relayed(), before);
}

TEST_F(OnlineMatchLoopbackTest, ServerRefusalsEndMatchmakingWithAnError) {
  start_server(2);
  Peer& first = sign_in("first@example.com");
  server->set_refusing_matchmaker(true);
  matchmake(first);
  pump([&] { return !first.errors.empty(); });
  EXPECT_EQ(first.errors, std::vector<std::string>{"Unable to join match making pool"});
  EXPECT_EQ(first.match->match_state(), MatchState::LOBBY);

  server->set_refusing_matchmaker(false);
  server->set_refusing_joins(true);
  Peer& second = sign_in("second@example.com");
  matchmake(first);
  matchmake(second);
  pump([&] { return first.errors.size() == 2 && second.errors.size() == 1; });
  EXPECT_EQ(second.errors, std::vector<std::string>{"Unable to join match"});
  EXPECT_EQ(second.match->match_state(), MatchState::LOBBY);
  EXPECT_EQ(second.match->my_peer_id, 0);

  // An error the server pushes ends whatever the peers were doing.
  server->set_refusing_joins(false);
  matchmake(second);
  pump([&] { return !second.match->matchmaker_ticket().empty(); });
  LogCapture log;
  server->push_raw(R"({"error":{"code":0,"message":"boom"}})");
  pump([&] { return second.errors.size() == 2; });
  EXPECT_EQ(second.errors.back(), "Websocket connection error");
  EXPECT_TRUE(log.contains("ERROR: boom", LogLevel::INFO));
  EXPECT_EQ(second.match->match_state(), MatchState::LOBBY);
  EXPECT_TRUE(second.match->matchmaker_ticket().empty());
}

}  // namespace

namespace {

// Leaving takes effect at once: while the server answers the leave, and after it, nothing of
// the old match runs here, and the others see the player go.
TEST_F(OnlineMatchLoopbackTest, AfterLeavingNoCallOfThatMatchRunsHere) {
  match_players(3);
  Peer& host = peer_numbered(1);
  Peer& second = peer_numbered(2);
  Peer& third = peer_numbered(3);
  const std::string old_match = second.match->match_id();

  Task leaving = second.match->leave();
  EXPECT_EQ(second.match->match_state(), MatchState::LOBBY) << "reset before the answer";
  host.match->custom_rpc(*host.echo, "echo", {1});
  // The server may relay this before it takes the leave; it must not run on the leaver.
  pump([&] { return leaving.done() && third.echo->calls.size() == 1 && host.left.size() == 1; });

  // A stale relay of the old match, from a player who was in it, is not run either.
  LogCapture log;
  const std::string body = call_payload(0, "/root/Echo", "echo", nlohmann::json::array({2}));
  server->push_raw(nlohmann::json{{"match_data",
                                   {{"match_id", old_match},
                                    {"presence", {{"session_id", host.session()}}},
                                    {"op_code", "9001"},
                                    {"data", base64_encode(body)}}}}
                       .dump());
  pump([&] { return log.contains("no other player of this match"); });
  EXPECT_TRUE(second.echo->calls.empty());
}

// Back pressed after the match was announced but before the join was answered: the join that
// lands later is left at once, so no ghost stays in the others' match.
TEST_F(OnlineMatchLoopbackTest, AJoinAnsweredAfterLeavingIsLeftAgain) {
  start_server(2);
  // The one who stays signs in first, so it is the host (session ids grow).
  Peer& second = sign_in("stays@example.com");
  Peer& first = sign_in("leaves@example.com");
  Task leaving;
  first.match->matchmaker_matched.connect([&](const MatchPlayers&) {
    // After the join request went out: the deferred call runs at the end of this frame.
    first.tree.call_deferred([&] { leaving = first.match->leave(); });
  });
  second.match->join_deadline_seconds = 0.3;
  matchmake(first);
  matchmake(second);
  pump([&] { return second.match->match_state() == MatchState::READY && leaving.done(); });
  // Seen leaving, or (when it left before the other came in) dropped as never present.
  pump([&] { return second.match->players().size() == 1; });
  EXPECT_EQ(first.match->match_state(), MatchState::LOBBY);
  EXPECT_TRUE(first.match->match_id().empty());
  const auto& requests = server->socket_requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const nlohmann::json& r) { return r.contains("match_leave"); }));
}

// A matched player who never comes into the match is dropped after the deadline, so the lobby
// does not wait for ever; a host who never comes ends the match.
TEST_F(OnlineMatchLoopbackTest, MatchedPlayersWhoNeverJoinAreDropped) {
  for (const bool absent_host : {false, true}) {
    SCOPED_TRACE(absent_host ? "the host never joins" : "a guest never joins");
    peers.clear();
    start_server(3);
    // Session ids grow with each connection, so the first signed in is the host.
    std::vector<Peer*> joining;
    Peer* absent = nullptr;
    for (int i = 0; i < 3; ++i) {
      Peer& peer = sign_in("p" + std::to_string(i) + "@example.com");
      peer.match->join_deadline_seconds = 0.3;
      if (absent_host ? i == 0 : i == 2)
        absent = &peer;
      else
        joining.push_back(&peer);
    }
    std::vector<Player> dropped;
    for (Peer* peer : joining) {
      peer->match->player_dropped.connect([&](const Player& p) { dropped.push_back(p); });
      matchmake(*peer);
    }
    // The absent one asks the matchmaker itself and then ignores the match.
    const std::string version = absent->match->client_version;
    auto ticket = absent->online->nakama_socket()->add_matchmaker(
        {"+properties.client_version:" + version, 2, 4, {{"client_version", version}}, {}});
    pump([&] {
      return std::all_of(joining.begin(), joining.end(),
                         [](Peer* p) { return p->match->match_state() == MatchState::READY; });
    });
    for (Peer* peer : joining) EXPECT_EQ(peer->match->players().size(), 3u);
    if (absent_host) {
      pump([&] { return joining[0]->errors.size() == 1 && joining[1]->errors.size() == 1; });
      EXPECT_EQ(joining[0]->errors[0], "The host did not join the match");
      EXPECT_EQ(joining[0]->match->match_state(), MatchState::LOBBY);
    } else {
      pump([&] { return dropped.size() == 2; });
      for (Peer* peer : joining) {
        EXPECT_EQ(peer->match->players().size(), 2u);
        EXPECT_EQ(peer->match->match_state(), MatchState::READY);
        EXPECT_TRUE(peer->errors.empty());
      }
      ASSERT_EQ(dropped.size(), 2u);
      for (Peer* peer : joining) EXPECT_NE(dropped[0].session_id, peer->session());
    }
  }
}

// Only the notification for this peer's own ticket counts, once: another one must not number
// the players anew (which could leave the match without a host).
TEST_F(OnlineMatchLoopbackTest, AMatchForAnotherTicketIsPassedOver) {
  start_server(2);
  Peer& lone = sign_in("lone@example.com");
  matchmake(lone);
  pump([&] { return !lone.match->matchmaker_ticket().empty(); });
  LogCapture log;
  const std::string user =
      R"({"presence":{"user_id":"u0","session_id":"00000000-aaaa","username":"x"}})";
  server->push_raw(R"({"matchmaker_matched":{"ticket":"not-mine","token":"k9","users":[)" + user +
                   R"(],"self":)" + user + "}}");
  pump([&] { return log.contains("for another request was passed over"); });
  EXPECT_EQ(lone.match->match_state(), MatchState::MATCHING);
  EXPECT_TRUE(lone.match->players().empty());
  EXPECT_EQ(lone.matched, 0);
}

}  // namespace
