/*
 * A shown name starts as the display name, or as the user name when that is empty, and gains an
 * "@" user name only where it could mislead. Names are compared folded, with each other and with
 * the seat pattern, so case and spaces do not tell two names apart.
 */
#include "game/friends/player_names.hpp"

#include <algorithm>
#include <cctype>

namespace vorlin {

namespace {

std::string folded(const std::string& name) {
  std::string out;
  for (unsigned char c : name)
    if (!std::isspace(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

std::string chosen_name(const PlayerNaming& player) {
  return player.display_name.empty() ? player.username : player.display_name;
}

}  // namespace

bool reads_as_seat_name(const std::string& name) {
  const std::string text = folded(name);
  constexpr std::string_view PREFIX = "player";
  // The bare word is refused here because all_of is true for an empty range.
  if (!text.starts_with(PREFIX) || text.size() == PREFIX.size()) return false;
  return std::all_of(text.begin() + PREFIX.size(), text.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::vector<std::string> shown_player_names(const std::vector<PlayerNaming>& players) {
  std::vector<std::string> names;
  for (const PlayerNaming& player : players) {
    const std::string name = chosen_name(player);
    // The count includes the player itself: "Ann" and "a n n" both fold to "ann", giving 2.
    const bool shared = std::count_if(players.begin(), players.end(), [&](const PlayerNaming& other) {
                          return folded(chosen_name(other)) == folded(name);
                        }) > 1;
    const bool needs_more = !player.display_name.empty() && !player.username.empty() &&
                            player.display_name != player.username &&
                            (shared || reads_as_seat_name(name));
    // A user name has nothing further to add, so "player2" becomes "@player2".
    if (player.display_name.empty() && reads_as_seat_name(name))
      names.push_back("@" + name);
    else
      names.push_back(needs_more ? name + " (@" + player.username + ")" : name);
  }
  return names;
}

}  // namespace vorlin
