// Who plays which seat at a table: offline the near seat is the player's (or the computer's, at
// the simulator's table) and the others the computer's; online the match's seat list names each
// seat's player, the host's computer plays the CPU seats, and the seats turn round the table so
// that the local player's sits nearest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "game/play/seating.hpp"
#include "game/seats.hpp"

namespace vorlin {

class CpuSeats;
class Hand;
class Node3D;
class OnlineMatch;
class TableHud;

struct TableSeating {
  // The table's seats and controllers.
  std::array<Hand*, SEAT_COUNT> seats{};
  Node3D* pointer = nullptr;
  CpuSeats* cpus = nullptr;
  TableHud* hud = nullptr;
  // Every seat is the computer's (the simulator); online, the local seat too plays through the
  // computer (the arena's peers).
  bool all_cpu = false;
  bool cpu_plays_local_seat = false;
};

// How a table was seated.
struct SeatedTable {
  // The seat-list index of the local player's seat; none when no seat holds the pointer.
  std::optional<int> local_index;
  // The seat list an online table was opened from; none offline.
  std::optional<SeatList> seats;
  std::int64_t table_id = 0;  // table_id_of the seat list; 0 offline
};

SeatedTable seat_offline(const TableSeating& table);
// From the match data's seat list; offline, with a line on standard error, when it holds none.
SeatedTable seat_online(const TableSeating& table, OnlineMatch& match);

// Online, each other human seat takes its player's lobby name and the default avatar (players'
// own pictures are not sent); CPU seats keep theirs.
void name_online_seats(const TableSeating& table, const SeatedTable& seated,
                       const OnlineMatch& match);
// The local player's avatar, when it cannot be shown: the default picture instead, and a notice
// saying why.
void replace_unusable_avatar(const TableSeating& table, const SeatedTable& seated);

}  // namespace vorlin
