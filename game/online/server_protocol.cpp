/*
 * Turns JSON bodies from the game server into typed records, or gives none and a reason in
 * `problem`. Each reader pulls out its members through the small helpers at the top, tests them
 * together, and builds its result only once they have passed, so a caller never gets a partly
 * filled one. The functions share no state and can be called in any order. `problem` is written
 * only on refusal, so it means something only when the result is empty.
 */
#include "game/online/server_protocol.hpp"

#include <limits>

#include "engine/io/json.hpp"

namespace vorlin {

namespace {

constexpr std::int64_t LARGEST_COUNT = 9007199254740991;  // 2^53 - 1: what JSON carries exactly
// Both text limits count bytes, as std::string::size() does: a name of two-byte UTF-8 letters
// reaches LONGEST_ID at 128 letters.
constexpr std::size_t LONGEST_ID = 256;
constexpr std::size_t LONGEST_TEXT = 512;

// A text member no longer than `longest`; none when it is missing, of another kind or too long.
std::optional<std::string> short_text(const nlohmann::json& body, std::string_view key,
                                      std::size_t longest = LONGEST_ID) {
  std::optional<std::string> text = json_string(body, key);
  if (text && text->size() > longest) return std::nullopt;
  return text;
}

// Deals are numbered from 1. Messages that may also carry table 0 pass `lowest` as 0, the number
// ServerOrder::table_id() gives while it holds no deal.
std::optional<std::int64_t> deal_number(const nlohmann::json& body, std::int64_t lowest = 1) {
  return json_integer(body, "tb", lowest, LARGEST_COUNT);
}

// Lets a reader set the reason and return none in one statement. T cannot be deduced from the
// arguments, so each call names it.
template <class T>
std::optional<T> refuse(std::string& problem, std::string why) {
  problem = std::move(why);
  return std::nullopt;
}

// Every member must be there, but only the user id must also be non-empty, as it tells players
// apart in read_server_seats(). An empty session or seat is a normal state: away, or not yet
// dealt.
std::optional<SeatedPlayer> read_player(const nlohmann::json& entry) {
  SeatedPlayer player;
  const auto user = short_text(entry, "user_id");
  const auto name = short_text(entry, "username");
  const auto session = short_text(entry, "session_id");
  const auto seat = short_text(entry, "seat");
  const auto present = json_bool(entry, "present");
  const auto ready = json_bool(entry, "ready");
  if (!user || user->empty() || !name || !session || !seat || !present || !ready)
    return std::nullopt;
  return SeatedPlayer{*user, *name, *session, *seat, *present, *ready};
}

}  // namespace

// Only codes that come from the server pass: 102 does, while 11, which this peer sends, and the
// unused 103 do not. The enum has a fixed underlying type, so casting an unknown number to it is
// well defined.
bool is_server_op(std::int64_t op_code) {
  switch (static_cast<ServerOp>(op_code)) {
    case ServerOp::SEATS:
    case ServerOp::DEAL:
    case ServerOp::RECORDS:
    case ServerOp::REFUSED:
    case ServerOp::DIFFERS:
      return true;
    default:
      return false;
  }
}

std::string ServerInfo::describe() const {
  return name + " " + version + " (protocol " + std::to_string(protocol) + ")";
}

std::optional<ServerInfo> ServerInfo::from_payload(std::string_view payload, std::string& problem) {
  const std::optional<nlohmann::json> body = parse_json(payload);
  if (!body || !body->is_object()) return refuse<ServerInfo>(problem, "the answer is no object");
  const auto name = short_text(*body, "name");
  const auto version = short_text(*body, "version");
  const auto protocol = json_integer(*body, "protocol", 0, std::numeric_limits<int>::max());
  if (!name || !version || !protocol)
    return refuse<ServerInfo>(problem, "it names no server, version and protocol");
  // The narrowing cast loses nothing, because the number was read with int's largest value as its
  // upper bound.
  return ServerInfo{*name, *version, static_cast<int>(*protocol)};
}

const SeatedPlayer* ServerSeats::of_user(std::string_view user_id) const {
  for (const SeatedPlayer& player : players)
    if (player.user_id == user_id) return &player;
  return nullptr;
}

// Matches what the player is known by at the moment, so a player without a seat is found by
// session: seat "" and session "s1" answers to "s1". An empty `seat` finds nobody; otherwise it
// would match an undealt player who is away, whose seat and session are both empty. The pointer
// goes into `players` and lasts until that vector changes.
const SeatedPlayer* ServerSeats::of_seat(std::string_view seat) const {
  for (const SeatedPlayer& player : players)
    if (!seat.empty() && player.table_id() == seat) return &player;
  return nullptr;
}

std::optional<ServerSeats> read_server_seats(const nlohmann::json& body, std::string& problem) {
  ServerSeats seats;
  const auto table = deal_number(body, 0);
  const auto runner = short_text(body, "cpu_runner");
  const nlohmann::json* players = json_member(body, "players");
  if (!table || !runner || !players || !players->is_array())
    return refuse<ServerSeats>(problem, "it lists no table, CPU runner and players");
  // Checked before any entry is read, which also keeps the search for duplicates below short: at
  // most eight players against each other.
  if (players->size() > ServerSeats::MOST_PLAYERS)
    return refuse<ServerSeats>(problem, "it lists " + std::to_string(players->size()) +
                                            " players, more than a table seats");
  seats.table_id = *table;
  seats.cpu_runner = *runner;
  for (const nlohmann::json& entry : *players) {
    std::optional<SeatedPlayer> player = read_player(entry);
    if (!player) return refuse<ServerSeats>(problem, "a player's entry is incomplete");
    // Looks only among the entries already taken, so the second of two equal user ids is the one
    // that refuses the message.
    if (seats.of_user(player->user_id))
      return refuse<ServerSeats>(problem, "a player is listed twice");
    seats.players.push_back(std::move(*player));
  }
  return seats;
}

// Checks the envelope only: `hands` must be an array, but its entries are not looked at here. The
// whole body is copied into the result for the table to read.
std::optional<ServerDeal> read_server_deal(const nlohmann::json& body, std::string& problem) {
  const auto table = deal_number(body);
  const auto after = json_integer(body, "after", 0, LARGEST_COUNT);
  const nlohmann::json* hands = json_member(body, "hands");
  if (!table || !after || !hands || !hands->is_array())
    return refuse<ServerDeal>(problem, "it names no table, the deal it follows and the seats");
  return ServerDeal{*table, *after, body};
}

// One bad record refuses the whole message, while an empty list is a valid result. Places are
// neither sorted nor checked for gaps or repeats, as ServerOrder::take_records() deals with those.
// Each record is kept whole, with members not checked here.
std::optional<ServerRecords> read_server_records(const nlohmann::json& body,
                                                 std::string& problem) {
  const auto table = deal_number(body);
  const nlohmann::json* list = json_member(body, "records");
  if (!table || !list || !list->is_array())
    return refuse<ServerRecords>(problem, "it names no table and holds no list of records");
  ServerRecords records{*table, {}};
  for (const nlohmann::json& record : *list) {
    const auto place = json_integer(record, "g", 1, LARGEST_COUNT);
    if (!place || !short_text(record, "c") || !json_integer(record, "n", 1, LARGEST_COUNT))
      return refuse<ServerRecords>(problem, "a record carries no place, seat and number");
    records.records.emplace_back(*place, record);
  }
  return records;
}

// Number 0 is accepted here although records count from 1. ServerOrder keeps no record under 0, so
// such a refusal matches nothing in flight there and is only logged. The reason may be longer than
// an id, up to LONGEST_TEXT.
std::optional<ServerRefusal> read_server_refusal(const nlohmann::json& body,
                                                 std::string& problem) {
  const auto table = deal_number(body, 0);
  const auto seat = short_text(body, "c");
  const auto number = json_integer(body, "n", 0, LARGEST_COUNT);
  const auto reason = short_text(body, "reason", LONGEST_TEXT);
  if (!table || !seat || !number || !reason)
    return refuse<ServerRefusal>(problem, "it names no table, seat, number and reason");
  return ServerRefusal{*table, *seat, *number, *reason};
}

// The digest must be present but may be empty, which is how the server says that no majority
// agreed.
std::optional<ServerDiffers> read_server_differs(const nlohmann::json& body,
                                                 std::string& problem) {
  const auto table = deal_number(body);
  const auto digest = short_text(body, "digest");
  if (!table || !digest) return refuse<ServerDiffers>(problem, "it names no table and fingerprint");
  return ServerDiffers{*table, *digest};
}

}  // namespace vorlin
