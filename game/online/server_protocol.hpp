// What the game server's own module says and is told when it orders a table (an authoritative
// match): its op codes, and its messages read into checked records. A message that does not have
// its shape is refused with the reason, never half read. docs/server-protocol.md describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlin {

enum class ServerOp : std::int64_t {
  // to the server
  READY = 10,
  RECORD = 11,
  FINGERPRINT = 12,
  CATCH_UP = 13,
  NEXT_ROUND = 14,
  // from the server
  SEATS = 100,
  DEAL = 101,
  RECORDS = 102,
  REFUSED = 104,
  DIFFERS = 105,
};

bool is_server_op(std::int64_t op_code);

// The remote function through which a server tells which it is, and the matchmaker property by
// which a player asks for a match the server orders.
inline constexpr std::string_view SERVER_INFO_RPC = "vorlin_server_info";
inline constexpr std::string_view AUTHORITY_PROPERTY = "authority";
inline constexpr std::string_view SERVER_AUTHORITY = "server";

struct ServerInfo {
  static constexpr std::string_view ORDERING_SERVER = "vorlin";
  static constexpr int PROTOCOL = 1;

  std::string name;
  std::string version;
  int protocol = 0;

  // Whether this server orders tables in the protocol this game speaks.
  bool orders_tables() const { return name == ORDERING_SERVER && protocol == PROTOCOL; }
  // "vorlin 1 (protocol 1)": for a log line and the lobby.
  std::string describe() const;
  static std::optional<ServerInfo> from_payload(std::string_view payload, std::string& problem);
};

struct SeatedPlayer {
  std::string user_id;
  std::string username;
  std::string session_id;  // empty while the player is away
  std::string seat;        // the seat's client id once dealt; empty before
  bool present = false;
  bool ready = false;

  // What the player is known by at the table: the seat, or before the first deal the session.
  const std::string& table_id() const { return seat.empty() ? session_id : seat; }
};

struct ServerSeats {
  // More players than this in one message is no table of ours.
  static constexpr std::size_t MOST_PLAYERS = 8;

  std::int64_t table_id = 0;
  std::string cpu_runner;  // the seat id of the peer that plays the computer's seats
  std::vector<SeatedPlayer> players;

  const SeatedPlayer* of_user(std::string_view user_id) const;
  const SeatedPlayer* of_seat(std::string_view seat) const;
};

// A deal: its table, the one it follows (0 for the first), and the whole body, which is also the
// next deal's form at the table ({"after", "round", "totals", "hands"}).
struct ServerDeal {
  std::int64_t table_id = 0;
  std::int64_t after = 0;
  nlohmann::json body;
};

// Ordered records of one deal, each with its place `g`.
struct ServerRecords {
  std::int64_t table_id = 0;
  std::vector<std::pair<std::int64_t, nlohmann::json>> records;  // place, record
};

struct ServerRefusal {
  std::int64_t table_id = 0;
  std::string seat;
  std::int64_t number = 0;
  std::string reason;
};

struct ServerDiffers {
  std::int64_t table_id = 0;
  std::string digest;  // the majority's; empty when there was none
};

std::optional<ServerSeats> read_server_seats(const nlohmann::json& body, std::string& problem);
std::optional<ServerDeal> read_server_deal(const nlohmann::json& body, std::string& problem);
std::optional<ServerRecords> read_server_records(const nlohmann::json& body,
                                                 std::string& problem);
std::optional<ServerRefusal> read_server_refusal(const nlohmann::json& body,
                                                 std::string& problem);
std::optional<ServerDiffers> read_server_differs(const nlohmann::json& body,
                                                 std::string& problem);

}  // namespace vorlin
