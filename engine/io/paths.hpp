// Where the game keeps its files: the per-user data directory and the packaged resources.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vorlin {

// $VORLIN_DATA_DIR if set, else $XDG_DATA_HOME/vorlin, else ~/.local/share/vorlin. Created when
// missing (a failure gets a line on standard error; the path is returned all the same).
std::filesystem::path user_data_dir();
// A file in the per-user data directory; nullopt for an unsafe name (see resource_path).
std::optional<std::filesystem::path> user_data_path(std::string_view relative);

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
