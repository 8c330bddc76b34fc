// The game server's own module on a real Nakama: scripted players on the game's client and
// socket, matched into the module's authoritative match, who flood, forge, drop and leave; and
// private tables, met by code beside the matchmaker's, that play again. Runs
// when VORLIN_NAKAMA_HOST names a server; each test skips itself when that server has no module
// (the matchmaker then gives a relayed match).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/signal.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "engine/net/net_context.hpp"
#include "game/online/online.hpp"

using namespace vorlin;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The numbers go over the wire as match-data op codes, so they have to equal the module's own.
// Players here send the codes below 100; seats, deals, record batches and differ notices are read
// back out of a player's inbox.
enum : std::int64_t {
  OP_READY = 10,
  OP_RECORD = 11,
  OP_FINGERPRINT = 12,
  OP_START = 15,
  OP_REMATCH = 16,
  OP_SEATS = 100,
  OP_DEAL = 101,
  OP_RECORDS = 102,
  OP_REFUSED = 104,
  OP_DIFFERS = 105,
};

// Two draws are joined so that names built from the text are very unlikely to repeat on a server
// that keeps accounts between runs.
std::string random_text() {
  std::random_device device;
  return std::to_string(device()) + std::to_string(device());
}

// Builds one move in the game's wire form. Here `n` numbers the moves of one seat from 1, and the
// card path follows it: n = 2 gives "/root/Card2". `tb` ties the record to one deal, so it has to
// come from the deal being played.
json move_record(const std::string& seat, std::int64_t n, std::int64_t tb) {
  return {{"ts", 3600},       {"c", seat},        {"cp", "/root/Card" + std::to_string(n)},
          {"fpp", "/root/A"}, {"tpp", "/root/B"}, {"p", json::object()},
          {"mt", 0},          {"ib", false},      {"ta", 0},
          {"ir", false},      {"d", 0.0},         {"n", n},
          {"g", 0},           {"tb", tb}};
}

// One player on the game's own client and socket, speaking the module's protocol by hand.
struct Player {
  // The signal handlers below capture `this` and are tied to this lifetime, which belongs to the
  // player itself.
  Lifetime life;
  std::shared_ptr<NakamaClient> client;
  NakamaSessionPtr session;
  std::shared_ptr<NakamaSocket> socket;
  // Empty until the matchmaker answers, which is what match() waits on.
  std::optional<MatchmakerMatched> matched;
  std::string match_id;
  // Messages of the match with their op codes, in order of arrival. Older ones stay, so a new
  // seats message or deal is added behind the earlier one and last() finds the newest.
  std::vector<std::pair<std::int64_t, json>> inbox;
  bool lost = false;

  // Makes a fresh socket with its handlers attached before anyone connects it, so no early message
  // is missed. It serves the first connection and a rejoin alike. The inbox is left as it is, so a
  // test that wants only what arrives after a rejoin clears it first.
  void open_socket() {
    socket = client->create_socket();
    lost = false;
    socket->received_match_state.connect(life, [this](const MatchData& data) {
      // Parsing without exceptions turns malformed text into a discarded value. It is neither an
      // object nor null, so the is_object() checks reject it, yet count() still counts the
      // message.
      json body = json::parse(data.data, nullptr, false);
      inbox.emplace_back(data.op_code, std::move(body));
    });
    socket->received_matchmaker_matched.connect(
        life, [this](const MatchmakerMatched& m) { matched = m; });
    socket->closed.connect(life, [this] { lost = true; });
  }
  void send(std::int64_t op, const json& body) {
    socket->send_match_state(match_id, op, body.dump());
  }
  // Searches from the back for the newest message of this kind and returns a copy; null means none
  // has come yet. Callers that only wait for a first message therefore test is_object().
  json last(std::int64_t op) const {
    for (auto it = inbox.rbegin(); it != inbox.rend(); ++it)
      if (it->first == op) return it->second;
    return nullptr;
  }
  std::size_t count(std::int64_t op) const {
    std::size_t n = 0;
    for (const auto& [code, body] : inbox) n += code == op;
    return n;
  }
  // Flattens the record batches in order of arrival: a batch of two followed by a batch of one
  // gives three records. Nothing is sorted or merged, so comparing two players' lists compares
  // order as well as content.
  std::vector<json> records() const {
    std::vector<json> out;
    for (const auto& [code, body] : inbox)
      if (code == OP_RECORDS && body.contains("records"))
        for (const json& record : body["records"]) out.push_back(record);
    return out;
  }
  // Looks the seat up by user id in the newest seats message, so it stays valid across a change of
  // socket. Empty when no such message has come or when it does not list this player.
  std::string seat() const {
    const json seats = last(OP_SEATS);
    if (!seats.is_object()) return {};
    for (const json& p : seats["players"])
      if (p["user_id"] == session->user_id()) return p["seat"];
    return {};
  }
};

