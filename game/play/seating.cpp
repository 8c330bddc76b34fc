#include "game/play/seating.hpp"

#include "engine/io/log.hpp"

namespace vorlin {

std::optional<SeatList> read_seat_list(const nlohmann::json& match_data) {
  const auto hands = match_data.find("hands");
  if (hands == match_data.end() || !hands->is_array() || hands->size() != 4) {
    log_error("Match data: \"hands\" must be a list of four seats");
    return std::nullopt;
  }
  SeatList seats;
  for (size_t i = 0; i < seats.size(); ++i) {
    const nlohmann::json& entry = (*hands)[i];
    if (!entry.is_object() || !entry.contains("seed") || !entry["seed"].is_string() ||
        !entry.contains("id") || !entry["id"].is_string() ||
        entry["id"].get_ref<const std::string&>().empty()) {
      log_error("Match data: seat ", i + 1, " of \"hands\" needs the texts \"seed\" and \"id\"");
      return std::nullopt;
    }
    seats[i] = {entry["seed"].get<std::string>(), entry["id"].get<std::string>()};
  }
  return seats;
}

int rotated_pose(int k, int local) {
  return ((k - local) % 4 + 4) % 4;
}

}  // namespace vorlin
