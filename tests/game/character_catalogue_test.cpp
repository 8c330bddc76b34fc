// The names the character editor shows: made of words marked for translation (so that each
// reads in the player's language), a number kept as it is, and apart within each catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/character/character_catalogue.hpp"

namespace vorlin::character {
namespace {

TEST(CharacterCatalogue, EveryShownNameIsMarkedWordsAndANumberAndReadsApart) {
  const std::span<const char* const> words = name_words();
  for (const auto* list : {&head_pieces(), &heads(), &eyes_pieces(), &mouths(), &bodies(),
                           &animations()}) {
    std::set<std::string> shown;
    for (const std::string& name : *list) {
      std::string text = display_name(name);
      EXPECT_TRUE(shown.insert(text).second) << name << " reads like another: " << text;
      const size_t space = text.find_last_of(' ');
      if (space != std::string::npos &&
          text.find_first_not_of("0123456789", space + 1) == std::string::npos)
        text.resize(space);
      EXPECT_TRUE(std::find(words.begin(), words.end(), text) != words.end())
          << name << ": \"" << text << "\" is not among the marked words";
    }
  }
}

}  // namespace
}  // namespace vorlin::character
