#include "engine/nakama/nakama_messages.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/io/base64.hpp"
#include "engine/io/json.hpp"

namespace vorlin::nakama_messages {

using nlohmann::json;

namespace {

// Text fields of the wrong kind read as empty, as missing ones do.
std::string text_of(const json& object, const char* key) {
  return json_string(object, key).value_or(std::string());
}

const json* member(const json& object, const char* key) {
  return json_member(object, key);
}

std::vector<UserPresence> presences_of(const json& object, const char* key) {
  std::vector<UserPresence> out;
  if (const json* list = member(object, key); list && list->is_array())
    for (const auto& p : *list) out.push_back(read_presence(p));
  return out;
}

MatchmakerUser read_user(const json& value) {
  MatchmakerUser user;
  if (const json* p = member(value, "presence")) user.presence = read_presence(*p);
  if (const json* props = member(value, "string_properties"); props && props->is_object())
    for (const auto& [k, v] : props->items())
      if (v.is_string()) user.string_properties[k] = v.get<std::string>();
  if (const json* props = member(value, "numeric_properties"); props && props->is_object())
    for (const auto& [k, v] : props->items())
      if (v.is_number() && std::isfinite(v.get<double>()))
        user.numeric_properties[k] = v.get<double>();
  return user;
}

// The server writes op codes as text; numbers are accepted as well.
std::optional<std::int64_t> op_code_of(const json& value) {
  if (value.is_number()) return json_integer_value(value, INT64_MIN, INT64_MAX);
  if (!value.is_string()) return std::nullopt;
  const auto& s = value.get_ref<const std::string&>();
  std::int64_t code = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), code);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return code;
}

}  // namespace

UserPresence read_presence(const json& value) {
  return {text_of(value, "user_id"), text_of(value, "session_id"), text_of(value, "username")};
}

std::optional<MatchmakerMatched> read_matchmaker_matched(const json& value) {
  const json* self = member(value, "self");
  const json* users = member(value, "users");
  if (!self || !users || !users->is_array()) return std::nullopt;
  MatchmakerMatched matched;
  matched.ticket = text_of(value, "ticket");
  matched.match_id = text_of(value, "match_id");
  matched.token = text_of(value, "token");
  for (const auto& u : *users) matched.users.push_back(read_user(u));
  matched.self = read_user(*self);
  if (matched.self.presence.session_id.empty()) return std::nullopt;
  return matched;
}

std::optional<Match> read_match(const json& value) {
  if (!value.is_object()) return std::nullopt;
  Match match;
  match.match_id = text_of(value, "match_id");
  if (match.match_id.empty()) return std::nullopt;
  if (const json* authoritative = member(value, "authoritative"))
    match.authoritative = authoritative->is_boolean() && authoritative->get<bool>();
  if (auto size = json_integer(value, "size", 0, INT_MAX)) match.size = static_cast<int>(*size);
  match.presences = presences_of(value, "presences");
  if (const json* self = member(value, "self")) match.self = read_presence(*self);
  return match;
}

std::optional<MatchData> read_match_data(const json& value) {
  if (!value.is_object()) return std::nullopt;
  MatchData data;
  data.match_id = text_of(value, "match_id");
  if (const json* p = member(value, "presence")) data.presence = read_presence(*p);
  const json* op = member(value, "op_code");
  auto code = op ? op_code_of(*op) : std::optional<std::int64_t>(0);
  if (!code) return std::nullopt;
  data.op_code = *code;
  if (const json* payload = member(value, "data")) {
    if (!payload->is_string()) return std::nullopt;
    auto bytes = base64_decode(payload->get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    data.data.assign(bytes->begin(), bytes->end());
  }
  return data;
}

std::optional<MatchPresenceEvent> read_presence_event(const json& value) {
  if (!value.is_object()) return std::nullopt;
  return MatchPresenceEvent{text_of(value, "match_id"), presences_of(value, "joins"),
                            presences_of(value, "leaves")};
}

NakamaError read_error(const json& value) {
  NakamaError error;
  error.code = 0;
  error.code = static_cast<int>(json_integer(value, "code", INT_MIN, INT_MAX).value_or(0));
  error.message = text_of(value, "message");
  if (error.message.empty()) error.message = "The game server reported an error";
  return error;
}

json write_matchmaker_add(const MatchmakerRequest& request) {
  json add = {
      {"min_count", request.min_count}, {"max_count", request.max_count}, {"query", request.query}};
  if (!request.string_properties.empty()) add["string_properties"] = request.string_properties;
  if (!request.numeric_properties.empty()) add["numeric_properties"] = request.numeric_properties;
  return add;
}

json write_match_data_send(const std::string& match_id, std::int64_t op_code,
                           std::string_view data, std::span<const UserPresence> to) {
  json presences = json::array();
  for (const UserPresence& member : to) {
    json presence = {{"session_id", member.session_id}};
    if (!member.user_id.empty()) presence["user_id"] = member.user_id;
    if (!member.username.empty()) presence["username"] = member.username;
    presences.push_back(std::move(presence));
  }
  return {{"match_id", match_id},
          {"op_code", std::to_string(op_code)},
          {"data", base64_encode(data)},
          {"presences", std::move(presences)}};
}

}  // namespace vorlin::nakama_messages
