#include "game/online/online_match.hpp"

namespace vorlin {

OnlineMatch::OnlineMatch() : Node("OnlineMatch") {
  // Remote calls arrive and leave while the table is paused (the round end, the pause menu).
  set_process_mode(ProcessMode::ALWAYS);
}

void OnlineMatch::custom_rpc(const Node& object, const std::string& method, nlohmann::json args) {
  custom_rpc_id(object, every_peer, method, std::move(args));
}

void OnlineMatch::custom_rpc_id(const Node& object, int peer, const std::string& method,
                                nlohmann::json args) {
  if (!online_ || !transport_) return;
  if (!args.is_array()) args = nlohmann::json::array({std::move(args)});
  transport_(peer, object.get_path(), method, args);
}

}  // namespace vorlin
