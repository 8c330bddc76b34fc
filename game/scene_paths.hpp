// The names under which every screen of the program is registered and switched to.
#pragma once

#include <string_view>

namespace vorlin::scene_paths {

inline constexpr std::string_view LOADING = "scenes/loading";
inline constexpr std::string_view SPLASH_STARTER = "scenes/transitions/splash_starter";
inline constexpr std::string_view SPLASH_SCREEN = "scenes/transitions/twist/splash_screen";
inline constexpr std::string_view ENTRY_SCREEN = "scenes/main/entry_screen";
inline constexpr std::string_view MAIN_MENU = "scenes/main/main_menu";
inline constexpr std::string_view MATCHMAKING = "scenes/server/matchmaking";
inline constexpr std::string_view TABLE = "scenes/main";
inline constexpr std::string_view CHARACTER_EDITOR = "scenes/main/CharacterEditor";
inline constexpr std::string_view SAMPLE = "Examples/ColorBackgroundImageThing";

}  // namespace vorlin::scene_paths
