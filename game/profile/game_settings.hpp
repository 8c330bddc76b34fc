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
}  // namespace pref_keys

// How quickly the CPU opponents play: the pause between two of their steps.
enum class CpuSpeed : int { EASY = 0, NORMAL = 1, HARD = 2 };

struct CpuPause {
  double min = 0.55;
  double max = 1.35;
};

// Normal is the pace the opponents have always had; Easy thinks about twice as long, Hard about
// half as long.
CpuPause cpu_pause_range(CpuSpeed speed);
std::string_view cpu_speed_name(CpuSpeed speed);

// Which camera the table and the entry screen use: the one that suits the window's shape, or
// always the same.
enum class Orientation { FOLLOW_WINDOW, LANDSCAPE, PORTRAIT };

// The stored text of an orientation ("auto", "landscape", "portrait").
std::string_view orientation_value(Orientation orientation);

struct GameSettings {
  static constexpr double DEFAULT_VOLUME = 0.8;

  CpuSpeed cpu_speed = CpuSpeed::NORMAL;
  Orientation orientation = Orientation::FOLLOW_WINDOW;
  bool lay_on_release = false;
  double sound_volume = DEFAULT_VOLUME;  // 0 to 1
};

// Without a store: the defaults.
GameSettings read_game_settings(const PlayerPrefs* prefs);
CpuSpeed read_cpu_speed(const PlayerPrefs* prefs);
Orientation read_orientation(const PlayerPrefs* prefs);
double read_sound_volume(const PlayerPrefs* prefs);
bool read_seen_how_to_play(const PlayerPrefs* prefs);

// Writers: each stores one key (and so writes the file); false when the file was not written.
bool store_cpu_speed(PlayerPrefs& prefs, CpuSpeed speed);
bool store_orientation(PlayerPrefs& prefs, Orientation orientation);
bool store_lay_on_release(PlayerPrefs& prefs, bool on);
bool store_sound_volume(PlayerPrefs& prefs, double volume);
bool store_window_size(PlayerPrefs& prefs, Vec2 size);

}  // namespace vorlin
