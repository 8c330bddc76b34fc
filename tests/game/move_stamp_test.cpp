/*
 * Checks how a move record turns into a JSON dictionary and back. Each test builds a dictionary,
 * from to_dict, from JSON text or by spoiling one entry of a good one, and passes it to from_dict,
 * which answers with a new record or a null pointer. The cases fix which keys may be absent, which
 * number forms count as whole, and where the accepted ranges end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/table/move_stamp.hpp"

using namespace vorlin;
using nlohmann::json;

namespace {

// The keys a dictionary must have to be read. to_dict also writes n, g and tb, which are left out
// here because from_dict reads a record without them.
const char* const KEYS[] = {"ts", "c", "cp", "fpp", "tpp", "p", "mt", "ib", "ta", "ir", "d"};

// A record with every field away from its initial value, so that a field dropped or swapped on the
// way shows.
MoveStamp sample() {
  return MoveStamp{
      .timestamp = 86399,
      .client = "abc-session",
      .card_path = "/root/main/Hands/abc-session/352",
      .from_pile_path = "/root/main/Hands/abc-session/CardPile",
      .to_pile_path = "/root/main/Hands/abc-session/Woodpile2",
      .move_type = MoveType::CENTER_ZERO,
      .is_beginning = true,
      .taken_amt = 3,
      .is_reverse = true,
      .delay = 0.0,
  };
}

// Parsing with exceptions off turns malformed text into a discarded value, which from_dict
// refuses, so bad text ends in a null pointer and not a throw.
MoveStampRef rebuilt(const std::string& text) {
  return MoveStamp::from_dict(json::parse(text, nullptr, false));
}

}  // namespace

TEST(MoveStamp, NewRecordTravelsWithAllFourteenKeys) {
  const json dict = MoveStamp{}.to_dict();
  const json expected = {
      {"ts", 0}, {"c", ""},     {"cp", ""}, {"fpp", ""},   {"tpp", ""}, {"p", json::object()},
      {"mt", 0}, {"ib", false}, {"ta", 0},  {"ir", false}, {"d", 0.0},  {"n", 0},
      {"g", 0},  {"tb", 0}};
  EXPECT_EQ(dict, expected);
  // The equality above can't tell 0 from 0.0, since the JSON library compares numbers by value
  // across kinds. These checks pin the kind that is written.
  EXPECT_TRUE(dict["ts"].is_number_integer());
  EXPECT_TRUE(dict["mt"].is_number_integer());
  EXPECT_TRUE(dict["ta"].is_number_integer());
  EXPECT_TRUE(dict["d"].is_number_float());
}

TEST(MoveStamp, RoundTripThroughJsonTextGivesANewEqualRecord) {
  for (MoveType type :
       {MoveType::PILE_MOVE, MoveType::CENTER_ZERO, MoveType::DEAL, MoveType::REV_DEAL,
        MoveType::POP_TOP, MoveType::REVERSE, MoveType::ROUND_OVER, MoveType::NONE}) {
    MoveStamp original = sample();
    original.move_type = type;
    const MoveStampRef copy = rebuilt(original.to_dict().dump());
    ASSERT_NE(copy, nullptr) << to_string(type);
    EXPECT_EQ(*copy, original) << to_string(type);
    EXPECT_EQ(copy->to_dict(), original.to_dict());
  }

  // The rebuilt record is independent of the one it came from.
  auto shared = std::make_shared<MoveStamp>(sample());
  const MoveStampRef copy = MoveStamp::from_dict(shared->to_dict());
  ASSERT_NE(copy, nullptr);
  copy->is_reverse = false;
  copy->timestamp = 5;
  EXPECT_TRUE(shared->is_reverse);
  EXPECT_EQ(shared->timestamp, 86399);
}

TEST(MoveStamp, WholeNumbersWrittenAsRealsComeBackWhole) {
  // The text has no n, g or tb, and its numbers are of the other kind than to_dict writes: 2.0
  // must read as move type 2, DEAL, and the integer 0 as a real delay.
  const MoveStampRef stamp = rebuilt(
      R"({"ts": 43200.0, "c": "Hand2", "cp": "", "fpp": "/root/main/Hands/Hand2/CardPile",
          "tpp": "/root/main/Hands/Hand2/CardPileActive", "p": {}, "mt": 2.0, "ib": false,
          "ta": 3.0, "ir": false, "d": 0})");
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->timestamp, 43200);
  EXPECT_EQ(stamp->move_type, MoveType::DEAL);
  EXPECT_EQ(stamp->taken_amt, 3);
  EXPECT_EQ(stamp->delay, 0.0);
  const json again = stamp->to_dict();
  EXPECT_TRUE(again["ts"].is_number_integer());
  EXPECT_TRUE(again["mt"].is_number_integer());
  EXPECT_TRUE(again["ta"].is_number_integer());
  EXPECT_TRUE(again["d"].is_number_float());
}

TEST(MoveStamp, DictionaryLackingAnyKeyIsRefused) {
  for (const char* key : KEYS) {
    json dict = sample().to_dict();
    dict.erase(key);
    EXPECT_EQ(MoveStamp::from_dict(dict), nullptr) << key;
  }
}

TEST(MoveStamp, ValuesOfTheWrongKindOrOutOfRangeAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The edges sit next to accepted values: move type 8 against 7, taken amount 4 against 3. For
  // ts, 2^53 is refused; from there on a double can't hold every whole number. Booleans don't pass
  // as numbers, nor 0 and 1 as booleans.
  const std::pair<const char*, json> cases[] = {
      {"ts", "12"},
      {"ts", 12.5},
      {"ts", -1},
      {"ts", std::int64_t{1} << 53},
      {"ts", inf},
      {"ts", nan},
      {"ts", 1e300},
      {"ts", nullptr},
      {"ts", std::numeric_limits<std::uint64_t>::max()},
      {"c", 7},
      {"c", nullptr},
      {"cp", false},
      {"fpp", json::array()},
      {"tpp", json::object()},
      {"p", json::array()},
      {"p", ""},
      {"p", nullptr},
      {"mt", 8},
      {"mt", -1},
      {"mt", 1.5},
      {"mt", "1"},
      {"mt", true},
      {"ib", 1},
      {"ib", "true"},
      {"ta", 4},
      {"ta", -1},
      {"ta", 2.5},
      {"ta", false},
      {"ir", 0},
      {"ir", nullptr},
      {"d", "0"},
      {"d", inf},
      {"d", -inf},
      {"d", nan},
      {"d", false},
  };
  for (const auto& [key, value] : cases) {
    // A fresh valid dictionary for each case, so that a refusal can only come from the one value
    // replaced. Infinity and NaN are set directly because JSON text can't carry them; dump shows
    // them as null in a failure message.
    json dict = sample().to_dict();
    dict[key] = value;
    EXPECT_EQ(MoveStamp::from_dict(dict), nullptr) << key << " = " << value.dump();
  }
}

TEST(MoveStamp, BoundaryValuesAreAccepted) {
  json dict = sample().to_dict();
  dict["ts"] = 0;
  // An unsigned 7, a real 0.0 and a negative zero all pass: the value decides, not how the number
  // is stored.
  dict["mt"] = 7u;
  dict["ta"] = 0.0;
  dict["d"] = -0.0;
  ASSERT_NE(MoveStamp::from_dict(dict), nullptr);
  // A simulated clock's stamps run on past a day.
  dict["ts"] = 86400 * 7 + 1;
  dict["mt"] = 0;
  dict["ta"] = 3;
  dict["d"] = 1;
  const MoveStampRef stamp = MoveStamp::from_dict(dict);
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->delay, 1.0);
}

TEST(MoveStamp, AnythingButADictionaryIsRefused) {
  // The last value is the discarded result of a failed parse, the same thing rebuilt hands on for
  // malformed text.
  for (const json& value : {json(nullptr), json::array(), json("ts"), json(3),
                            json::parse("not json", nullptr, false)}) {
    EXPECT_EQ(MoveStamp::from_dict(value), nullptr) << value.dump();
  }
}

TEST(MoveStamp, OlderRecordsWithoutTheOrderKeysReadAsUnplacedAndBadOrderKeysAreRefused) {
  json old = MoveStamp{.client = "Hand1"}.to_dict();
  // A new record writes these three keys, so they are erased to get the older form; each must then
  // read as 0.
  for (const char* key : {"n", "g", "tb"}) old.erase(key);
  const MoveStampRef read = MoveStamp::from_dict(old);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sequence, 0);
  EXPECT_EQ(read->log_position, 0);
  EXPECT_EQ(read->table_id, 0);

  // The last literal, 2^53 + 1, has no double of its own and rounds to 2^53, which is already out
  // of range.
  for (const json& bad : {json(-1), json(1.5), json("3"), json(9007199254740993.0)}) {
    json dict = MoveStamp{}.to_dict();
    dict["n"] = bad;
    EXPECT_FALSE(MoveStamp::from_dict(dict)) << bad.dump();
  }
}
