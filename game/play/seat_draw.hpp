// The seats of an online game as the host lists them for every peer: the host first, then the
// other players in the order given, then CPU seats up to four, each with a fresh deck seed.
#pragma once

#include <span>
#include <string>

#include "engine/core/random.hpp"
#include "game/seat/seat_entry.hpp"

namespace vorlin {

// Seeds are drawn from `rng` in seat order. Players beyond the fourth seat are left out (a match
// holds at most four).
SeatList draw_seat_list(RandomNumberGenerator& rng, const std::string& host_id,
                        std::span<const std::string> other_players);

}  // namespace vorlin
