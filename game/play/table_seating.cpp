/*
 * Hands each seat of a table to the pointer or to the computer and reports the outcome in a
 * SeatedTable. seat_online() falls back to seat_offline() when the match data gives no seat list,
 * and both tell the MoveManager who orders the moves. name_online_seats() and
 * replace_unusable_avatar() work from that result, so they come after the seating.
 */
#include "game/play/table_seating.hpp"

#include <string>

#include "engine/io/log.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/table_hud.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/cpu_seats.hpp"
#include "game/seat/hand.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

// All poses are copied before any seat moves, since a seat moved early would overwrite a pose that
// another still needs. The turn starts from where the seats stand now, so a second call would turn
// them further.
void rotate_seats(const std::array<Hand*, SEAT_COUNT>& seats, int local) {
  std::array<Transform, SEAT_COUNT> poses;
  for (size_t k = 0; k < poses.size(); ++k) poses[k] = seats[k]->global_transform();
  for (size_t k = 0; k < poses.size(); ++k)
    seats[k]->set_global_transform(poses[rotated_pose(static_cast<int>(k), local)]);
}

}  // namespace

// Who orders the moves: a game server that orders the match, or (offline, or as the host or a
// guest of a relayed match) the table's own MoveManager road.
void order_moves(const TableSeating& table, bool by_server) {
  // The first seat serves only as a way into the scene tree; outside a tree the order is left
  // unchanged.
  Hand* any_seat = table.seats[0];
  if (!any_seat || !any_seat->is_inside_tree()) return;
  if (auto* manager = any_seat->get_tree().find_singleton<MoveManager>())
    manager->set_ordered_by_server(by_server);
}

SeatedTable seat_offline(const TableSeating& table) {
  order_moves(table, false);
  SeatedTable seated;
  if (table.all_cpu) {
    // No seat gets the pointer here, so local_index stays empty.
    table.cpus->take(*table.seats[0], 0);
  } else {
    table.seats[0]->cursor = table.pointer;
    seated.local_index = 0;
  }
  for (size_t i = 1; i < table.seats.size(); ++i) table.cpus->take(*table.seats[i], i);
  return seated;
}

SeatedTable seat_online(const TableSeating& table, OnlineMatch& match) {
  std::optional<SeatList> seats = read_seat_list(match.match_data);
  if (!seats) {
    log_error(
        "PlayGame: the match data holds no usable list of four seats (\"hands\"); "
        "the table opens offline");
    match.set_online(false);
    return seat_offline(table);
  }
  match.set_online(true);
  const bool by_server = match.authority() == MatchAuthority::SERVER;
  order_moves(table, by_server);
  SeatedTable seated;
  seated.table_id = table_id_of(*seats);
  // The host of a relayed match, or the peer the server names, plays the computer's seats and
  // those of players who are not here.
  const bool runs_cpus = match.runs_cpu_seats();
  const std::string self = match.my_seat_id();
  if (match.is_network_server()) table.hud->lbl_server().set_text("Server");
  for (size_t i = 0; i < seats->size(); ++i) {
    const SeatEntry& entry = (*seats)[i];
    Hand& seat = *table.seats[i];
    seat.listed = entry;
    const bool own = entry.id == self;
    if (own) {
      seated.local_index = static_cast<int>(i);
      // The index is recorded even when the computer plays this seat; only the pointer is
      // withheld.
      if (!table.cpu_plays_local_seat) seat.cursor = table.pointer;
    }
    // Absence counts only in a match ordered by a server. There a human entry that is not present
    // is played by the peer that runs the CPU seats; in a relayed match the same entry is left
    // alone.
    const bool away = by_server && !own && !entry.is_cpu() && !match.is_present(entry.id);
    if (runs_cpus && (entry.is_cpu() || away)) table.cpus->take(seat);
  }
  if (!runs_cpus) table.hud->offer_force_end(false);
  // Does not depend on runs_cpus: a peer that leaves the CPU seats to another still plays its own.
  if (table.cpu_plays_local_seat && seated.local_index)
    table.cpus->take(*table.seats[static_cast<size_t>(*seated.local_index)]);
  if (seated.local_index && *seated.local_index != 0)
    rotate_seats(table.seats, *seated.local_index);
  // Moved out last, because the loop above reads its entries from this list.
  seated.seats = std::move(seats);
  return seated;
}

void name_online_seats(const TableSeating& table, const SeatedTable& seated,
                       const OnlineMatch& match) {
  for (size_t i = 0; i < table.seats.size(); ++i) {
    Hand& seat = *table.seats[i];
    if (seated.local_index && *seated.local_index == static_cast<int>(i)) continue;
    if (!seat.listed || seat.listed->is_cpu()) continue;
    // Set before the lookup, so that a seat whose player has already left gets the default picture
    // too.
    seat.portrait->set_image_text(PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
    // A player who left before the table opened is no longer listed: the seat keeps its number.
    const Player* player = find_player(match.players(), seat.listed->id);
    if (!player || player->username.empty()) continue;
    seat.player_name = player->username;
    seat.portrait->set_player_name(player->username);
  }
}

void replace_unusable_avatar(const TableSeating& table, const SeatedTable& seated) {
  if (!seated.local_index) return;
  Portrait& portrait = *table.seats[static_cast<size_t>(*seated.local_index)]->portrait;
  const std::string problem = portrait.picture_problem();
  if (problem.empty()) return;
  portrait.set_image_text(PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
  table.hud->show_notice("Your avatar picture cannot be shown: " + problem +
                         ". The default picture stands in for it.");
}

}  // namespace vorlin