// Everything runs on the test's own thread: a request is sent, then pump() polls the shared
// network context until the answer or message shows up. match() brings players to a dealt table
// through the matchmaker, while the private-table tests sign players in and join them step by
// step. Both ways end with `tb` set before play() is used.
struct ServerModuleTest : ::testing::Test {
  std::shared_ptr<NetContext> net = std::make_shared<NetContext>();
  // Held by pointer because the socket handlers and the tests keep Player addresses, which must
  // survive growth of the vector.
  std::vector<std::unique_ptr<Player>> players;
  // Goes into this test's e-mails, passwords, user names and matchmaking pool, keeping it apart
  // from other tests on the same server.
  std::string run = random_text();
  // Identifies the current deal and is stamped on each record play() sends. A test that does not
  // use match(), or that gets a second deal, has to set it itself.
  std::int64_t tb = 0;
  bool relays = false;  // the server has no module and gave a relayed match

  void SetUp() override {
    if (!std::getenv("VORLIN_NAKAMA_HOST"))
      GTEST_SKIP() << "VORLIN_NAKAMA_HOST is not set: no real game server to play on";
  }

  // The condition is tested before the clock, so one that already holds succeeds without polling.
  // Passing a condition that is false throughout turns this into a plain delay during which
  // messages still arrive.
  bool pump(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    while (!done()) {
      if (Clock::now() > deadline) return false;
      net->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // An empty optional means that no answer came in time. A refusal by the server is an answer too
  // and sits inside the value, so callers check first for the value and then for its error.
  template <typename T>
  std::optional<T> wait(const Reply<T>& reply, double seconds = 10.0) {
    if (!pump([&] { return reply.done(); }, seconds)) return std::nullopt;
    return reply.result();
  }

  // A player registered and connected (kept in `players`); nullptr, with a failure, otherwise.
  Player* sign_in(const std::string& label) {
    const NakamaServerSettings settings = NakamaServerSettings::from_deployment();
    auto player = std::make_unique<Player>();
    player->client = std::make_shared<NakamaClient>(net, settings.server_key, settings.host,
                                                    settings.port, settings.scheme);
    // The user name is cut to 20 characters. With the label in front, players of one test stay
    // distinct after the cut: "m0-" leaves room for 17 characters of `run`. The e-mail keeps the
    // whole name.
    const std::string name = label + "-" + run;
    const auto session = wait(player->client->authenticate_email(
        name + "@example.com", "password-" + run, name.substr(0, 20), true));
    // The order matters: an answer in time, then a session pointer that is not null, then a
    // session that is not an error. Each test makes the next dereference valid.
    if (!session || !*session || (*session)->is_exception()) {
      ADD_FAILURE() << "player " << label << " could not register";
      return nullptr;
    }
    player->session = *session;
    player->open_socket();
    if (!wait(player->socket->connect(*player->session))) {
      ADD_FAILURE() << "player " << label << " could not connect";
      return nullptr;
    }
    // Stored only once connected, so helpers that walk `players` meet no half-opened one. The
    // returned pointer is good until the vector is cleared.
    players.push_back(std::move(player));
    return players.back().get();
  }
  // A remote call of the module by the player; its answer as JSON, null when the call failed.
  json rpc(Player& player, const std::string& id, const json& payload) {
    const auto answer = wait(player.client->rpc(*player.session, id, payload.dump()));
    if (!answer || answer->error) return nullptr;
    return json::parse(answer->value, nullptr, false);
  }
  // Signs in a throwaway player when there is none and asks the module a harmless question. Call
  // it before keeping any Player pointer, since it may empty the list.
  bool has_module() {
    if (!players.empty() || sign_in("probe")) {
      const auto answer = wait(players[0]->client->rpc(*players[0]->session,
                                                         "vorlin_server_info", "{}"));
      // The probe must go, or every() would wait for a deal that it never gets, and players[0]
      // would not be the test's first player.
      players.clear();
      return answer && !answer->error;
    }
    return false;
  }
  // The player joins the match and the test waits until the match has told it who is there.
  bool join(Player& player, const std::string& match_id) {
    const auto joined = wait(player.socket->join_match(match_id));
    if (!joined || joined->error) return false;
    // send() addresses its messages to this id, so it is set once the join has succeeded.
    player.match_id = match_id;
    // Any seats message is enough here, even one that gives this player no seat.
    return pump([&] { return !player.seat().empty() || player.last(OP_SEATS).is_object(); }, 5.0);
  }
  // Reads the newest seats message alone and ignores its "present" flag, so a player listed as
  // away is still included. Empty before the first message.
  static std::set<std::string> user_ids_told(const Player& watcher) {
    std::set<std::string> ids;
    const json seats = watcher.last(OP_SEATS);
    if (seats.is_object())
      for (const json& p : seats["players"]) ids.insert(p["user_id"].get<std::string>());
    return ids;
  }

  // `count` players signed in and matched into one match; false when the server relays
  // (it has no module), with the test skipped.
  bool match(int count) {
    // All tickets are placed before anyone waits for a match, because no match can form until the
    // last of the `count` players is queued.
    for (int i = 0; i < count; ++i) {
      Player* player = sign_in("m" + std::to_string(i));
      if (!player) return false;
      MatchmakerRequest request;
      request.query = "+properties.pool:" + run;
      // Equal bounds make the matchmaker form a group of exactly this size, and the required pool
      // term in the query keeps other runs out of it.
      request.min_count = request.max_count = count;
      request.string_properties = {{"pool", run}, {"authority", "server"}};
      const auto ticket = wait(player->socket->add_matchmaker(request));
      if (!ticket || ticket->error) {
        ADD_FAILURE() << "player " << i << " was not put into the matchmaker";
        return false;
      }
    }
    if (!pump([&] { return every([](Player& p) { return p.matched.has_value(); }); }, 30.0)) {
      ADD_FAILURE() << "the players were not matched";
      return false;
    }
    // Nakama names an authoritative match by its id, while a relayed one comes with a token
    // instead. An empty id therefore shows that no module took the match, and `relays` lets the
    // test skip rather than fail.
    if (players[0]->matched->match_id.empty()) {
      relays = true;
      return false;
    }
    for (auto& player : players) {
      const auto joined = wait(player->socket->join_matched(*player->matched));
      if (!joined || joined->error) {
        ADD_FAILURE() << "a player could not join the match";
        return false;
      }
      player->match_id = joined->value.match_id;
    }
    for (auto& player : players) player->send(OP_READY, json::object());
    if (!pump([&] { return every([](Player& p) { return p.last(OP_DEAL).is_object(); }); }, 10.0)) {
      ADD_FAILURE() << "no table was dealt";
      return false;
    }
    tb = players[0]->last(OP_DEAL)["tb"];
    // The seats may be told after the deal, and callers use seat() at once, so this gives them
    // time to arrive.
    pump([&] { return every([](Player& p) { return !p.seat().empty(); }); }, 5.0);
    return true;
  }
  // The player at seat k of the deal (0 first): seat 0 runs the computer's seats.
  Player& at_seat(int k) {
    // The order of sign-in need not be the order of seats, so the id is taken from the deal's
    // hands and matched against each player's own seat. `k` has to be a human seat, below the
    // number of players. Otherwise a failure is recorded and the first player returned, because a
    // reference must refer to something.
    const std::string id = players[0]->last(OP_DEAL)["hands"][k]["id"];
    for (auto& player : players)
      if (player->seat() == id) return *player;
    ADD_FAILURE() << "nobody sits at seat " << k;
    return *players[0];
  }
  // Whether `watcher` was last told that `player` is here.
  static bool seen_present(const Player& watcher, const Player& player) {
    // False also when nothing has been told yet or the player is no longer listed, so waiting for
    // the negation covers both being marked away and being removed.
    const json seats = watcher.last(OP_SEATS);
    if (!seats.is_object()) return false;
    for (const json& p : seats["players"])
      if (p["user_id"] == player.session->user_id()) return p["present"].get<bool>();
    return false;
  }
  bool every(const std::function<bool(Player&)>& holds) {
    for (auto& player : players)
      if (!holds(*player)) return false;
    return true;
  }
  // Sends the record until the server's copy returns to `watcher` (lost ones are sent again).
  bool play(Player& player, const std::string& seat, std::int64_t n, Player& watcher) {
    // Looks through everything the watcher has received, so `n` should be a number this seat has
    // not yet used; an old record with the same number would count at once.
    auto arrived = [&] {
      for (const json& record : watcher.records())
        if (record["c"] == seat && record["n"] == n) return true;
      return false;
    };
    // Up to five sends, each given a second. The same seat and number go out again each time, so a
    // repeat is the same move and not a further one. `seat` need not belong to `player`: whoever
    // runs the computer's seats plays for them this way.
    for (int attempt = 0; attempt < 5; ++attempt) {
      player.send(OP_RECORD, move_record(seat, n, tb));
      if (pump(arrived, 1.0)) return true;
    }
    return false;
  }
};

}  // namespace

TEST_F(ServerModuleTest, AFloodFromOnePeerDropsNobodyElse) {
  // match() returns false for two reasons. A relaying server skips the test; in the other cases
  // the failure has already been recorded, so returning is enough.
  if (!match(3)) {
    if (relays) GTEST_SKIP() << "the server relays: it has no vorlin module";
    return;
  }
  Player& flooder = *players[2];
  // The sends go out in one loop with no polling between them, so they reach the server as a
  // burst.
  for (int n = 1; n <= 600; ++n) flooder.send(OP_RECORD, move_record(flooder.seat(), n, tb));
  // The flooder is out: the others see it away.
  ASSERT_TRUE(pump([&] { return !seen_present(*players[0], flooder); }, 10.0));
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    Player& honest = *players[i];
    EXPECT_FALSE(honest.lost);
    // With i = 0 the watcher is player 1, and with i = 1 it is player 0, so each of the two proves
    // that the other's moves still get through.
    EXPECT_TRUE(play(honest, honest.seat(), 1, *players[1 - i]));
  }
  EXPECT_FALSE(players[0]->lost || players[1]->lost);
  // Both lists are compared whole, including any of the flooder's moves that the server accepted
  // before the flooder was out.
  EXPECT_EQ(players[0]->records(), players[1]->records());
  ASSERT_FALSE(players[0]->records().empty());
  EXPECT_TRUE(players[0]->records()[0]["p"].is_object()) << "records keep the game's form";
}

