// Private tables of the game server's module, run through the Lua stand-in: a code that lets
// friends in and nobody else, the creator's start, plain refusals, and playing again with the
// same players at a match's end.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/arena/module_server.hpp"
#include "game/play/seating.hpp"
#include "tests/game/server_module_peers.hpp"

using namespace vorlin;
using namespace vorlin::test;
using nlohmann::json;

namespace {

// The match's loops are counted, not timed, so the tests turn seconds into loops: 25 seconds are
// 500 loops.
constexpr int LOOPS_A_SECOND = 20;

std::vector<std::string> seat_ids(const json& deal) {
  std::vector<std::string> ids;
  for (const json& hand : deal["hands"]) ids.push_back(hand["id"]);
  return ids;
}

// An answer without an error gives an empty string, so comparing with "" means the call was
// accepted.
std::string error_of(const json& answer) {
  return answer.is_object() && answer.contains("error") ? answer["error"].get<std::string>() : "";
}

// Matches on user_id, not on the session. The pointer reaches into seats and lasts only as long as
// it does; it is null for a player not listed.
const json* player_in(const json& seats, const ModulePresence& presence) {
  for (const json& player : seats["players"])
    if (player["user_id"] == presence.user_id) return &player;
  return nullptr;
}

// Every player present sends the same fingerprint: the round is over and compared.
void end_round(ModulePeers& peers, std::initializer_list<int> players, std::int64_t tb) {
  const json next = {{"round", 2}, {"totals", {3, 1, 0, 0}}};
  for (int player : players)
    peers.send(player, OP_FINGERPRINT, {{"tb", tb}, {"digest", "same"}, {"next", next}});
  peers.loops(2);
}

}  // namespace

TEST(ServerPrivateTable, FriendsMeetByCodeAndTheCreatorStartsWithTheComputerFillingTheRest) {
  ModulePeers peers(3, 7, false);
  const json made = peers.create_table(1);
  ASSERT_TRUE(made.contains("code")) << made;
  const std::string code = made["code"];
  EXPECT_TRUE(code.size() == 6 && std::ranges::all_of(code, [](char c) {
    return c >= 'A' && c <= 'Z' && c != 'I' && c != 'L' && c != 'O';
  })) << code;
  EXPECT_EQ(peers.rpc(1, "vorlin_private_create", json::object()), made)
      << "asking again gives the table that waits, not another";

  // Codes are read without regard to case, spaces or dashes.
  std::string typed = code;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A code such as ABCDEF is by now abcdef and becomes abc - def, so case, spaces and the dash are
  // tried in one go.
  typed.insert(3, " - ");
  const json joined = peers.join_by_code(2, typed);
  EXPECT_EQ(joined["match_id"], made["match_id"]) << joined;

  ASSERT_TRUE(peers.join(1));
  ASSERT_TRUE(peers.join(2));
  EXPECT_FALSE(peers.join(3)) << "a player without the code is not let in";
  peers.loop();
  const json seats = peers.last(1, OP_SEATS);
  EXPECT_EQ(seats["private"], true);
  EXPECT_EQ(seats["code"], code);
  EXPECT_EQ(seats["creator"], peers.of(1).user_id);
  EXPECT_EQ(seats["players"].size(), 2u) << "the creator sees who joined";

  // Ready is not enough at a private table, however long everyone waits: the creator starts it.
  peers.send(1, OP_READY, json::object());
  peers.send(2, OP_READY, json::object());
  peers.send(2, OP_START, json::object());
  // 25 seconds cover the two ready messages and player 2's refused start; the deal must still be
  // missing, so none of them set anything going.
  peers.loops(25 * LOOPS_A_SECOND);
  EXPECT_TRUE(peers.last(1, OP_DEAL).is_null());
  EXPECT_EQ(peers.last(2, OP_REFUSED)["reason"], "only the table's creator starts it");

  peers.send(1, OP_START, json::object());
  peers.loops(2);
  const json deal = peers.last(2, OP_DEAL);
  ASSERT_TRUE(deal.is_object());
  EXPECT_EQ(seat_ids(deal), (std::vector<std::string>{"s1", "s2", "_CPU_1", "_CPU_2"}));
  EXPECT_EQ(deal["tb"], table_id_of(*read_seat_list({{"hands", deal["hands"]}})));

  // The code is still known after the start, and gets an answer of its own, different from that
  // for a code no table has.
  EXPECT_EQ(error_of(peers.join_by_code(3, code)), "That table has already started.");
  EXPECT_FALSE(peers.join(3));
  EXPECT_NE(peers.rpc(1, "vorlin_private_create", json::object())["code"], code)
      << "once it has started, the creator may make another";
}

