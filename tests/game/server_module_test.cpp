// The game server's module, run through the Lua stand-in with scripted peers: who may send which
// records, the one order, the limits on a sender, fingerprints, players leaving and coming back,
// the next deal and the end of the match.
#include <gtest/gtest.h>

#include <fstream>

#include "game/arena/module_server.hpp"
#include "game/play/seating.hpp"
#include "tests/game/server_module_peers.hpp"

using namespace vorlin;
using namespace vorlin::test;
using nlohmann::json;

namespace {

std::int64_t tb_of(const json& deal) {
  return deal.at("tb").get<std::int64_t>();
}

// Keeps the records in the order given and does not sort them, so comparing the result with 1, 2,
// 3 checks the numbers and the order of arrival at once.
std::vector<std::int64_t> places(const std::vector<json>& records) {
  std::vector<std::int64_t> out;
  for (const json& record : records) out.push_back(record.at("g").get<std::int64_t>());
  return out;
}

}  // namespace

TEST(ServerModule, TellsWhichServerItIsAndMatchesOnlyGamesThatAskForIt) {
  ModuleServer server(server_module_folder(), 1);
  ASSERT_TRUE(server.loaded());
  const std::optional<std::string> info = server.rpc("vorlin_server_info", "");
  ASSERT_TRUE(info);
  EXPECT_EQ(json::parse(*info)["name"], "vorlin");

  const ModulePresence a = ModulePeers::presence(1, "s1"), b = ModulePeers::presence(2, "s2");
  // Only b carries the property here, and one player without it is enough for no match to be made;
  // the next call, where both carry it, gives an id.
  EXPECT_FALSE(server.matchmaker_matched({{a, {}}, {b, {{"authority", "server"}}}}))
      << "a game that speaks the relayed protocol gets a relayed match";
  const std::optional<std::string> id =
      server.matchmaker_matched({{a, {{"authority", "server"}}}, {b, {{"authority", "server"}}}});
  ASSERT_TRUE(id);
  ASSERT_NE(server.match(*id), nullptr);
  EXPECT_FALSE(server.match(*id)->join(ModulePeers::presence(3, "s3")))
      << "a player the matchmaker did not match is not let in";
}

TEST(ServerModule, DealsThePlayersThenTheComputerWithTheNumberEveryPeerComputes) {
  ModulePeers peers(2);
  const json deal = peers.deal_table();
  ASSERT_TRUE(deal.is_object());
  EXPECT_EQ(peers.last(2, OP_DEAL), deal);
  const std::optional<SeatList> seats = read_seat_list({{"hands", deal["hands"]}});
  ASSERT_TRUE(seats);
  EXPECT_EQ((*seats)[0].id, "s1");
  EXPECT_EQ((*seats)[1].id, "s2");
  EXPECT_EQ((*seats)[2].id, "_CPU_1");
  EXPECT_EQ((*seats)[3].id, "_CPU_2");
  for (const SeatEntry& seat : *seats) EXPECT_EQ(seat.seed.size(), 8u);
  // The number is worked out again from the seats alone. A peer can do the same with the hands it
  // was dealt, so a change to how either side computes it shows up here.
  EXPECT_EQ(tb_of(deal), table_id_of(*seats));
  EXPECT_EQ(deal["round"], 1);
  EXPECT_EQ(deal["after"], 0);
}

TEST(ServerModule, WaitsForEveryPlayerToBeReady) {
  ModulePeers peers(2);
  peers.join(1);
  peers.join(2);
  peers.send(1, OP_READY, json::object());
  peers.loops(3);
  EXPECT_TRUE(peers.last(1, OP_DEAL).is_null());
  peers.send(2, OP_READY, json::object());
  peers.loops(2);
  EXPECT_TRUE(peers.last(1, OP_DEAL).is_object());
}