TEST_F(ServerModuleTest, AForgedFingerprintTroublesNobody) {
  if (!match(3)) {
    if (relays) GTEST_SKIP() << "the server relays: it has no vorlin module";
    return;
  }
  // All three send the same next round and totals, so the digest is the one thing that sets player
  // 1 apart: two say "agreed" and one says "forged".
  const json next = {{"round", 2}, {"totals", {0, 0, 0, 0}}};
  for (int i = 0; i < 3; ++i)
    players[i]->send(OP_FINGERPRINT,
                     {{"tb", tb}, {"digest", i == 1 ? "forged" : "agreed"}, {"next", next}});
  ASSERT_TRUE(pump([&] { return players[1]->count(OP_DIFFERS) > 0; }, 15.0));
  // That no message came can only be shown by waiting, so the other two get half a second more in
  // which a notice could arrive.
  pump([] { return false; }, 0.5);
  EXPECT_EQ(players[0]->count(OP_DIFFERS), 0u);
  EXPECT_EQ(players[2]->count(OP_DIFFERS), 0u);
}

TEST_F(ServerModuleTest, APeerWhoseConnectionDiesComesBackAndCatchesUp) {
  if (!match(3)) {
    if (relays) GTEST_SKIP() << "the server relays: it has no vorlin module";
    return;
  }
  Player& first = at_seat(0);
  Player& dropped = at_seat(1);
  Player& third = at_seat(2);
  ASSERT_TRUE(play(first, first.seat(), 1, dropped));
  // Copied now because seat() reads the inbox, which is cleared further down.
  const std::string seat = dropped.seat();
  dropped.socket->close();  // the connection dies mid-round
  ASSERT_TRUE(pump([&] { return !seen_present(first, dropped); }, 10.0));
  // The others play on, the away seat played by the computer (the first player runs it).
  ASSERT_TRUE(play(first, first.seat(), 2, third));
  // Move numbers run per seat: the first player's own seat is at 2 by now, while the away seat
  // starts at 1. After the rejoin its owner goes on with 2.
  ASSERT_TRUE(play(first, seat, 1, third));

  const auto started = Clock::now();
  // With the old messages gone, whatever records() shows afterwards was sent by the server after
  // the rejoin.
  dropped.inbox.clear();
  dropped.open_socket();
  ASSERT_TRUE(wait(dropped.socket->connect(*dropped.session)));
  const auto joined = wait(dropped.socket->join_match(dropped.match_id));
  ASSERT_TRUE(joined && !joined->error);
  // The moves to catch up on are the first player's 1 and 2 and the away seat's 1, two of which
  // were played during the absence.
  ASSERT_TRUE(pump([&] { return dropped.records().size() == first.records().size(); }, 10.0));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("[ rejoin   ] back and caught up in %.3f s\n", seconds);
  EXPECT_EQ(dropped.records(), first.records());
  // The same `tb` shows that the player came back to the running table and not to a new deal.
  EXPECT_EQ(dropped.last(OP_DEAL)["tb"], tb);
  EXPECT_EQ(dropped.seat(), seat) << "the same seat";
  EXPECT_TRUE(play(dropped, seat, 2, first)) << "and plays it again";
}

