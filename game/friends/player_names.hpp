// The names players are shown by: the display name each chose, or the user name when there is
// none. The computer's seats are called "Player 1" to "Player 4", and display names need not be
// unique, so a display name that could be taken for a seat of the computer's, or that another
// player at the table shares, is followed by the user name, which the server keeps unique.
#pragma once

#include <string>
#include <vector>

namespace vorlin {

struct PlayerNaming {
  std::string display_name;
  std::string username;
};

// One shown name per player, in the same order.
std::vector<std::string> shown_player_names(const std::vector<PlayerNaming>& players);

// Whether a name reads as the name of a seat ("Player 3", "player  2").
bool reads_as_seat_name(const std::string& name);

}  // namespace vorlin
