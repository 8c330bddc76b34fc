// The fixed, ordered lists of the character's wearable pieces and animation clips. The order is
// the order of the option lists and of next/previous stepping; the names are stored in the
// preferences and name the piece meshes and clips, so they never change.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin::character {

const std::vector<std::string>& head_pieces();
const std::vector<std::string>& heads();
const std::vector<std::string>& eyes_pieces();
const std::vector<std::string>& mouths();
const std::vector<std::string>& bodies();
const std::vector<std::string>& animations();

// Index of `name` in `list`, or -1.
int index_of(std::span<const std::string> list, std::string_view name);
bool contains(std::span<const std::string> list, std::string_view name);

// The entry after (before) `current`, wrapping around; a name not in the list gives the first
// (the last) entry. An empty list gives "".
std::string next_in(std::span<const std::string> list, std::string_view current);
std::string previous_in(std::span<const std::string> list, std::string_view current);

// What the player reads for a piece or clip name: words instead of asset names ("AC04_BunnyEars"
// reads "Bunny ears", "HeadArmor02" "Armour 2", "IdleNormal" "Idle"). Names of one catalogue
// read differently from each other.
// In the player's language: the words translated, a number kept.
std::string display_name(std::string_view name);
// The words display names are made of, as they read before translation.
std::span<const char* const> name_words();

}  // namespace vorlin::character