TEST_F(ServerModuleTest, ThePeerThatSeatedTheTableLeavingEndsNothing) {
  if (!match(3)) {
    if (relays) GTEST_SKIP() << "the server relays: it has no vorlin module";
    return;
  }
  Player& seated_first = at_seat(0);
  Player& next = at_seat(1);
  Player& third = at_seat(2);
  // Fixes the starting point: without it, the wait below could pass although the computer's seats
  // had never changed hands.
  ASSERT_EQ(next.last(OP_SEATS)["cpu_runner"], seated_first.seat());
  const auto left = wait(seated_first.socket->leave_match(seated_first.match_id));
  ASSERT_TRUE(left);
  ASSERT_TRUE(pump([&] { return next.last(OP_SEATS)["cpu_runner"] == next.seat(); }, 10.0))
      << "the computer's seats pass to the next player";
  // Three people at a table of four leave one computer seat, and its moves are now accepted from
  // the new runner.
  EXPECT_TRUE(play(next, "_CPU_1", 1, third));
  EXPECT_TRUE(play(third, third.seat(), 1, next));
  // The leaver's inbox is kept, so its seat() still gives the seat it held.
  EXPECT_TRUE(play(next, seated_first.seat(), 1, third)) << "and the seat of the one who left";
  EXPECT_FALSE(next.lost || third.lost);
}

