// Who may make which remote call: the coordinator runs the rule a receiver's table gives for the
// method (custom_rpc_receiver.hpp) against the player who sent the call.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/online/custom_rpc_receiver.hpp"
#include "game/online/match_player.hpp"

namespace vorlin {

// Whether `sender` may act for the seat with client id `seat`: its own, or as the host a CPU's.
bool may_act_for_seat(const Player& sender, const std::string& seat);

// Why `sender` may not make a call under `rule` with the argument list `args`, or none when it
// may.
std::optional<std::string> refuse_remote_call(const RemoteCallRule& rule,
                                              const nlohmann::json& args, const Player& sender);

}  // namespace vorlin
