/*
 * Checks how a card's grid position and seat decode into its colour, value and images, and which
 * cards the kinds of pile accept. The decoding tests build CardIdentity values straight from x, y
 * and seat, while the laying tests name cards by colour and value and let the card() helper search
 * the grid for them. Those cards then go to can_lay with a pile kind, an optional top card and a
 * flag for a card in flight. The last test covers the conversions between the pile and move kinds
 * and integers or text.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "game/table/card_identity.hpp"

using namespace vorlin;

namespace {

// The card of a seat's deck showing this colour and value, found by decoding the whole grid so
// that the tests do not share the arithmetic they check.
CardIdentity card(std::string_view color, int value, int seat = 1) {
  for (int x = 0; x < CardIdentity::X_IDX_LEN; ++x) {
    for (int y = 0; y < CardIdentity::Y_IDX_LEN; ++y) {
      const CardIdentity id{x, y, seat};
      // The first match is enough, because a seat's deck holds each pair of colour and value once.
      // Green 4, for example, is found at x 1, y 6, which is array number 14.
      if (id.color() == color && id.front_num() == value) return id;
    }
  }
  // ADD_FAILURE fails the running test without leaving it, so a misspelt colour is reported by
  // name. The default-built identity below only completes the return.
  ADD_FAILURE() << "no " << color << " " << value << " in the deck";
  return {};
}

}  // namespace

// The cases take the first and last card of each colour's run of ten. The array number is x * 8 +
// y; its tens digit picks the colour and its units digit is the value. So [2,3] gives 19, which is
// colour 1 (green) and value 9. The seat has no part in this and only selects the back animal.
TEST(CardIdentity, GridPositionsDecodeToTheirCards) {
  struct Case {
    int x, y, seat;
    int array_num;
    const char* color;
    const char* animal;
    int value;
    const char* back;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 1, 0, "blue", "dog", 0, "deer", "[0,0] = 0 is a blue dog #0 with deer"},
      {1, 1, 2, 9, "blue", "dog", 9, "lotus", "[1,1] = 9 is a blue dog #9 with lotus"},
      {1, 2, 1, 10, "green", "cat", 0, "deer", "[1,2] = 10 is a green cat #0 with deer"},
      {2, 3, 3, 19, "green", "cat", 9, "swan", "[2,3] = 19 is a green cat #9 with swan"},
      {2, 4, 3, 20, "red", "dog", 0, "swan", "[2,4] = 20 is a red dog #0 with swan"},
      {3, 5, 2, 29, "red", "dog", 9, "lotus", "[3,5] = 29 is a red dog #9 with lotus"},
      {3, 6, 4, 30, "yellow", "cat", 0, "rhino", "[3,6] = 30 is a yellow cat #0 with rhino"},
      {4, 7, 4, 39, "yellow", "cat", 9, "rhino", "[4,7] = 39 is a yellow cat #9 with rhino"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CardIdentity id{c.x, c.y, c.seat};
    const CardValue v = id.card_value();
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
    EXPECT_EQ(v.array_num, c.array_num);
    EXPECT_EQ(v.color, c.color);
    EXPECT_EQ(v.animal, c.animal);
    EXPECT_EQ(v.front_num, c.value);
    EXPECT_EQ(v.back_animal, c.back);
    EXPECT_EQ(v.actual_string, c.text);
    EXPECT_EQ(id.is_zero(), c.value == 0);
  }
}

TEST(CardIdentity, EverySeatsDeckHoldsEachColourAndValueOnce) {
  for (int seat = 1; seat <= 4; ++seat) {
    // Pairing colour with value makes a card unique within one deck. The set is rebuilt for each
    // seat because the four decks repeat the same pairs.
    std::set<std::pair<std::string_view, int>> seen;
    int zeros = 0;
    for (int x = 0; x < CardIdentity::X_IDX_LEN; ++x) {
      for (int y = 0; y < CardIdentity::Y_IDX_LEN; ++y) {
        const CardIdentity id{x, y, seat};
        ASSERT_TRUE(id.is_valid());
        // insert reports false in second when the pair is already there, so a duplicate is named
        // at the position where it turns up.
        EXPECT_TRUE(seen.insert({id.color(), id.front_num()}).second) << id.actual_string();
        zeros += id.is_zero();
      }
    }
    // The grid has 5 * 8 = 40 positions, and four colours of ten values fill it exactly. With no
    // duplicates and 40 entries, no card can be absent.
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(zeros, 4);
  }
}

// Comparing whole JSON objects also catches an extra or absent key, and the order of the keys does
// not matter.
TEST(CardIdentity, ValueRecordAsDictionary) {
  const nlohmann::json dict = CardIdentity{4, 7, 4}.card_value().to_dict();
  const nlohmann::json expected = {{"x", 4},
                                   {"y", 7},
                                   {"array_num", 39},
                                   {"color", "yellow"},
                                   {"animal", "cat"},
                                   {"front_num", 9},
                                   {"back_animal", "rhino"},
                                   {"actual_string", "[4,7] = 39 is a yellow cat #9 with rhino"}};
  EXPECT_EQ(dict, expected);
}

TEST(CardIdentity, ImagePaths) {
  // The face file is named by x and y and the back file by the seat, so three different numbers
  // show up any mix-up between them.
  const CardIdentity id{3, 5, 2};
  EXPECT_EQ(id.face_image_path(), "assets/images/card_faces/3_5.png");
  EXPECT_EQ(id.back_image_path(), "assets/images/card_backs/back_2.png");
}

TEST(CardIdentity, ValidityFollowsTheGridAndSeats) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
  // This is the highest valid identity; the cases below step just outside one range at a time,
  // with seats counted from 1.
  EXPECT_TRUE((CardIdentity{4, 7, 4}.is_valid()));
  EXPECT_FALSE((CardIdentity{5, 0, 1}.is_valid()));
  EXPECT_FALSE((CardIdentity{0, 8, 1}.is_valid()));
  EXPECT_FALSE((CardIdentity{-1, 0, 1}.is_valid()));
  EXPECT_FALSE((CardIdentity{0, 0, 0}.is_valid()));
  EXPECT_FALSE((CardIdentity{0, 0, 5}.is_valid()));
}

// A wood pile takes any card when empty, then a card one lower of the other animal: green 4 goes
// on blue 5, but red 4 does not, since red and blue are both dogs. A zero pile starts with a 0 and
// climbs by one in the same colour. Seats do not matter in either. Score, deal and active piles
// accept whatever comes.
TEST(LayingRule, DecidesByPileKindAndTopCard) {
  struct Case {
    const char* what;
    PILE_TYPE pile;
    std::optional<CardIdentity> top;
    CardIdentity card;
    bool allowed;
  };
  const std::optional<CardIdentity> empty;
  const Case cases[] = {
      {"empty wood takes a 9", PILE_TYPE::WOOD, empty, card("red", 9), true},
      {"empty wood takes a 0", PILE_TYPE::WOOD, empty, card("blue", 0), true},
      {"wood on 0 takes no blue", PILE_TYPE::WOOD, card("green", 0), card("blue", 0), false},
      {"wood on 0 takes no green 1", PILE_TYPE::WOOD, card("green", 0), card("green", 1), false},
      {"wood on 0 takes no red 1", PILE_TYPE::WOOD, card("green", 0), card("red", 1), false},
      {"cat green 4 on dog blue 5", PILE_TYPE::WOOD, card("blue", 5), card("green", 4), true},
      {"cat yellow 4 on dog blue 5", PILE_TYPE::WOOD, card("blue", 5), card("yellow", 4), true},
      {"dog red 4 on dog blue 5", PILE_TYPE::WOOD, card("blue", 5), card("red", 4), false},
      {"dog blue 4 on dog blue 5", PILE_TYPE::WOOD, card("blue", 5), card("blue", 4), false},
      {"green 3 on blue 5", PILE_TYPE::WOOD, card("blue", 5), card("green", 3), false},
      {"cat green 6 on dog blue 5", PILE_TYPE::WOOD, card("blue", 5), card("green", 6), false},
      {"dog red 7 on cat yellow 8", PILE_TYPE::WOOD, card("yellow", 8), card("red", 7), true},
      {"other seat's dog on a cat", PILE_TYPE::WOOD, card("green", 2, 3), card("blue", 1, 4), true},
      {"empty zero takes blue 0", PILE_TYPE::ZERO, empty, card("blue", 0, 1), true},
      {"empty zero takes green 0", PILE_TYPE::ZERO, empty, card("green", 0, 2), true},
      {"empty zero takes red 0", PILE_TYPE::ZERO, empty, card("red", 0, 3), true},
      {"empty zero takes yellow 0", PILE_TYPE::ZERO, empty, card("yellow", 0, 4), true},
      {"empty zero takes no 1", PILE_TYPE::ZERO, empty, card("blue", 1), false},
      {"empty zero takes no 9", PILE_TYPE::ZERO, empty, card("yellow", 9), false},
      {"red 4 of seat 2 on red 3", PILE_TYPE::ZERO, card("red", 3, 1), card("red", 4, 2), true},
      {"red 4 of seat 4 on red 3", PILE_TYPE::ZERO, card("red", 3, 1), card("red", 4, 4), true},
      {"blue 4 on red 3", PILE_TYPE::ZERO, card("red", 3), card("blue", 4), false},
      {"red 5 on red 3", PILE_TYPE::ZERO, card("red", 3), card("red", 5), false},
      {"red 2 on red 3", PILE_TYPE::ZERO, card("red", 3), card("red", 2), false},
      {"red 0 on red 9", PILE_TYPE::ZERO, card("red", 9), card("red", 0), false},
      {"blue 0 on red 9", PILE_TYPE::ZERO, card("red", 9), card("blue", 0), false},
      {"score takes anything", PILE_TYPE::SCORE, card("red", 3), card("blue", 7), true},
      {"empty score", PILE_TYPE::SCORE, empty, card("blue", 7), true},
      {"deal takes anything", PILE_TYPE::DEAL, card("yellow", 0), card("yellow", 0), true},
      {"empty deal", PILE_TYPE::DEAL, empty, card("green", 5), true},
      {"active takes anything", PILE_TYPE::PLAY, card("green", 9), card("blue", 2), true},
      {"empty active", PILE_TYPE::PLAY, empty, card("red", 8), true},
  };
  for (const Case& c : cases) {
    // The last argument says whether the card is in flight; false keeps that refusal out of these
    // cases.
    EXPECT_EQ(can_lay(c.card, c.pile, c.top, false), c.allowed) << c.what;
  }
}

// Both piles are finished: a zero pile would need a 10 and a wood pile a value below 0. All 40
// cards of seat 2 are tried, so no single position slips through.
TEST(LayingRule, ZeroPileToppedByNineAndWoodPileToppedByZeroTakeNothing) {
  for (int x = 0; x < CardIdentity::X_IDX_LEN; ++x) {
    for (int y = 0; y < CardIdentity::Y_IDX_LEN; ++y) {
      const CardIdentity id{x, y, 2};
      for (const char* color : {"blue", "green", "red", "yellow"}) {
        EXPECT_FALSE(can_lay(id, PILE_TYPE::ZERO, card(color, 9), false)) << id.actual_string();
      }
      // The top 0 has the card's own colour here, whereas the zero pile above is tried with a 9 of
      // each colour.
      EXPECT_FALSE(can_lay(id, PILE_TYPE::WOOD, card(id.color(), 0), false));
    }
  }
}

TEST(LayingRule, CardInItsOwnFlightIsRefusedEverywhere) {
  // Each of these would be accepted were the card at rest.
  const CardIdentity zero = card("blue", 0);
  const std::optional<CardIdentity> empty;
  // A blue 0 on an empty pile is the one choice that all five kinds accept, so the refusal can
  // come only from the flight flag.
  for (PILE_TYPE kind :
       {PILE_TYPE::WOOD, PILE_TYPE::SCORE, PILE_TYPE::ZERO, PILE_TYPE::DEAL, PILE_TYPE::PLAY}) {
    // Proves the card is acceptable at rest first; without this the refusal below could have
    // another cause.
    ASSERT_TRUE(can_lay(zero, kind, empty, false)) << to_string(kind);
    EXPECT_FALSE(can_lay(zero, kind, empty, true)) << to_string(kind);
  }
  // Repeats the check on an occupied pile, with a pair that the wood rule accepts at rest.
  EXPECT_FALSE(can_lay(card("green", 4), PILE_TYPE::WOOD, card("blue", 5), true));
}

TEST(LayingRule, UnknownPileKindIsAProgrammingError) {
  // The kinds run from 0 to 4, so 5 is the first value outside them.
  const auto unknown = static_cast<PILE_TYPE>(5);
#ifdef NDEBUG
  // With NDEBUG defined, assertions are compiled out and the call has to return a plain refusal.
  EXPECT_FALSE(can_lay(card("blue", 0), unknown, std::nullopt, false));
#else
  // In a debug build the call must end the process. EXPECT_DEATH runs it in a child process and
  // matches the text against its error output.
  EXPECT_DEATH(can_lay(card("blue", 0), unknown, std::nullopt, false), "PILE_TYPE not implemented");
#endif
}

// Both ends of each range are tried along with the integers just beyond them: 0 to 4 for piles and
// 0 to 7 for moves. Outside values give an empty optional rather than a cast to a kind that does
// not exist.
TEST(Enums, IntegersConvertOnlyWithinTheKinds) {
  EXPECT_EQ(pile_type_from_int(0), PILE_TYPE::WOOD);
  EXPECT_EQ(pile_type_from_int(4), PILE_TYPE::PLAY);
  EXPECT_EQ(pile_type_from_int(-1), std::nullopt);
  EXPECT_EQ(pile_type_from_int(5), std::nullopt);
  EXPECT_EQ(move_type_from_int(0), MoveType::PILE_MOVE);
  EXPECT_EQ(move_type_from_int(5), MoveType::REVERSE);
  EXPECT_EQ(move_type_from_int(7), MoveType::NONE);
  EXPECT_EQ(move_type_from_int(-1), std::nullopt);
  EXPECT_EQ(move_type_from_int(8), std::nullopt);
  // Cut down to 32 bits this number would be 0 and pass for PILE_MOVE, so the range has to be
  // checked at full width.
  EXPECT_EQ(move_type_from_int(std::int64_t(1) << 32), std::nullopt);
  EXPECT_EQ(to_int(MoveType::ROUND_OVER), 6);
  EXPECT_EQ(to_int(PILE_TYPE::DEAL), 3);
  EXPECT_EQ(to_string(MoveType::CENTER_ZERO), "CENTER_ZERO");
  EXPECT_EQ(to_string(PILE_TYPE::ZERO), "ZERO");
}