namespace {

// The players' user ids, as a set.
std::set<std::string> ids_of(std::initializer_list<const Player*> group) {
  std::set<std::string> ids;
  for (const Player* player : group) ids.insert(player->session->user_id());
  return ids;
}

// Empty when the answer carries no error, and also for the null that rpc() gives for a failed
// call. Empty text alone is thus no proof that the call went through.
std::string error_of(const json& answer) {
  return answer.is_object() && answer.contains("error") ? answer["error"].get<std::string>() : "";
}

}  // namespace

TEST_F(ServerModuleTest, TwoAndFourFriendsMeetByCodeWhileOthersUseTheMatchmaker) {
  if (!has_module()) GTEST_SKIP() << "the server has no vorlin module";
  // Two strangers queue first, so that the matchmaker runs while the friends meet.
  std::vector<Player*> strangers;
  // The strangers share a pool, but the friends below place no ticket, so the two kinds of table
  // should meet at no point.
  for (const char* label : {"g", "h"}) {
    Player* player = sign_in(label);
    ASSERT_NE(player, nullptr);
    MatchmakerRequest request;
    request.query = "+properties.pool:" + run;
    request.min_count = request.max_count = 2;
    request.string_properties = {{"pool", run}, {"authority", "server"}};
    const auto ticket = wait(player->socket->add_matchmaker(request));
    ASSERT_TRUE(ticket && !ticket->error);
    strangers.push_back(player);
  }
  std::vector<Player*> four, two;
  for (const char* label : {"a", "b", "c", "d"}) four.push_back(sign_in(label));
  for (const char* label : {"e", "f"}) two.push_back(sign_in(label));
  for (Player* player : four) ASSERT_NE(player, nullptr);
  for (Player* player : two) ASSERT_NE(player, nullptr);

  for (std::vector<Player*>* group : {&four, &two}) {
    const json made = rpc(*group->front(), "vorlin_private_create", json::object());
    ASSERT_TRUE(made.contains("code")) << made;
    const std::string match_id = made["match_id"];
    // The creator joins the match like anyone else; creating the table only returns its code and
    // match id.
    ASSERT_TRUE(join(*group->front(), match_id));
    for (std::size_t i = 1; i < group->size(); ++i) {
      // Typed as a person might: lower case.
      std::string typed = made["code"];
      // The cast to unsigned char is needed because std::tolower is undefined for negative char
      // values.
      for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const json joined = rpc(*(*group)[i], "vorlin_private_join", {{"code", typed}});
      ASSERT_EQ(joined["match_id"], match_id) << joined;
      ASSERT_TRUE(join(*(*group)[i], match_id));
    }
  }
  ASSERT_TRUE(pump([&] { return user_ids_told(*four[0]).size() == 4; }, 10.0))
      << "the creator sees who joined";
  EXPECT_EQ(user_ids_told(*four[0]), ids_of({four[0], four[1], four[2], four[3]}));
  ASSERT_TRUE(pump([&] { return user_ids_told(*two[0]).size() == 2; }, 10.0));
  EXPECT_EQ(user_ids_told(*two[0]), ids_of({two[0], two[1]}));

  // A private table is dealt when its creator asks for it, whether or not four people are there.
  // The matched strangers each send OP_READY instead.
  for (std::vector<Player*>* group : {&four, &two}) group->front()->send(OP_START, json::object());
  ASSERT_TRUE(pump([&] { return strangers[0]->matched && strangers[1]->matched; }, 30.0));
  for (Player* player : strangers) {
    const auto joined = wait(player->socket->join_matched(*player->matched));
    ASSERT_TRUE(joined && !joined->error);
    player->match_id = joined->value.match_id;
    player->send(OP_READY, json::object());
  }
  // Covers all eight players at the three tables, since sign_in() put every one of them into
  // `players`.
  auto all_dealt = [&] {
    for (const auto& player : players)
      if (!player->last(OP_DEAL).is_object()) return false;
    return true;
  };
  ASSERT_TRUE(pump(all_dealt, 15.0));

  // Counts the hands whose id lacks the computer's prefix, so a table of four seats with two
  // friends gives 2.
  auto players_dealt = [](const Player& player) {
    int humans = 0;
    const json deal = player.last(OP_DEAL);
    for (const json& hand : deal["hands"])
      humans += !hand["id"].get<std::string>().starts_with("_CPU_");
    return humans;
  };
  EXPECT_EQ(players_dealt(*four[0]), 4);
  EXPECT_EQ(players_dealt(*two[0]), 2) << "the computer fills the other two seats";
  EXPECT_EQ(players_dealt(*strangers[0]), 2);
  EXPECT_EQ(user_ids_told(*strangers[0]), ids_of({strangers[0], strangers[1]}))
      << "nobody crosses over";
  // The last to join is checked as well as the creator, since each player has its own copy of who
  // is at the table.
  EXPECT_EQ(user_ids_told(*two[1]), ids_of({two[0], two[1]}));
  EXPECT_EQ(user_ids_told(*four[3]), ids_of({four[0], four[1], four[2], four[3]}));
  std::set<std::string> matches;
  for (const auto& player : players) matches.insert(player->match_id);
  // One match each for the four friends, the two friends and the strangers.
  EXPECT_EQ(matches.size(), 3u);
}

