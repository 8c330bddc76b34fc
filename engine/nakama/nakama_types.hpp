// What the game server's answers and notifications carry, as plain records.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlin {

// A failed request: the server's code and message, or a transport failure (code -1) with the
// client's own text. `message` is what a screen shows.
struct NakamaError {
  static constexpr int TRANSPORT = -1;
  int code = TRANSPORT;
  std::string message;
  int http_status = 0;  // for HTTP requests; 0 on the socket
};

// An answer: a value, or the reason there is none.
template <class T>
struct NakamaResult {
  std::optional<NakamaError> error;
  T value{};
  bool is_exception() const { return error.has_value(); }
};
using NakamaAck = NakamaResult<std::monostate>;

struct UserPresence {
  std::string user_id;
  std::string session_id;
  std::string username;
};

struct MatchmakerUser {
  UserPresence presence;
  std::map<std::string, std::string> string_properties;
  std::map<std::string, double> numeric_properties;
};

struct MatchmakerMatched {
  std::string ticket;
  std::string match_id;  // empty for a relayed match: it is joined by `token`
  std::string token;
  std::vector<MatchmakerUser> users;  // every matched user, self included
  MatchmakerUser self;
};

struct MatchmakerTicket {
  std::string ticket;
};

struct Match {
  std::string match_id;
  // Run by a handler on the server (a module's match) rather than relayed between members.
  bool authoritative = false;
  int size = 0;
  std::vector<UserPresence> presences;  // the other members at the time of joining
  UserPresence self;
};

struct MatchData {
  std::string match_id;
  UserPresence presence;  // the sender
  std::int64_t op_code = 0;
  std::string data;  // the payload as the sender gave it (decoded from base64)
};

struct MatchPresenceEvent {
  std::string match_id;
  std::vector<UserPresence> joins;
  std::vector<UserPresence> leaves;
};

// A remote call's answer: the function's id and the payload it returned.
struct RpcAnswer {
  std::string id;
  std::string payload;
};

struct MatchmakerRequest {
  std::string query = "*";
  int min_count = 2;
  int max_count = 8;
  std::map<std::string, std::string> string_properties;
  std::map<std::string, double> numeric_properties;
};

}  // namespace vorlin