TEST(ServerPrivateTable, WrongCodesAFullTableAndAnEndedTableAreRefusedPlainly) {
  ModulePeers peers(5, 7, false);
  struct Case {
    json payload;
    const char* says;
  };
  const Case wrong[] = {
      {{{"code", "ABC"}}, "That is not a table code"},
      {{{"code", "IOLIOL"}}, "That is not a table code"},  // letters no code holds
      {{{"code", 123456}}, "That is not a table code"},
      {json::object(), "That is not a table code"},
      {{{"code", "ZZZZZZ"}}, "No table has the code ZZZZZZ."},
  };
  for (const Case& c : wrong) {
    SCOPED_TRACE(c.payload.dump());
    // rfind with position 0 looks only at the start of the text, so this is a test for a prefix;
    // the message may go on after it. An answer without an error gives npos and fails.
    EXPECT_EQ(error_of(peers.rpc(2, "vorlin_private_join", c.payload)).rfind(c.says, 0), 0u);
  }
  EXPECT_EQ(error_of(peers.rpc(2, "vorlin_private_join", "not an object")).rfind(
                "That is not a table code", 0),
            0u);

  const std::string code = peers.create_table(1)["code"];
  ASSERT_TRUE(peers.join(1));
  peers.send(1, OP_START, json::object());
  peers.loop();
  EXPECT_EQ(peers.last(1, OP_REFUSED)["reason"], "a table needs at least two players");

  // None of these three has joined yet. One seated player and three held seats make four, so the
  // fifth finds the table full.
  for (int player : {2, 3, 4}) EXPECT_EQ(error_of(peers.join_by_code(player, code)), "");
  EXPECT_EQ(error_of(peers.join_by_code(5, code)), "That table is full.")
      << "seats given by code are held for players on their way";
  for (int player : {2, 3, 4}) ASSERT_TRUE(peers.join(player));
  EXPECT_EQ(error_of(peers.join_by_code(5, code)), "That table is full.");
  peers.leave(4);
  EXPECT_EQ(error_of(peers.join_by_code(5, code)), "") << "a player who goes frees the seat";
  EXPECT_FALSE(peers.join(4)) << "and needs the code again";
  // A seat given by code is held half a minute; then the code must let the player in again.
  peers.loops(31 * LOOPS_A_SECOND);
  // The seat given to player 5 was held from the first code; 31 seconds later that hold is gone,
  // and the join fails until the code is given again.
  EXPECT_FALSE(peers.join(5));
  EXPECT_EQ(error_of(peers.join_by_code(5, code)), "");
  EXPECT_TRUE(peers.join(5));
  peers.leave(5);

  // The creator going hands the start to the next player.
  peers.leave(1);
  peers.loop();
  EXPECT_EQ(peers.last(2, OP_SEATS)["creator"], peers.of(2).user_id);

  // The table ends once nobody is left; its code with it.
  for (int player : {2, 3}) peers.leave(player);
  peers.loops(16 * LOOPS_A_SECOND);
  ASSERT_FALSE(peers.running());
  EXPECT_EQ(error_of(peers.join_by_code(5, code)), "No table has the code " + code + ".");
}

TEST(ServerPrivateTable, StrangersOfTheMatchmakerAndPlayersByCodeNeverMeet) {
  ModulePeers peers(4, 7, false);
  const json made = peers.create_table(1);
  ASSERT_EQ(error_of(peers.join_by_code(2, made["code"])), "");
  // Players 3 and 4 come through the matchmaker while the private table still has free seats, so a
  // mix-up would have room to happen.
  const std::optional<std::string> matched = peers.server().matchmaker_matched(
      {{peers.of(3), {{"authority", "server"}}}, {peers.of(4), {{"authority", "server"}}}});
  ASSERT_TRUE(matched);
  EXPECT_NE(*matched, made["match_id"].get<std::string>());
  ModuleMatch* public_match = peers.server().match(*matched);
  ASSERT_NE(public_match, nullptr);
  EXPECT_FALSE(public_match->join(peers.of(1)));
  EXPECT_FALSE(public_match->join(peers.of(2)));
  EXPECT_TRUE(public_match->join(peers.of(3)));
  EXPECT_FALSE(peers.join(3)) << "a matched player does not land at the private table";
  EXPECT_FALSE(peers.join(4));
  EXPECT_TRUE(peers.join(2));
}