TEST_F(ServerModuleTest, AWrongCodeAndAFullTableAreRefusedPlainly) {
  if (!has_module()) GTEST_SKIP() << "the server has no vorlin module";
  std::vector<Player*> group;
  for (const char* label : {"a", "b", "c", "d", "e"}) group.push_back(sign_in(label));
  for (Player* player : group) ASSERT_NE(player, nullptr);
  // This code has an acceptable form but belongs to no table, while "no" in the next check is
  // rejected for its form; the two get different messages.
  EXPECT_EQ(error_of(rpc(*group[4], "vorlin_private_join", {{"code", "ZZZZZZ"}})),
            "No table has the code ZZZZZZ.");
  EXPECT_EQ(error_of(rpc(*group[4], "vorlin_private_join", {{"code", "no"}})).rfind(
                "That is not a table code", 0),
            0u);
  const json made = rpc(*group[0], "vorlin_private_create", json::object());
  ASSERT_TRUE(made.contains("code")) << made;
  // Nobody joins the match itself here. The places are taken by the call alone: the creator and
  // these three make four, so the fifth is told that the table is full.
  for (int i = 1; i <= 3; ++i)
    ASSERT_EQ(error_of(rpc(*group[i], "vorlin_private_join", {{"code", made["code"]}})), "");
  EXPECT_EQ(error_of(rpc(*group[4], "vorlin_private_join", {{"code", made["code"]}})),
            "That table is full.");
  // The match id alone lets nobody in.
  const auto joined = wait(group[4]->socket->join_match(made["match_id"]));
  // An answer has to arrive first, so that a timeout is not taken for a refusal.
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->error);
}

