// The program's name and version, as shown by --version and the main menu.
#pragma once

namespace vorlin {

inline constexpr const char* GAME_NAME = "Vorlin";
const char* game_version();

}  // namespace vorlin
