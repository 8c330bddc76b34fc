#include "game/play/seat_draw.hpp"

#include "engine/io/log.hpp"
#include "game/seed_text.hpp"

namespace vorlin {

SeatList draw_seat_list(RandomNumberGenerator& rng, const std::string& host_id,
                        std::span<const std::string> other_players) {
  // All four seeds first, one after the other, so a seat's seed does not depend on how many
  // players came.
  SeatList seats;
  for (SeatEntry& seat : seats) seat.seed = random_seed_text(rng);

  size_t seated = 0;
  auto seat = [&](const std::string& id) { seats[seated++].id = id; };
  seat(host_id);
  for (const std::string& id : other_players) {
    if (seated == seats.size()) {
      log_error("Lobby: more players than seats; ", id, " gets no seat");
      continue;
    }
    seat(id);
  }
  for (int cpu = 1; seated < seats.size(); ++cpu) seat(cpu_seat_id(cpu));
  return seats;
}

}  // namespace vorlin