TEST_F(ServerModuleTest, ARematchGoesOnWithThoseWhoChoseItAndTheComputerForOneWhoLeft) {
  if (!has_module()) GTEST_SKIP() << "the server has no vorlin module";
  std::vector<Player*> group;
  for (const char* label : {"a", "b", "c"}) group.push_back(sign_in(label));
  for (Player* player : group) ASSERT_NE(player, nullptr);
  const json made = rpc(*group[0], "vorlin_private_create", json::object());
  ASSERT_TRUE(made.contains("match_id")) << made;
  ASSERT_TRUE(join(*group[0], made["match_id"]));
  for (int i = 1; i <= 2; ++i) {
    ASSERT_EQ(error_of(rpc(*group[i], "vorlin_private_join", {{"code", made["code"]}})), "");
    ASSERT_TRUE(join(*group[i], made["match_id"]));
  }
  ASSERT_TRUE(pump([&] { return user_ids_told(*group[0]).size() == 3; }, 10.0));
  group[0]->send(OP_START, json::object());
  ASSERT_TRUE(pump([&] { return every([](Player& p) { return p.last(OP_DEAL).is_object(); }); },
                   10.0));
  // match() is not used here, so the deal's id is stored by hand for the messages below.
  tb = group[0]->last(OP_DEAL)["tb"];
  // Totals other than zero and a round other than 1 make it visible later that the rematch starts
  // afresh and does not carry on from here.
  const json next = {{"round", 2}, {"totals", {9, 4, 1, 0}}};
  for (Player* player : group)
    player->send(OP_FINGERPRINT, {{"tb", tb}, {"digest", "agreed"}, {"next", next}});
  // A short pause so that the three reports can be handled before the rematch is asked for.
  pump([] { return false; }, 0.3);
  for (int i : {0, 1}) group[i]->send(OP_REMATCH, {{"tb", tb}});
  ASSERT_TRUE(wait(group[2]->socket->leave_match(group[2]->match_id)));
  // The first deal is still in the inbox, so waiting for any deal would succeed at once. A changed
  // `tb` is what marks the new one.
  ASSERT_TRUE(pump([&] {
    return group[0]->last(OP_DEAL)["tb"] != tb && group[1]->last(OP_DEAL)["tb"] != tb;
  }, 10.0));
  const json again = group[1]->last(OP_DEAL);
  EXPECT_EQ(again["round"], 1);
  EXPECT_EQ(again["totals"], json({0, 0, 0, 0}));
  std::vector<std::string> seats;
  for (const json& hand : again["hands"]) seats.push_back(hand["id"]);
  // The two who stayed come first in the deal. One computer seat was there from the start, with
  // three people at four seats, and the second stands in for the player who left.
  EXPECT_EQ(seats[2], "_CPU_1");
  EXPECT_EQ(seats[3], "_CPU_2");
  EXPECT_EQ(user_ids_told(*group[1]), ids_of({group[0], group[1]}));
  // play() stamps records with this value, so it must be the new deal's, and the seat's moves are
  // numbered from 1 again.
  tb = again["tb"];
  EXPECT_TRUE(play(*group[1], group[1]->seat(), 1, *group[0])) << "the new match plays";
}
