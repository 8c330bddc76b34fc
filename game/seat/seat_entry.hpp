// One seat of a table's seat list: the seed its deck is shuffled from and the client id of the
// player who holds it (or a CPU id). The list is made by the host's lobby and by each next deal,
// and read by the table and its seats; it is text only on its way between peers.
#pragma once

#include <array>
#include <string>

#include "game/seats.hpp"

namespace vorlin {

struct SeatEntry {
  std::string seed;
  std::string id;
  // CPU seats' client ids begin with "_CPU_".
  bool is_cpu() const { return is_cpu_seat_id(id); }
  bool operator==(const SeatEntry&) const = default;
};
using SeatList = std::array<SeatEntry, SEAT_COUNT>;

}  // namespace vorlin
