// Where the game keeps its files: the player's folders, the system-wide settings and the
// packaged resources.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vorlin {

// The player's own folders, as the desktop's conventions place them:
//   config: settings the player may edit ($XDG_CONFIG_HOME/vorlin, else ~/.config/vorlin);
//   data:   what the player made and keeps: the avatar, statistics ($XDG_DATA_HOME/vorlin,
//           else ~/.local/share/vorlin);
//   state:  what the program keeps for itself between runs: logs, the session, the device id
//           ($XDG_STATE_HOME/vorlin, else ~/.local/state/vorlin).
// $VORLIN_DATA_DIR, when set, is all three at once. A relative XDG variable is invalid and is
// ignored. Each folder is created when missing (a failure gets a line on standard error; the
// path is returned all the same).
std::filesystem::path user_config_dir();
std::filesystem::path user_data_dir();
std::filesystem::path user_state_dir();

// A file in one of those folders; nullopt for an unsafe name (see resource_path). Earlier
// versions kept everything in the data folder: a config or state file found only there is
// moved to its new folder on the first ask. A move that fails leaves the file where it was,
// says so on standard error, and gives the old place, so that nothing is lost or ignored.
std::optional<std::filesystem::path> user_config_path(std::string_view relative);
std::optional<std::filesystem::path> user_data_path(std::string_view relative);
std::optional<std::filesystem::path> user_state_path(std::string_view relative);

// The system-wide settings an administrator or the package provides, read before the
// player's own: $VORLIN_SYSTEM_CONFIG_DIR if set, else /etc/vorlin for a program installed
// under /usr, else etc/vorlin in the install's prefix. Never created.
std::filesystem::path system_config_dir();
std::filesystem::path system_config_dir_for_program_in(const std::filesystem::path& program_dir);
// A file in system_config_dir(); nullopt for an unsafe name.
std::optional<std::filesystem::path> system_config_path(std::string_view relative);

// The translations' catalogues (<dir>/de/LC_MESSAGES/vorlin.mo): $VORLIN_LOCALE_DIR if set, else
// locale_dir_for_program_in() the executable's folder.
std::filesystem::path locale_dir();
// A "locale" folder beside the program (a build folder), else the installed locale folder at
// its place relative to the program, else the build's own when one was compiled in, else the
// installed place all the same.
std::filesystem::path locale_dir_for_program_in(const std::filesystem::path& program_dir);

// $VORLIN_RESOURCES if set, else resources_dir_for_program_in() the executable's folder.
std::filesystem::path resources_dir();
// The resources of a program in `program_dir`: a "resources" folder beside it (a build
// folder), else the installed data folder at its place relative to the program (an install,
// wherever it was put), else the build tree's resources folder when one was compiled in.
// When none exists, the folder beside the program, so that failed loads name the place where
// the resources were looked for.
std::filesystem::path resources_dir_for_program_in(const std::filesystem::path& program_dir);
// "assets/images/x.png" inside resources_dir(). nullopt for an empty or absolute path, or one
// with a ".." component: resource names come from data and must not reach outside the folder.
std::optional<std::filesystem::path> resource_path(std::string_view relative);

// Whether `relative` names something inside a folder: not empty, not absolute, no "..".
bool is_contained_relative_path(std::string_view relative);

}  // namespace vorlin
