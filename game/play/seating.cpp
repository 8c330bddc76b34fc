/*
 * Reads the match data's seat list all or nothing, writes it back in the same form, and hashes it
 * into the table's number; seat order counts in all three.
 */
#include "game/play/seating.hpp"

#include "engine/core/random.hpp"
#include "engine/io/log.hpp"

namespace vorlin {

std::optional<SeatList> read_seat_list(const nlohmann::json& match_data) {
  const auto hands = match_data.find("hands");
  if (hands == match_data.end() || !hands->is_array() || hands->size() != SEAT_COUNT) {
    log_error("Match data: \"hands\" must be a list of four seats");
    return std::nullopt;
  }
  SeatList seats;
  for (size_t i = 0; i < seats.size(); ++i) {
    const nlohmann::json& entry = (*hands)[i];
    // Each contains test stands before its lookup, because operator[] on a const json object needs
    // the key to exist. An empty id is refused, while an empty seed passes.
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

nlohmann::json seat_list_json(const SeatList& seats) {
  nlohmann::json hands = nlohmann::json::array();
  for (const SeatEntry& seat : seats) hands.push_back({{"seed", seat.seed}, {"id", seat.id}});
  return hands;
}

// For k 0 and local 1 the difference is -1; adding the count before the second remainder gives 3,
// not a negative pose.
int rotated_pose(int k, int local) {
  return ((k - local) % SEAT_COUNT + SEAT_COUNT) % SEAT_COUNT;
}

std::int64_t table_id_of(const SeatList& seats) {
  std::string text;
  // The line breaks keep id and seed apart, so "ab" with "c" and "a" with "bc" make different
  // texts to hash.
  for (const SeatEntry& seat : seats) text += seat.id + '\n' + seat.seed + '\n';
  // Kept to what a JSON number carries exactly.
  const auto id = static_cast<std::int64_t>(hash_text(text) & ((std::uint64_t{1} << 53) - 1));
  return id == 0 ? 1 : id;
}

}  // namespace vorlin
