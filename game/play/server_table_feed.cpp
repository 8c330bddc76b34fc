#include "game/play/server_table_feed.hpp"

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"

namespace vorlin {

ServerTableFeed::ServerTableFeed(OnlineMatch& match, MoveManager& manager)
    : Node("ServerTableFeed"), match_(match), manager_(manager) {
  // The order goes on while the table is paused (the pause menu, the tally).
  set_process_mode(ProcessMode::ALWAYS);
}

void ServerTableFeed::ready() {
  manager_.record_for_server.connect(*this, [this](const MoveStamp& record) {
    // A record that cannot go now (the connection is down) waits in the order's list and goes
    // again when the connection is back.
    match_.send_record(record.to_dict());
  });
  set_process(true);
}

void ServerTableFeed::process(double /*dt*/) {
  const ServerOrder* order = match_.server_order();
  if (!order || !manager_.ordered_by_server()) return;
  const std::int64_t table = manager_.table_id();
  // The server is at another deal: this table's records have all come, or will come no more.
  if (order->table_id() != table) return;
  if (fed_table_ != table) {
    fed_table_ = table;
    fed_ = 0;
  }
  const std::vector<nlohmann::json>& ordered = order->ordered();
  for (; fed_ < ordered.size(); ++fed_) manager_.apply_online_process(ordered[fed_]);
  for (const auto& [record, reason] : match_.take_server_refusals()) {
    const std::optional<std::string> seat = json_string(record, "c");
    const std::optional<std::int64_t> number = json_integer(record, "n", 1, INT64_MAX);
    if (seat && number) manager_.refused_by_server(table, *seat, *number, reason);
  }
}

}  // namespace vorlin