// Player 1 runs the computer's seats (the first player in seat order who is here).
TEST(ServerModule, TakesASeatsRecordsOnlyFromThePeerThatPlaysIt) {
  ModulePeers peers(3);
  const std::int64_t tb = tb_of(peers.deal_table());
  struct Case {
    int sender;
    std::string seat;
    bool accepted;
  };
  const Case cases[] = {
      {1, "s1", true},       // one's own seat
      {2, "s1", false},      // another player's seat
      {2, "_CPU_1", false},  // the computer's seat, from a peer that does not run it
      {1, "_CPU_1", true},   // the computer's seat, from the peer that runs it
      {3, "s3", true},
  };
  // Grows over all cases, since a seat's record with a number already taken counts as a copy: the
  // s1 records carry 1 and 2, the _CPU_1 records 3 and 4, so each refusal comes from the sender
  // and not from a repeat.
  std::int64_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seat + " from player " + std::to_string(c.sender));
    peers.take(1);
    peers.take(c.sender);
    peers.send(c.sender, OP_RECORD, move_record(c.seat, ++n, tb));
    peers.loop();
    // Player 1 is the one watched in each case, also when it is the sender: an accepted record
    // goes back to its own sender too, while a refusal goes to the sender.
    EXPECT_EQ(peers.records(1).size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(peers.all(c.sender, OP_REFUSED).size(), c.accepted ? 0u : 1u);
  }
  peers.take(2);
  // Other deals, opening records and broken records change nothing.
  json other_deal = move_record("s2", 10, tb + 1);
  json opening = move_record("s2", 11, tb);
  opening["ib"] = true;
  json broken = move_record("s2", 12, tb);
  broken["mt"] = "PILE_MOVE";
  for (const json& record : {other_deal, opening, broken}) peers.send(2, OP_RECORD, record);
  peers.send_raw(2, OP_RECORD, "{not json");
  peers.loop();
  // Four messages went in and three refusals come back, so one is dropped without an answer; none
  // of the four reaches player 2 as a record.
  EXPECT_EQ(peers.all(2, OP_REFUSED).size(), 3u);
  EXPECT_TRUE(peers.records(2).empty());
}

