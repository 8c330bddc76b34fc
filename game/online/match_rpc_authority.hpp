// Who may make which remote call. Every peer runs the whole table, so a peer could otherwise
// lay cards, undo moves or end the round for a seat that is not its own: a call that acts for a
// seat must come from that seat's player, or from the host for a CPU seat, and the calls that
// only the host makes are taken only from the host.
#pragma once

#include <optional>
#include <string>

#include "engine/core/node.hpp"
#include "game/online/match_player.hpp"
#include "game/online/match_rpc_message.hpp"

namespace vorlin {

// Whether `sender` may act for the seat with client id `seat`.
bool may_act_for_seat(const Player& sender, const std::string& seat);

// Why `sender` may not make `call` on `target`, or nullopt when it may. Methods without a rule
// here may be called by any player of the match.
std::optional<std::string> refuse_remote_call(const Node& target, const RemoteCall& call,
                                              const Player& sender);

}  // namespace vorlin
