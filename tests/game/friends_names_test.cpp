// The names players are shown by at a table.
#include <gtest/gtest.h>

#include "game/friends/player_names.hpp"
#include "game/friends/profile_publish.hpp"
#include "game/friends/table_code.hpp"

using namespace vorlin;

TEST(PlayerNames, ANameThatCouldBeTakenForTheComputersSeatOrAnotherPlayerSaysWhoItIs) {
  struct Case {
    std::vector<PlayerNaming> players;
    std::vector<std::string> shown;
  };
  // Each player is a display name and an account name. "Player" with a number is marked whatever
  // its case or spacing, an empty name falls back to the account, and names differing only in case
  // are both marked. "Player 3b" is no seat name and stays plain.
  const Case cases[] = {
      {{{"Marta", "marta77"}, {"", "jonas"}}, {"Marta", "jonas"}},
      {{{"Player 3", "mallory"}}, {"Player 3 (@mallory)"}},
      {{{"player  2", "eve"}}, {"player  2 (@eve)"}},
      {{{"", "player4"}}, {"@player4"}},
      {{{"Sam", "sam1"}, {"sam", "sam2"}}, {"Sam (@sam1)", "sam (@sam2)"}},
      {{{"Players", "p"}, {"Player 3b", "q"}}, {"Players", "Player 3b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_player_names(c.players), c.shown);
}

TEST(TableCode, IsReadWithoutRegardToCaseSpacesOrDashesAndHoldsNoLookAlikes) {
  EXPECT_EQ(read_table_code("kxp-rwm"), "KXPRWM");
  EXPECT_EQ(read_table_code(" K X P R W M "), "KXPRWM");
  // The first three have no letters, five and seven instead of six; the others end in a character
  // easily mistaken for another.
  for (const char* wrong : {"", "KXPRW", "KXPRWMA", "KXPRW0", "KXPRWI", "KXPRWL", "KXPRWO", "KXPRW1"})
    EXPECT_FALSE(read_table_code(wrong)) << wrong;
}

TEST(PlayerNames, ADisplayNameIsTrimmedOfControlsAndCutAtACharacter) {
  EXPECT_EQ(tidy_display_name("  Marta\n\t "), "Marta");
  EXPECT_EQ(tidy_display_name("\x1b[31mRed"), "[31mRed");
  EXPECT_EQ(tidy_display_name("   "), "");
  // The accented letter takes two bytes but counts as one character: 1 + 23 makes the limit of 24,
  // in 25 bytes.
  const std::string long_name = "\xc3\xa9" + std::string(40, 'x');  // starts with an e-acute
  EXPECT_EQ(tidy_display_name(long_name), "\xc3\xa9" + std::string(23, 'x'));
}
