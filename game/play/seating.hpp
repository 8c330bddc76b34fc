// The online seat list as the table reads it from the match data, and the turn of the seats'
// places that brings the local player's seat to the near position.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/seat/seat_entry.hpp"

namespace vorlin {

// The "hands" list of the match data: exactly four entries, each an object with the texts
// "seed" and "id". None, with a line on standard error saying what is wrong, otherwise.
std::optional<SeatList> read_seat_list(const nlohmann::json& match_data);
// The match data's "hands" list for `seats`, as read_seat_list reads it.
nlohmann::json seat_list_json(const SeatList& seats);

// The pose (0 to 3, the places of Hand1 to Hand4 as the scene has them) that seat k of the seat
// list takes when the local player sits at index `local`: every seat moves `local` places back
// round the table, so the cyclic order stays and the local seat lands nearest.
int rotated_pose(int k, int local);

// The number that names one deal of the seats: every peer that opens a table from the same seat
// list gets the same, and a new deal (new seeds) another. Never 0, which names offline tables.
std::int64_t table_id_of(const SeatList& seats);

}  // namespace vorlin
