// The player's settings as the game uses them, read from and written to the preferences store
// under their keys. Each reader gives a usable value whatever the file holds: a missing key is
// the default, quietly (settings added after a player's file was made are simply not there yet);
// a value of the wrong kind is the default with a line on standard error.
#pragma once

#include <string_view>

#include "engine/core/math.hpp"

namespace vorlin {

class PlayerPrefs;

namespace pref_keys {
inline constexpr std::string_view WINDOW_MODE = "window_fullscreen";
inline constexpr std::string_view WINDOW_SIZE = "window_size";
inline constexpr std::string_view ORIENTATION = "orientation";
inline constexpr std::string_view CPU_SPEED = "cpu_speed";
inline constexpr std::string_view LAY_ON_RELEASE = "lay_on_release";
inline constexpr std::string_view SOUND_VOLUME = "sound_volume";
// Set once the player has seen the "How to play" screen.
inline constexpr std::string_view SEEN_HOW_TO_PLAY = "seen_how_to_play";
// True once the player chose the window's size (in the settings or by dragging its edge);
// until then the first window is fitted to the screen.
inline constexpr std::string_view WINDOW_SIZE_CHOSEN = "window_size_chosen";
inline constexpr std::string_view CARD_SIZE = "card_size";
inline constexpr std::string_view CARD_PALETTE = "card_palette";
}  // namespace pref_keys

// How quickly the CPU opponents play: the pause between two of their steps. The numbers are
// the stored values; Learning came later, so it does not follow the order of the paces.
enum class CpuSpeed : int { EASY = 0, NORMAL = 1, HARD = 2, LEARNING = 3 };
// From the gentlest to the quickest, as the settings list them.
inline constexpr CpuSpeed CPU_SPEEDS_GENTLEST_FIRST[] = {CpuSpeed::LEARNING, CpuSpeed::EASY,
                                                          CpuSpeed::NORMAL, CpuSpeed::HARD};

struct CpuPause {
  double min = 0.55;
  double max = 1.35;
};

// Normal is the pace the opponents have always had; Easy thinks about twice as long, Hard about
// half as long; Learning leaves a new player time to look over the table between two moves.
CpuPause cpu_pause_range(CpuSpeed speed);
std::string_view cpu_speed_name(CpuSpeed speed);

// How large the table draws the cards: a factor on their size.
enum class CardSize { NORMAL, LARGE, LARGEST };
inline constexpr CardSize CARD_SIZES[] = {CardSize::NORMAL, CardSize::LARGE, CardSize::LARGEST};
double card_scale(CardSize size);
// The stored text ("normal", "large", "largest") and the shown name.
std::string_view card_size_value(CardSize size);
std::string_view card_size_name(CardSize size);

// The colours of the card faces: the usual ones, or a set that stays apart under colour-vision
// deficiencies and on dim screens. Every face also carries its colour's own mark either way.
enum class CardPalette { STANDARD, HIGH_CONTRAST };
inline constexpr CardPalette CARD_PALETTES[] = {CardPalette::STANDARD, CardPalette::HIGH_CONTRAST};
std::string_view card_palette_value(CardPalette palette);
std::string_view card_palette_name(CardPalette palette);
// The packaged folder of the faces in a palette ("assets/images/card_faces" for the usual
// one); a face is "<folder>/<x>_<y>.png" in either.
std::string_view card_face_folder(CardPalette palette);

// Which camera the table and the entry screen use: the one that suits the window's shape, or
// always the same.
enum class Orientation { FOLLOW_WINDOW, LANDSCAPE, PORTRAIT };

// The stored text of an orientation ("auto", "landscape", "portrait").
std::string_view orientation_value(Orientation orientation);

struct GameSettings {
  static constexpr double DEFAULT_VOLUME = 0.8;

  // A new player starts on the gentlest pace.
  CpuSpeed cpu_speed = CpuSpeed::LEARNING;
  Orientation orientation = Orientation::FOLLOW_WINDOW;
  bool lay_on_release = false;
  double sound_volume = DEFAULT_VOLUME;  // 0 to 1
  CardSize card_size = CardSize::NORMAL;
  CardPalette card_palette = CardPalette::STANDARD;
};

// Without a store: the defaults, but for the CPU's pace, which is Normal (a tree without a
// store is a simulation).
GameSettings read_game_settings(const PlayerPrefs* prefs);
CpuSpeed read_cpu_speed(const PlayerPrefs* prefs);
Orientation read_orientation(const PlayerPrefs* prefs);
double read_sound_volume(const PlayerPrefs* prefs);
bool read_seen_how_to_play(const PlayerPrefs* prefs);
bool read_lay_on_release(const PlayerPrefs* prefs);
bool read_window_size_chosen(const PlayerPrefs* prefs);
CardSize read_card_size(const PlayerPrefs* prefs);
CardPalette read_card_palette(const PlayerPrefs* prefs);

// Writers: each stores one key (and so writes the file); false when the file was not written.
bool store_cpu_speed(PlayerPrefs& prefs, CpuSpeed speed);
bool store_orientation(PlayerPrefs& prefs, Orientation orientation);
bool store_lay_on_release(PlayerPrefs& prefs, bool on);
bool store_sound_volume(PlayerPrefs& prefs, double volume);
// Also marks the size as the player's own choice.
bool store_window_size(PlayerPrefs& prefs, Vec2 size);
bool store_card_size(PlayerPrefs& prefs, CardSize size);
bool store_card_palette(PlayerPrefs& prefs, CardPalette palette);

}  // namespace vorlin
