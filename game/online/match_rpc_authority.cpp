#include "game/online/match_rpc_authority.hpp"

#include <string_view>

#include "game/seats.hpp"

namespace vorlin {

namespace {

constexpr int HOST_PEER_ID = 1;

// The seat a move record was made for: its "c" member. A record without one is refused by
// the move manager itself.
std::optional<std::string> seat_of_move_record(const nlohmann::json& args) {
  if (args.empty() || !args[0].is_object()) return std::nullopt;
  auto it = args[0].find("c");
  if (it == args[0].end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> refuse_unless_seat(const Player& sender, const std::string& seat) {
  if (may_act_for_seat(sender, seat)) return std::nullopt;
  return "peer " + std::to_string(sender.peer_id) + " may not act for the seat \"" + seat + "\"";
}

std::optional<std::string> refuse_unless_host(const Player& sender) {
  if (sender.peer_id == HOST_PEER_ID) return std::nullopt;
  return "only the host sends it, and peer " + std::to_string(sender.peer_id) + " is not the host";
}

}  // namespace

bool may_act_for_seat(const Player& sender, const std::string& seat) {
  if (seat == sender.session_id) return true;
  return sender.peer_id == HOST_PEER_ID && is_cpu_seat_id(seat);
}

std::optional<std::string> refuse_remote_call(const Node& /*target*/, const RemoteCall& call,
                                              const Player& sender) {
  const std::string& method = call.method;
  // A seat's record goes to the host from the seat's own player (the host for a CPU seat).
  if (method == "add_online_process") {
    if (auto seat = seat_of_move_record(call.args)) return refuse_unless_seat(sender, *seat);
    return std::nullopt;
  }
  // The host's order of moves, its refusals, the start of play and the deal of each next table
  // come only from the host.
  if (method == "apply_online_process" || method == "reverse_process" ||
      method == "transition_to_game" || method == "deal_next_round")
    return refuse_unless_host(sender);
  if (method == "player_is_ready") {
    const bool own = !call.args.empty() && call.args[0].is_string() &&
                     call.args[0].get_ref<const std::string&>() == sender.session_id;
    if (own) return std::nullopt;
    return "a player may declare only itself ready";
  }
  return std::nullopt;
}

}  // namespace vorlin
