/*
 * Translates between the game's typed settings and the JSON values in the preferences store. Each
 * reader fetches its key through stored(), checks type and range, and on a bad value reports it
 * through refuse() and returns a default; the stored value itself is left as it was. The writers
 * turn a setting into the form its reader accepts and hand it to set_pref(), which saves at once.
 * The *_value texts are the stored form and must stay the same between runs, while the *_name
 * texts are translated for display.
 */
#include "game/profile/game_settings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "game/profile/player_prefs.hpp"

namespace vorlin {

using nlohmann::json;

namespace {

// A preference's value for a message; never fails, whatever bytes a text holds.
std::string shown(const json& value) {
  // The default error handler throws on invalid UTF-8; `replace` substitutes the bad bytes, so
  // reporting a bad value cannot itself fail on them.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The stored value, or none when the key is absent (quietly) or there is no store.
std::optional<json> stored(const PlayerPrefs* prefs, std::string_view key) {
  // has_pref() is asked first because get_pref() logs a line for an absent key. A stored null
  // counts as present, so it reaches the reader and is refused there.
  if (!prefs || !prefs->has_pref(key)) return std::nullopt;
  return prefs->get_pref(key);
}

void refuse(std::string_view key, const json& value, std::string_view wanted,
            std::string_view fallback) {
  log_error("Preference \"", key, "\" should be ", wanted, ", not ", shown(value), "; using ",
            fallback);
}

}  // namespace

// A new speed needs a case here and in cpu_speed_name(), and a wider range check in
// read_cpu_speed().
CpuPause cpu_pause_range(CpuSpeed speed) {
  switch (speed) {
    case CpuSpeed::EASY:
      return {1.1, 2.7};
    case CpuSpeed::NORMAL:
      return {0.55, 1.35};
    case CpuSpeed::HARD:
      return {0.28, 0.68};
    case CpuSpeed::LEARNING:
      return {2.6, 5.2};
  }
  // Reached only by a value outside the enumeration; the default members, 0.55 to 1.35, equal the
  // Normal pace.
  return {};
}

std::string_view cpu_speed_name(CpuSpeed speed) {
  switch (speed) {
    case CpuSpeed::EASY:
      return tr("Easy");
    case CpuSpeed::NORMAL:
      return tr("Normal");
    case CpuSpeed::HARD:
      return tr("Hard");
    case CpuSpeed::LEARNING:
      return tr("Learning");
  }
  return tr("Normal");
}

double card_scale(CardSize size) {
  switch (size) {
    case CardSize::NORMAL:
      return 1.0;
    case CardSize::LARGE:
      return 1.25;
    case CardSize::LARGEST:
      return 1.5;
  }
  return 1.0;
}

// read_named() compares stored text with these exactly, so changing one makes values already saved
// under the old text count as invalid.
std::string_view card_size_value(CardSize size) {
  switch (size) {
    case CardSize::NORMAL:
      return "normal";
    case CardSize::LARGE:
      return "large";
    case CardSize::LARGEST:
      return "largest";
  }
  return "normal";
}

std::string_view card_size_name(CardSize size) {
  switch (size) {
    case CardSize::NORMAL:
      return tr("Normal");
    case CardSize::LARGE:
      return tr("Large");
    case CardSize::LARGEST:
      return tr("Largest");
  }
  return tr("Normal");
}

std::string_view card_palette_value(CardPalette palette) {
  return palette == CardPalette::HIGH_CONTRAST ? "high_contrast" : "standard";
}

std::string_view card_palette_name(CardPalette palette) {
  return palette == CardPalette::HIGH_CONTRAST ? tr("High contrast") : tr("Standard");
}

// Both folders must hold the same file names, since the palette changes only the folder.
std::string_view card_face_folder(CardPalette palette) {
  return palette == CardPalette::HIGH_CONTRAST ? "assets/images/card_faces_high_contrast"
                                               : "assets/images/card_faces";
}

std::string_view orientation_value(Orientation orientation) {
  switch (orientation) {
    case Orientation::FOLLOW_WINDOW:
      return "auto";
    case Orientation::LANDSCAPE:
      return "landscape";
    case Orientation::PORTRAIT:
      return "portrait";
  }
  return "auto";
}

CpuSpeed read_cpu_speed(const PlayerPrefs* prefs) {
  // A tree without a store is a simulation: its opponents keep their usual pace.
  if (!prefs) return CpuSpeed::NORMAL;
  // From here on there is a store, so an absent or invalid value gives the new player's default,
  // Learning, and not Normal as above.
  const auto value = stored(prefs, pref_keys::CPU_SPEED);
  if (!value) return GameSettings{}.cpu_speed;
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    // The range is checked before the cast, so 4 or -1 is refused and never becomes an unnamed
    // enumerator. A value written as 2.0 is not an integer in JSON and is refused as well. A fifth
    // speed would need the upper bound raised.
    if (n >= 0 && n <= 3) return static_cast<CpuSpeed>(n);
  }
  refuse(pref_keys::CPU_SPEED, *value, "3 (Learning), 0 (Easy), 1 (Normal) or 2 (Hard)",
         cpu_speed_name(GameSettings{}.cpu_speed));
  return GameSettings{}.cpu_speed;
}

namespace {

// A preference stored as one of a few texts; `values` in the enumeration's order.
template <class Enum, size_t N>
Enum read_named(const PlayerPrefs* prefs, std::string_view key, const Enum (&values)[N],
                std::string_view (*text_of)(Enum)) {
  const auto value = stored(prefs, key);
  // The first entry of `values` serves as the default, so the arrays must begin with the same
  // value that GameSettings starts with.
  if (!value) return values[0];
  if (value->is_string())
    for (const Enum e : values)
      if (value->get<std::string>() == text_of(e)) return e;
  std::string wanted;
  // Lists the accepted texts for the message; for card sizes this gives "normal" or "large" or
  // "largest", each in quotes.
  for (const Enum e : values) wanted += (wanted.empty() ? "\"" : " or \"") + std::string(text_of(e)) + "\"";
  refuse(key, *value, wanted, "\"" + std::string(text_of(values[0])) + "\"");
  return values[0];
}

}  // namespace

CardSize read_card_size(const PlayerPrefs* prefs) {
  return read_named(prefs, pref_keys::CARD_SIZE, CARD_SIZES, card_size_value);
}

CardPalette read_card_palette(const PlayerPrefs* prefs) {
  return read_named(prefs, pref_keys::CARD_PALETTE, CARD_PALETTES, card_palette_value);
}

Orientation read_orientation(const PlayerPrefs* prefs) {
  const auto value = stored(prefs, pref_keys::ORIENTATION);
  if (!value) return Orientation::FOLLOW_WINDOW;
  for (const Orientation o :
       {Orientation::FOLLOW_WINDOW, Orientation::LANDSCAPE, Orientation::PORTRAIT})
    if (value->is_string() && value->get<std::string>() == orientation_value(o)) return o;
  refuse(pref_keys::ORIENTATION, *value, "\"auto\", \"landscape\" or \"portrait\"", "\"auto\"");
  return Orientation::FOLLOW_WINDOW;
}

double read_sound_volume(const PlayerPrefs* prefs) {
  const auto value = stored(prefs, pref_keys::SOUND_VOLUME);
  if (!value) return GameSettings::DEFAULT_VOLUME;
  if (value->is_number()) {
    const double v = value->get<double>();
    // A number outside the range, such as 1.5, is refused in favour of the default and not
    // clamped; clamping happens only when storing.
    if (std::isfinite(v) && v >= 0.0 && v <= 1.0) return v;
  }
  // The "0.8" is message text only and has to be changed together with DEFAULT_VOLUME.
  refuse(pref_keys::SOUND_VOLUME, *value, "a number from 0.0 to 1.0", "0.8");
  return GameSettings::DEFAULT_VOLUME;
}

namespace {

// Only a JSON boolean is accepted: 1 or "true" is reported and read as false. Flags therefore have
// to be named so that false is the right state for a new player.
bool read_flag(const PlayerPrefs* prefs, std::string_view key) {
  const auto value = stored(prefs, key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  refuse(key, *value, "true or false", "false");
  return false;
}

}  // namespace

bool read_seen_how_to_play(const PlayerPrefs* prefs) {
  return read_flag(prefs, pref_keys::SEEN_HOW_TO_PLAY);
}

bool read_lay_on_release(const PlayerPrefs* prefs) {
  return read_flag(prefs, pref_keys::LAY_ON_RELEASE);
}

bool read_window_size_chosen(const PlayerPrefs* prefs) {
  return read_flag(prefs, pref_keys::WINDOW_SIZE_CHOSEN);
}

// Reads the store afresh on each call and returns a copy, so a later store_* call does not alter a
// GameSettings already handed out. Each invalid key logs its own line.
GameSettings read_game_settings(const PlayerPrefs* prefs) {
  GameSettings settings;
  settings.cpu_speed = read_cpu_speed(prefs);
  settings.orientation = read_orientation(prefs);
  settings.lay_on_release = read_flag(prefs, pref_keys::LAY_ON_RELEASE);
  settings.sound_volume = read_sound_volume(prefs);
  settings.card_size = read_card_size(prefs);
  settings.card_palette = read_card_palette(prefs);
  return settings;
}

bool store_cpu_speed(PlayerPrefs& prefs, CpuSpeed speed) {
  // Stored as the enumerator's number, so Learning is saved as 3; renumbering CpuSpeed would
  // change the meaning of saved files.
  return prefs.set_pref(pref_keys::CPU_SPEED, static_cast<int>(speed));
}

bool store_orientation(PlayerPrefs& prefs, Orientation orientation) {
  return prefs.set_pref(pref_keys::ORIENTATION, std::string(orientation_value(orientation)));
}

bool store_lay_on_release(PlayerPrefs& prefs, bool on) {
  return prefs.set_pref(pref_keys::LAY_ON_RELEASE, on);
}

// Clamps before rounding: 0.456 is stored as 0.46 and 1.7 as 1.0, so an ordinary number always
// lands in the range read_sound_volume() accepts.
bool store_sound_volume(PlayerPrefs& prefs, double volume) {
  // Two decimals are all a slider gives; the file stays readable.
  const double v = std::round(std::clamp(volume, 0.0, 1.0) * 100.0) / 100.0;
  return prefs.set_pref(pref_keys::SOUND_VOLUME, v);
}

bool store_window_size(PlayerPrefs& prefs, Vec2 size) {
  // Stored as an object of whole numbers: 1279.6 by 720.2 becomes x 1280 and y 720.
  const bool size_saved = prefs.set_pref(
      pref_keys::WINDOW_SIZE, json{{"x", std::lround(size.x)}, {"y", std::lround(size.y)}});
  // set_pref() stands left of the && so that the flag is stored even when saving the size failed;
  // the result is true only if both writes succeeded.
  return prefs.set_pref(pref_keys::WINDOW_SIZE_CHOSEN, true) && size_saved;
}

bool store_card_size(PlayerPrefs& prefs, CardSize size) {
  return prefs.set_pref(pref_keys::CARD_SIZE, std::string(card_size_value(size)));
}

bool store_card_palette(PlayerPrefs& prefs, CardPalette palette) {
  return prefs.set_pref(pref_keys::CARD_PALETTE, std::string(card_palette_value(palette)));
}

}  // namespace vorlin