TEST(ServerModule, NumbersEveryAcceptedRecordInOneOrderForEveryPeer) {
  ModulePeers peers(3);
  const std::int64_t tb = tb_of(peers.deal_table());
  for (int round = 1; round <= 5; ++round) {
    // Counts down so that the order of arrival differs from the seat order; numbering by seat
    // would put s1 first and fail the check below.
    for (int player = 3; player >= 1; --player) {
      const std::string seat = "s" + std::to_string(player);
      peers.send(player, OP_RECORD, move_record(seat, round, tb));
      // A copy sent again is taken once.
      peers.send(player, OP_RECORD, move_record(seat, round, tb));
    }
    peers.loop();
  }
  // Each pass sends six messages, two copies from each of three players, and three of them count:
  // 5 passes give 15 records, numbered from 1 with no gap for the dropped copies.
  const std::vector<json> first = peers.records(1);
  ASSERT_EQ(first.size(), 15u);
  EXPECT_EQ(places(first),
            (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(first[0]["c"], "s3") << "in the order they reached the server";
  EXPECT_EQ(peers.records(2), first);
  EXPECT_EQ(peers.records(3), first);
  // Lua has one table type for arrays and objects, so an empty p could come out of the module as
  // []. It has to stay {} for the peers that read it.
  EXPECT_EQ(first[0]["p"], json::object());
  EXPECT_EQ(first[0]["tb"], tb);
}

TEST(ServerModule, AFlooderIsRemovedAndNobodyElse) {
  ModulePeers peers(3);
  const std::int64_t tb = tb_of(peers.deal_table());
  for (int i = 1; i <= 500; ++i) peers.send(3, OP_RECORD, move_record("s3", i, tb));
  peers.send(1, OP_RECORD, move_record("s1", 1, tb));
  peers.send(2, OP_RECORD, move_record("s2", 1, tb));
  peers.take(1);
  peers.loop();
  ASSERT_EQ(peers.match().take_kicked().size(), 1u);
  ASSERT_EQ(peers.match().members().size(), 2u);
  EXPECT_EQ(peers.match().members()[0], peers.of(1));
  EXPECT_EQ(peers.match().members()[1], peers.of(2));
  EXPECT_FALSE(peers.rejoin(3, "s3b")) << "a removed flooder stays out";
  // The flooder's allowance of records came through, and so did the others'.
  peers.loops(20);
  const std::vector<json> records = peers.records(1);
  // 40 from the flooder and one each from s1 and s2. A peer gets at most 8 messages a loop, so 42
  // records need at least 6 loops to arrive; the 20 loops above leave room for that.
  EXPECT_EQ(records.size(), 42u);
  EXPECT_EQ(peers.records(2), records);
  // An oversized message is dropped unread.
  peers.take(1);
  json huge = move_record("s1", 2, tb);
  // The 3000 characters in cp make the record too big. The inbox then stays empty altogether:
  // there is no record and no refusal either.
  huge["cp"] = std::string(3000, 'x');
  peers.send(1, OP_RECORD, huge);
  peers.loop();
  EXPECT_TRUE(peers.inbox(1).empty());
}

TEST(ServerModule, PacesWhatItSendsEachPeer) {
  ModulePeers peers(2);
  const std::int64_t tb = tb_of(peers.deal_table());
  // A player far behind: the deal's log is long, and it comes back.
  for (int n = 1; n <= 150; ++n) {
    peers.send(1, OP_RECORD, move_record("s1", n, tb));
    peers.loop();
  }
  const std::size_t logged = peers.records(1).size();
  ASSERT_EQ(logged, 150u);
  peers.leave(2);
  peers.rejoin(2, "s2b");
  std::size_t most = 0, total = 0;
  for (int loop = 0; loop < 100; ++loop) {
    peers.take(2);
    peers.loop();
    // Counts every message, not just records, so the deal and the seats sent to a returning player
    // fall under the same limit of 8.
    most = std::max(most, peers.inbox(2).size());
    total += peers.records(2).size();
  }
  EXPECT_LE(most, 8u);
  // 100 loops of 8 leave room for 800 messages, and 150 records need at least 19 loops. Equality
  // checks that none is lost and none is sent twice.
  EXPECT_EQ(total, logged) << "the whole log arrives, paced";
}

TEST(ServerModule, AForgedFingerprintTroublesNobodyButItsSender) {
  ModulePeers peers(3);
  const std::int64_t tb = tb_of(peers.deal_table());
  const json next = {{"round", 2}, {"totals", {5, -3, 1, 0}}};
  peers.send(1, OP_FINGERPRINT, {{"tb", tb}, {"digest", "abc"}, {"next", next}});
  // Player 2 sends a wrong digest and then the right one. Were the second to replace the first,
  // all three would agree and nobody would be told of a difference.
  peers.send(2, OP_FINGERPRINT, {{"tb", tb}, {"digest", "forged"}, {"next", next}});
  peers.send(2, OP_FINGERPRINT, {{"tb", tb}, {"digest", "abc"}, {"next", next}});
  peers.send(3, OP_FINGERPRINT, {{"tb", tb}, {"digest", "abc"}, {"next", next}});
  peers.loops(2);
  EXPECT_TRUE(peers.all(1, OP_DIFFERS).empty());
  EXPECT_TRUE(peers.all(3, OP_DIFFERS).empty());
  ASSERT_EQ(peers.all(2, OP_DIFFERS).size(), 1u) << "its first word counts";
  // The first words are abc, forged and abc; the odd one out is told the digest that the other two
  // share.
  EXPECT_EQ(peers.last(2, OP_DIFFERS)["digest"], "abc");
}

TEST(ServerModule, DealsTheNextRoundWhenEveryPlayerAsks) {
  ModulePeers peers(2);
  const json first = peers.deal_table();
  const std::int64_t tb = tb_of(first);
  const json next = {{"round", 2}, {"totals", {5, -3, 1, 0}}};
  for (int player : {1, 2}) {
    peers.send(player, OP_FINGERPRINT, {{"tb", tb}, {"digest", "abc"}, {"next", next}});
    peers.send(player, OP_NEXT_ROUND, {{"tb", tb}});
  }
  peers.loops(2);
  const json second = peers.last(2, OP_DEAL);
  ASSERT_NE(tb_of(second), tb);
  EXPECT_EQ(second["after"], tb);
  EXPECT_EQ(second["round"], 2);
  EXPECT_EQ(second["totals"], next["totals"]);
  for (int seat = 0; seat < 4; ++seat) {
    EXPECT_EQ(second["hands"][seat]["id"], first["hands"][seat]["id"]);
    EXPECT_NE(second["hands"][seat]["seed"], first["hands"][seat]["seed"]);
  }
  peers.take(1);
  peers.send(1, OP_RECORD, move_record("s1", 1, tb));
  // Both records are alike except for tb, so the one refusal and the one acceptance turn on the
  // deal alone.
  peers.send(1, OP_RECORD, move_record("s1", 1, tb_of(second)));
  peers.loop();
  EXPECT_EQ(peers.all(1, OP_REFUSED).size(), 1u) << "a record of the deal that went";
  EXPECT_EQ(peers.records(1).size(), 1u);
}

TEST(ServerModule, ALeavingPlayersSeatGoesToTheComputerUntilThePlayerComesBack) {
  ModulePeers peers(3);
  const std::int64_t tb = tb_of(peers.deal_table());
  peers.send(1, OP_RECORD, move_record("s1", 1, tb));
  peers.send(1, OP_RECORD, move_record("_CPU_1", 1, tb));
  peers.loop();
  peers.leave(1);  // the player who also ran the computer's seats
  peers.loop();
  const json seats = peers.last(2, OP_SEATS);
  EXPECT_EQ(seats["cpu_runner"], "s2") << "the next player in seat order takes it over";
  EXPECT_FALSE(seats["players"][0]["present"].get<bool>());
  peers.take(2);
  peers.send(2, OP_RECORD, move_record("_CPU_1", 2, tb));
  peers.send(2, OP_RECORD, move_record("s1", 2, tb));  // the away player's seat
  peers.send(3, OP_RECORD, move_record("s1", 3, tb));  // not the runner
  peers.loop();
  // Log so far: s1 and _CPU_1 took 1 and 2, and the two records from the runner take 3 and 4.
  // Player 3's is refused though s1 is away, because an empty seat belongs to the runner and not
  // to whoever sends first.
  EXPECT_EQ(peers.records(2).size(), 2u);
  EXPECT_EQ(peers.all(3, OP_REFUSED).size(), 1u);

  // Back on a new session: the seat, the deal and every record so far.
  ASSERT_TRUE(peers.rejoin(1, "s1b"));
  peers.loops(3);
  EXPECT_EQ(peers.last(1, OP_DEAL)["tb"], tb);
  EXPECT_EQ(places(peers.records(1)), (std::vector<std::int64_t>{1, 2, 3, 4}))
      << "the whole log, in its order";
  const json back = peers.last(2, OP_SEATS);
  EXPECT_TRUE(back["players"][0]["present"].get<bool>());
  EXPECT_EQ(back["players"][0]["seat"], "s1");
  // s1 is first in seat order again, so running the computer's seats passes back from s2 without
  // anyone asking.
  EXPECT_EQ(back["cpu_runner"], "s1");
  peers.take(2);
  peers.send(2, OP_RECORD, move_record("s1", 4, tb));
  peers.send(1, OP_RECORD, move_record("s1", 5, tb));
  peers.loop();
  EXPECT_EQ(peers.all(2, OP_REFUSED).size(), 1u) << "the seat is its player's again";
  EXPECT_EQ(peers.records(2).size(), 1u);
}

TEST(ServerModule, TheMatchEndsOnlyWhenNoHumanIsLeft) {
  ModulePeers peers(2);
  peers.deal_table();
  peers.leave(1);
  peers.loops(20 * 60);
  EXPECT_TRUE(peers.running()) << "one player is still here";
  peers.leave(2);
  // 14 seconds of loops, then 2 more below: the wait for a return ends somewhere between 14 and 16
  // seconds after the last player goes.
  peers.loops(20 * 14);
  EXPECT_TRUE(peers.running()) << "a few seconds for someone to come back";
  peers.loops(20 * 2);
  EXPECT_FALSE(peers.running());
}

// ---------------------------------------------------------------- the Lua host's bounds

class LuaHostBounds : public ::testing::Test {
 protected:
  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() /
      ("vorlin-lua-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before a ModuleServer reads the folder.
    std::ofstream(folder_ / name) << text;
  }
};

TEST_F(LuaHostBounds, ARunawayOrFailingModuleFailsItsCallAndNothingElse) {
  write("m.lua", R"(
    local nk = require("nakama")
    nk.register_rpc(function() while true do end end, "spin")
    nk.register_rpc(function() local t = {} for i = 1, 1e9 do t[i] = string.rep("x", 64) .. i end end, "hog")
    nk.register_rpc(function() error("broken") end, "fail")
    nk.register_rpc(function() return nk.json_encode({f = print}) end, "encode")
    nk.register_rpc(function(_, p) local ok = pcall(nk.json_decode, p) return tostring(ok) end, "decode")
    nk.register_rpc(function() return "fine" end, "fine")
  )");
  // 8 << 20 is 8 MiB. Entries of at least 64 bytes cannot pass 131072 in that, so hog ends long
  // before its 1e9; spin allocates nothing and is stopped by the instruction count.
  ModuleServer server(folder_, 1,
                      LuaLimits{.memory_bytes = 8 << 20, .instructions_per_call = 1'000'000});
  ASSERT_TRUE(server.loaded());
  for (const char* failing : {"spin", "hog", "fail", "encode"}) {
    SCOPED_TRACE(failing);
    EXPECT_FALSE(server.rpc(failing, ""));
  }
  // 200 open brackets are never closed, so decoding fails. The failure is an ordinary Lua error
  // that pcall catches, so the call itself succeeds and returns the text false.
  EXPECT_EQ(server.rpc("decode", std::string(200, '[')), "false");
  EXPECT_EQ(server.rpc("fine", ""), "fine") << "the interpreter goes on after each failure";
}

TEST_F(LuaHostBounds, AMatchWhoseHandlerFailsStops) {
  write("m.lua", R"(
    local nk = require("nakama")
    nk.register_matchmaker_matched(function() return nk.match_create("h", {}) end)
  )");
  write("h.lua", R"(
    return {
      match_init = function() return {}, 10, "" end,
      match_join_attempt = function(_, _, _, s) return s, true end,
      match_join = function(_, _, _, s) return s end,
      match_leave = function(_, _, _, s) return s end,
      match_loop = function(_, d, tick, s, messages)
        if #messages > 0 then error("no messages wanted") end
        return s
      end,
    }
  )");
  ModuleServer server(folder_, 1);
  const std::optional<std::string> id = server.matchmaker_matched({});
  ASSERT_TRUE(id);
  ModuleMatch* match = server.match(*id);
  ASSERT_NE(match, nullptr);
  EXPECT_TRUE(match->join(ModulePeers::presence(1, "s1")));
  // A loop without messages passes through the handler unharmed, which pins the stop below on the
  // error the message raises.
  match->loop({});
  EXPECT_TRUE(match->running());
  const ModuleMessage message{ModulePeers::presence(1, "s1"), 1, "x"};
  match->loop(std::span(&message, 1));
  EXPECT_FALSE(match->running());
  EXPECT_EQ(server.match(*id), nullptr);
}