TEST(ServerRematch, ThePlayersWhoChooseItPlayAgainAndTheComputerTakesTheSeatOfOneWhoLeft) {
  ModulePeers peers(3, 7, false);
  const std::string code = peers.create_table(1)["code"];
  for (int player : {2, 3}) ASSERT_EQ(error_of(peers.join_by_code(player, code)), "");
  for (int player : {1, 2, 3}) ASSERT_TRUE(peers.join(player));
  peers.send(1, OP_START, json::object());
  peers.loops(2);
  const json first = peers.last(1, OP_DEAL);
  const std::int64_t tb = first["tb"];

  // No fingerprint has been sent yet, so the round is not over and the choice does not count.
  peers.send(1, OP_REMATCH, {{"tb", tb}});
  peers.loop();
  EXPECT_EQ((*player_in(peers.last(1, OP_SEATS), peers.of(1)))["rematch"], false)
      << "a round still in play cannot be played again";

  end_round(peers, {1, 2, 3}, tb);
  peers.send(1, OP_REMATCH, {{"tb", tb}});
  peers.send(2, OP_REMATCH, {{"tb", tb}});
  peers.loops(2);
  const json seats = peers.last(3, OP_SEATS);
  EXPECT_EQ((*player_in(seats, peers.of(1)))["rematch"], true) << "everyone sees who chose";
  EXPECT_EQ((*player_in(seats, peers.of(3)))["rematch"], false);
  // Two of the three have chosen. The whole deal is compared, so any new deal would show.
  EXPECT_EQ(peers.last(1, OP_DEAL), first) << "the table waits for player 3";

  peers.leave(3);
  // Leaving takes away the one missing choice: the two who remain have both chosen, and that
  // starts the new match without another message.
  peers.loops(2);
  const json again = peers.last(1, OP_DEAL);
  ASSERT_NE(again, first);
  // The computer's seats follow the players and are numbered from 1, so the third seat is now
  // _CPU_1 and the fourth _CPU_2.
  EXPECT_EQ(seat_ids(again), (std::vector<std::string>{"s1", "s2", "_CPU_1", "_CPU_2"}));
  EXPECT_EQ(again["round"], 1);
  EXPECT_EQ(again["totals"], json({0, 0, 0, 0}));
  // The score and the round start over, but after still names the last deal, so the new match goes
  // on from it in one chain of deals.
  EXPECT_EQ(again["after"], tb);
  // During a match a player who left stays listed as absent; a new match drops the entry, and the
  // return below is refused.
  EXPECT_EQ(peers.last(1, OP_SEATS)["players"].size(), 2u);
  EXPECT_FALSE(peers.rejoin(3, "s3b")) << "who left the table is not part of the new match";

  // The new match plays: the computer's seats now include the one player 3 had.
  const std::int64_t tb2 = again["tb"];
  peers.send(1, OP_RECORD, move_record("_CPU_2", 1, tb2));
  peers.send(2, OP_RECORD, move_record("s2", 1, tb2));
  peers.loop();
  EXPECT_EQ(peers.records(2).size(), 2u);
}

TEST(ServerRematch, APlayerWhoNeverChoosesIsLetGoAfterAMinute) {
  ModulePeers peers(2);
  const std::int64_t tb = peers.deal_table()["tb"];
  end_round(peers, {1, 2}, tb);
  peers.send(2, OP_REMATCH, {{"tb", tb}});
  // The two steps stand on either side of a minute: after 59 seconds the old deal is still the
  // last one, and 2 more bring the new one.
  peers.loops(59 * LOOPS_A_SECOND);
  EXPECT_EQ(peers.last(2, OP_DEAL)["tb"], tb);
  peers.loops(2 * LOOPS_A_SECOND);
  const json again = peers.last(2, OP_DEAL);
  EXPECT_NE(again["tb"], tb);
  // One human is enough to go on here, unlike the start of a private table, which needs two;
  // player 2 moves up to the first seat and the computer takes three.
  EXPECT_EQ(seat_ids(again), (std::vector<std::string>{"s2", "_CPU_1", "_CPU_2", "_CPU_3"}));
  const std::vector<ModulePresence> kicked = peers.match().take_kicked();
  ASSERT_EQ(kicked.size(), 1u);
  EXPECT_EQ(kicked[0], peers.of(1));
}
