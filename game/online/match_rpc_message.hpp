// The body of a remote call as it travels in match state: the addressed peer number, the
// target's object path, the method and the argument list (JSON text inside the JSON body).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlin {

struct RemoteCall {
  // No peer sends more: the server refuses a socket frame above 4096 bytes.
  static constexpr std::size_t MAX_PAYLOAD_BYTES = 4096;

  int peer_id = 0;  // 0: every receiving peer
  std::string node_path;
  std::string method;
  nlohmann::json args = nlohmann::json::array();

  std::string to_payload() const;
  // The call a payload carries, or nullopt with `problem` saying what is wrong with it.
  static std::optional<RemoteCall> from_payload(std::string_view payload, std::string& problem);
};

}  // namespace vorlin
