#include "game/play/seat_draw.hpp"

#include <vector>

#include "engine/io/log.hpp"
#include "game/seed_text.hpp"

namespace vorlin {

nlohmann::json draw_seat_list(RandomNumberGenerator& rng, const std::string& host_id,
                              std::span<const std::string> other_players) {
  // All four seeds first, one after the other, so a seat's seed does not depend on how many
  // players came.
  std::vector<std::string> seeds;
  for (int i = 0; i < SEAT_COUNT; ++i) seeds.push_back(random_seed_text(rng));

  nlohmann::json hands = nlohmann::json::array();
  auto seat = [&](const std::string& id) {
    hands.push_back({{"seed", seeds[hands.size()]}, {"id", id}});
  };
  seat(host_id);
  for (const std::string& id : other_players) {
    if (static_cast<int>(hands.size()) == SEAT_COUNT) {
      log_error("Lobby: more players than seats; ", id, " gets no seat");
      continue;
    }
    seat(id);
  }
  for (int cpu = 1; static_cast<int>(hands.size()) < SEAT_COUNT; ++cpu) seat(cpu_seat_id(cpu));
  return hands;
}

}  // namespace vorlin
