/*
 * Turns a remote call into JSON text and back. Reading checks the size, the JSON, the object, its
 * members and then the argument text, and the first check that fails sets the problem text and
 * ends the reading.
 */
#include "game/online/match_rpc_message.hpp"

#include <cmath>
#include <limits>

#include "engine/io/json.hpp"

namespace vorlin {

namespace {

// Peer numbers may arrive written as reals (2.0); anything else that is not a small whole
// number is refused.
std::optional<int> whole_number(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    // An unsigned value above the int64 range turns negative in get, so the test for n < 0 refuses
    // it too.
    if (n < 0 || n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The range is tested before the cast because converting a double outside int's range is
    // undefined. 2.0 gives 2, while 2.5 and -1.0 are refused.
    if (!std::isfinite(d) || d < 0 || d > std::numeric_limits<int>::max() || std::floor(d) != d)
      return std::nullopt;
    return static_cast<int>(d);
  }
  return std::nullopt;
}

// The pointer leads into body, so it is good only while body lives unchanged.
const nlohmann::json* string_member(const nlohmann::json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

// Text that is not valid UTF-8 is sent with U+FFFD in its place: dump() would otherwise throw.
std::string RemoteCall::to_payload() const {
  constexpr auto REPLACE_INVALID = nlohmann::json::error_handler_t::replace;
  // args is dumped to text first and then quoted inside the body, so a reader parses twice: the
  // list [1] travels as "args":"[1]".
  const nlohmann::json body = {{"peer_id", peer_id},
                               {"node_path", node_path},
                               {"method", method},
                               {"args", args.dump(-1, ' ', false, REPLACE_INVALID)}};
  return body.dump(-1, ' ', false, REPLACE_INVALID);
}

std::optional<RemoteCall> RemoteCall::from_payload(std::string_view payload, std::string& problem) {
  if (payload.size() > MAX_PAYLOAD_BYTES) {
    problem = "the message has " + std::to_string(payload.size()) + " bytes, more than " +
              std::to_string(MAX_PAYLOAD_BYTES);
    return std::nullopt;
  }
  const std::optional<nlohmann::json> body = parse_json(payload);
  if (!body) {
    problem = "the message is not JSON";
    return std::nullopt;
  }
  if (!body->is_object() || body->empty()) {
    problem = "the message is not a JSON object with members";
    return std::nullopt;
  }
  // contains comes first because operator[] on a const object needs the key to exist.
  const auto peer = body->contains("peer_id") ? whole_number((*body)["peer_id"]) : std::nullopt;
  const nlohmann::json* path = string_member(*body, "node_path");
  const nlohmann::json* method = string_member(*body, "method");
  const nlohmann::json* args_text = string_member(*body, "args");
  if (!peer || !path || !method || !args_text) {
    problem =
        "the message lacks a whole \"peer_id\" or a text \"node_path\", \"method\" or \"args\"";
    return std::nullopt;
  }
  std::optional<nlohmann::json> args = parse_json(args_text->get_ref<const std::string&>());
  if (!args || !args->is_array()) {
    problem = "its \"args\" is not a JSON array";
    return std::nullopt;
  }
  return RemoteCall{*peer, path->get<std::string>(), method->get<std::string>(), std::move(*args)};
}

}  // namespace vorlin
