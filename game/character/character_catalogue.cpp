/*
 * Builds the ordered name lists of a character's pieces and clips, steps through them, and turns a
 * name into words the player can read. Each list is a local static, filled on the first call and
 * returned by reference, so the references stay good while the program runs. index_of does the
 * searching for contains, next_in and previous_in. display_name tries SPELLED first and otherwise
 * splits the name into words; either way the text ends in in_language, which translates the words
 * and keeps a closing number.
 */
#include "game/character/character_catalogue.hpp"
#include "engine/io/translate.hpp"

#include <algorithm>
#include <cstdio>

namespace vorlin::character {

namespace {

// "Hair", 1, 13 -> Hair01 ... Hair13.
void append_numbered(std::vector<std::string>& out, std::string_view stem, int first, int last) {
  // `last` is included, and a `last` below `first` adds nothing.
  for (int i = first; i <= last; ++i) {
    // Room for seven digits and the terminator. The padding to two digits is part of the stored
    // name: 3 gives "Hat03", 13 gives "Hat13".
    char number[8];
    std::snprintf(number, sizeof number, "%02d", i);
    out.push_back(std::string(stem) + number);
  }
}

std::vector<std::string> make_head_pieces() {
  // The 18 irregular names come first and the numbered runs add 46, 64 in all. AC08 therefore
  // follows AC09, and sorting the list would change the order of stepping.
  std::vector<std::string> out = {
      "AC01_Heart",     "AC02_Leaf",        "AC03_BlackGlass", "AC03_NerdGlass", "AC03_NightVision",
      "AC04_AngelEars", "AC04_AnthenaEars", "AC04_BunnyEars",  "AC04_ShortEars", "AC05_Horn01",
      "AC05_Horn02",    "AC05_Horn03",      "AC05_Horn04",     "AC06_Crown01",   "AC06_Crown02",
      "AC06_Crown03",   "AC07_PiratePatch", "AC09_Ribbon"};
  append_numbered(out, "AC08_NinjaMask", 1, 8);
  append_numbered(out, "AC10_Mustache", 1, 5);
  append_numbered(out, "AC11_Mustache", 1, 6);
  append_numbered(out, "Hair", 1, 13);
  append_numbered(out, "Hat", 1, 14);
  return out;
}

std::vector<std::string> numbered(std::string_view stem, int last) {
  std::vector<std::string> out;
  append_numbered(out, stem, 1, last);
  return out;
}

}  // namespace

const std::vector<std::string>& head_pieces() {
  static const std::vector<std::string> list = make_head_pieces();
  return list;
}

const std::vector<std::string>& heads() {
  // SPELLED finds these by exact text, so "Head03_Brwon02" has to be written the same in both
  // places; with no match it would read "Brwon 2" instead of "Brown".
  static const std::vector<std::string> list = {
      "Head01_Male",     "Head02_Female", "Head03_Blue04",   "Head03_Brwon02", "Head03_Grey06",
      "Head03_Purple05", "Head03_Red03",  "Head03_Yellow01", "Head04_Blue04",  "HeadArmor01",
      "HeadArmor02",     "HeadArmor03",   "HeadArmor04",     "HeadArmor05"};
  return list;
}

const std::vector<std::string>& eyes_pieces() {
  static const std::vector<std::string> list = numbered("Eye", 12);
  return list;
}

const std::vector<std::string>& mouths() {
  static const std::vector<std::string> list = numbered("Mouth", 3);
  return list;
}

const std::vector<std::string>& bodies() {
  static const std::vector<std::string> list = numbered("Body", 20);
  return list;
}

const std::vector<std::string>& animations() {
  // add_character_clips registers a clip under each of these 28 names, so a name added here needs
  // a clip of the same name there.
  static const std::vector<std::string> list = {
      "Attack",     "Attack2",    "Attack3",       "Attack4",        "Attack4Start", "Attack4Spin",
      "Attack5",    "CarryStart", "CarryMoveIdle", "CarryThrow",     "Challenging",  "Dance",
      "Defend",     "DefendHit",  "Dizzy",         "FoundSomething", "GetUp",        "Greetings",
      "Greetings2", "IdleBattle", "IdleNormal",    "InteractPeople", "LevelUp",      "SenseSearch",
      "SenseStart", "Sleeping",   "Victory",       "WalkForward"};
  return list;
}

int index_of(std::span<const std::string> list, std::string_view name) {
  // Compares the whole name, case included, and finds the first of equal entries.
  const auto it = std::find(list.begin(), list.end(), name);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool contains(std::span<const std::string> list, std::string_view name) {
  return index_of(list, name) >= 0;
}

std::string next_in(std::span<const std::string> list, std::string_view current) {
  if (list.empty()) return {};
  const int i = index_of(list, current);
  // The remainder does the wrapping: of the three mouths, index 2 gives (2 + 1) % 3 = 0, which is
  // Mouth01.
  return i < 0 ? list.front() : list[(static_cast<size_t>(i) + 1) % list.size()];
}

std::string previous_in(std::span<const std::string> list, std::string_view current) {
  if (list.empty()) return {};
  const int i = index_of(list, current);
  // One test covers an unknown name (-1) and the first entry (0), so the index never drops below
  // zero in the subtraction.
  return i <= 0 ? list.back() : list[static_cast<size_t>(i) - 1];
}

namespace {

// Names whose words alone would mislead, or read the same as another entry's.
struct Spelled {
  std::string_view name;
  // The finished English text: it skips the word splitting and the replacements in display_name
  // and goes straight to in_language.
  std::string_view shown;
};
// The AC11 mustaches count on from AC10's five, because without their prefixes both runs would
// read "Mustache 1" onwards. A sixth AC10 mustache would have to move them all up by one.
constexpr Spelled SPELLED[] = {
    {"AC04_AnthenaEars", "Antenna ears"},
    {"Head01_Male", "Face 1"},
    {"Head02_Female", "Face 2"},
    {"Head03_Blue04", "Blue"},
    {"Head03_Brwon02", "Brown"},
    {"Head03_Grey06", "Grey"},
    {"Head03_Purple05", "Purple"},
    {"Head03_Red03", "Red"},
    {"Head03_Yellow01", "Yellow"},
    {"Head04_Blue04", "Deep blue"},
    {"IdleNormal", "Idle"},
    {"AC11_Mustache01", "Mustache 6"},
    {"AC11_Mustache02", "Mustache 7"},
    {"AC11_Mustache03", "Mustache 8"},
    {"AC11_Mustache04", "Mustache 9"},
    {"AC11_Mustache05", "Mustache 10"},
    {"AC11_Mustache06", "Mustache 11"},
};

// The words of every name above and of the names made from the catalogues, for translation; a
// name's number stays as it is ("Hat 3" is "Hut 3" in German).
constexpr const char* WORDS[] = {
    tr_noop("Angel ears"),
    tr_noop("Antenna ears"),
    tr_noop("Armour"),
    tr_noop("Attack"),
    tr_noop("Attack 4 spin"),
    tr_noop("Attack 4 start"),
    tr_noop("Black glass"),
    tr_noop("Blue"),
    tr_noop("Brown"),
    tr_noop("Bunny ears"),
    tr_noop("Carry move idle"),
    tr_noop("Carry start"),
    tr_noop("Carry throw"),
    tr_noop("Challenging"),
    tr_noop("Crown"),
    tr_noop("Dance"),
    tr_noop("Deep blue"),
    tr_noop("Defend"),
    tr_noop("Defend hit"),
    tr_noop("Dizzy"),
    tr_noop("Eyes"),
    tr_noop("Face"),
    tr_noop("Found something"),
    tr_noop("Get up"),
    tr_noop("Greetings"),
    tr_noop("Grey"),
    tr_noop("Hair"),
    tr_noop("Hat"),
    tr_noop("Heart"),
    tr_noop("Horn"),
    tr_noop("Idle"),
    tr_noop("Idle battle"),
    tr_noop("Interact people"),
    tr_noop("Leaf"),
    tr_noop("Level up"),
    tr_noop("Mouth"),
    tr_noop("Mustache"),
    tr_noop("Nerd glass"),
    tr_noop("Night vision"),
    tr_noop("Ninja mask"),
    tr_noop("Outfit"),
    tr_noop("Pirate patch"),
    tr_noop("Purple"),
    tr_noop("Red"),
    tr_noop("Ribbon"),
    tr_noop("Sense search"),
    tr_noop("Sense start"),
    tr_noop("Short ears"),
    tr_noop("Sleeping"),
    tr_noop("Victory"),
    tr_noop("Walk forward"),
    tr_noop("Yellow")};

// `shown` in the player's language: its words translated, a number at its end kept.
std::string in_language(const std::string& shown) {
  const size_t space = shown.find_last_of(' ');
  // The length check keeps a text that ends in a space from counting as numbered, since the digit
  // search finds nothing there either. "Attack 4 spin" ends in a word, so it is translated whole.
  const bool numbered = space != std::string::npos && space + 1 < shown.size() &&
                        shown.find_first_not_of("0123456789", space + 1) == std::string::npos;
  if (!numbered) return tr(shown);
  // The second part starts at the space itself, so "Mustache 10" becomes the translated "Mustache"
  // followed by " 10".
  return std::string(tr(shown.substr(0, space))) + shown.substr(space);
}

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::span<const char* const> name_words() {
  return WORDS;
}

std::string display_name(std::string_view name) {
  for (const Spelled& s : SPELLED)
    if (s.name == name) return in_language(std::string(s.shown));
  // "AC04_" and the like only sort the catalogue.
  if (const auto underscore = name.find('_'); underscore != std::string_view::npos)
    name.remove_prefix(underscore + 1);
  std::string shown;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // A word starts at a capital after a non-capital or at a digit after a non-digit:
    // "Attack4Spin" gives "Attack 4 spin", while the 0 of "Eye10" stays with its 1.
    const bool starts_word = i > 0 && ((is_upper(c) && !is_upper(name[i - 1])) ||
                                       (is_digit(c) && !is_digit(name[i - 1])));
    // Added before the zero is skipped: in "Hat03" the 0 brings the space, and the 3, coming after
    // a digit, would bring none.
    if (starts_word) shown += ' ';
    // Numbers read without their leading zero: "Hat 3", not "Hat 03".
    if (c == '0' && (i == 0 || !is_digit(name[i - 1])) && i + 1 < name.size() &&
        is_digit(name[i + 1]))
      continue;
    // The first letter keeps its case and later capitals are lowered, so "HeadArmor02" has become
    // "Head armor 2" by the end of the loop.
    shown += shown.empty() || !is_upper(c) ? c : static_cast<char>(c - 'A' + 'a');
  }
  // Words the player knows the pieces by.
  const auto replace_start = [&shown](std::string_view from, std::string_view to) {
    if (shown.starts_with(from)) shown.replace(0, from.size(), to);
  };
  // These match the text as the loop leaves it, with a small "a" in "armor", and must run before
  // translation, as they look for English words.
  replace_start("Head armor", "Armour");
  replace_start("Body", "Outfit");
  // The space in the pattern limits it to the whole word "Eye", as in "Eye 3".
  replace_start("Eye ", "Eyes ");
  return in_language(shown);
}

}  // namespace vorlin::character
