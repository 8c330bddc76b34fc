/*
 * Turns environment variables, the password database and the program's own location into the paths
 * the game opens. The choose_ functions only compute a player folder, while created() also makes
 * it on disk, so the data folder can be searched without being created. Config and state names go
 * through user_path_moved_from_data, which checks the name, then looks in the new folder and in
 * the data folder. Nothing is cached: each call reads the environment and the disk again.
 */
#include "engine/io/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {

// An environment variable that is set and not empty.
std::optional<std::string> env_text(const char* name) {
  // An unset variable and an empty one count the same. The text is copied because getenv's buffer
  // may change at a later setenv, which take_locale_from_environment can call.
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::filesystem::path home_dir() {
  // Without HOME the password database is asked for the real user's folder, and its static buffer
  // is copied into the path at once. The last resort is the working directory.
  if (auto home = env_text("HOME")) return *home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return ".";
}

// $<variable>/vorlin when the variable holds an absolute path, else ~/<fallback>/vorlin.
std::filesystem::path choose_user_dir(const char* variable, const std::filesystem::path& fallback) {
  // Taken as it stands, with no "vorlin" added: all three folders then coincide and
  // user_path_moved_from_data has nothing to move.
  if (auto dir = env_text("VORLIN_DATA_DIR")) return *dir;
  if (auto xdg = env_text(variable); xdg && std::filesystem::path(*xdg).is_absolute())
    return std::filesystem::path(*xdg) / "vorlin";
  // With HOME=/home/player and no usable XDG_STATE_HOME, the state folder comes out as
  // /home/player/.local/state/vorlin.
  return home_dir() / fallback / "vorlin";
}

std::filesystem::path choose_config_dir() { return choose_user_dir("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path choose_data_dir() {
  return choose_user_dir("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}
std::filesystem::path choose_state_dir() {
  return choose_user_dir("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::filesystem::path created(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) log_error("Cannot create the folder ", dir.string(), ": ", ec.message());
  return dir;
}

bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  // The link itself is examined, so a dangling symlink counts as present. So does a path whose
  // status cannot be read: only a definite "not found" lets a move go ahead onto that place.
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// Moves `from` to `to`, across file systems too (a copy, then the original removed). On
// failure the original stays and any partial copy is removed.
std::error_code move_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_directories(to.parent_path(), ec);
  if (ec) return ec;
  std::filesystem::rename(from, to, ec);
  // Only a cross-device error leads on to the copy; a successful rename and every other failure
  // return here with nothing copied.
  if (ec != std::errc::cross_device_link) return ec;
  ec.clear();
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::copy_symlinks,
                        ec);
  if (ec) {
    // The clean-up gets an error code of its own, so that the copy's error is the one returned.
    std::error_code ignored;
    std::filesystem::remove_all(to, ignored);
    return ec;
  }
  std::filesystem::remove_all(from, ec);
  return ec;
}

// A file of `folder`, brought over from the data folder where earlier versions kept it.
std::optional<std::filesystem::path> user_path_moved_from_data(std::string_view relative,
                                                               const std::filesystem::path& folder) {
  // The name is checked before created() runs, so a refused one leaves no folder behind.
  if (!is_contained_relative_path(relative)) return std::nullopt;
  const std::filesystem::path wanted = created(folder) / relative;
  const std::filesystem::path old_dir = choose_data_dir();
  // An entry already in the new folder wins, and one of the same name in the data folder is left
  // alone.
  if (old_dir == folder || entry_exists(wanted)) return wanted;
  const std::filesystem::path old = old_dir / relative;
  if (!entry_exists(old)) return wanted;
  if (const auto ec = move_entry(old, wanted)) {
    log_error("Cannot move ", old.string(), " to ", wanted.string(), ": ", ec.message(),
              "; it stays where it is and is used from there");
    return old;
  }
  log_info("Moved ", old.string(), " to ", wanted.string());
  return wanted;
}

std::filesystem::path executable_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

bool is_existing_directory(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

bool is_contained_relative_path(std::string_view relative) {
  if (relative.empty()) return false;
  const std::filesystem::path path(relative);
  // Joining an absolute path with operator/ would drop the folder on its left, so such names are
  // refused.
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  // Whole components are compared: "a..b/c" passes, while "a/../b" is refused although it would
  // end up inside.
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

std::filesystem::path user_config_dir() { return created(choose_config_dir()); }
std::filesystem::path user_data_dir() { return created(choose_data_dir()); }
std::filesystem::path user_state_dir() { return created(choose_state_dir()); }

std::optional<std::filesystem::path> user_config_path(std::string_view relative) {
  return user_path_moved_from_data(relative, choose_config_dir());
}

std::optional<std::filesystem::path> user_data_path(std::string_view relative) {
  if (!is_contained_relative_path(relative)) return std::nullopt;
  // No move is needed here, since the data folder is the place the other two are moved from.
  return user_data_dir() / relative;
}

std::optional<std::filesystem::path> user_state_path(std::string_view relative) {
  return user_path_moved_from_data(relative, choose_state_dir());
}

std::filesystem::path system_config_dir() {
  if (auto dir = env_text("VORLIN_SYSTEM_CONFIG_DIR")) return *dir;
  return system_config_dir_for_program_in(executable_dir());
}

// lexically_normal works on the text alone and can leave a trailing slash: from /usr/bin, a step
// of ".." gives "/usr/", hence the two spellings compared below.
std::filesystem::path system_config_dir_for_program_in(const std::filesystem::path& program_dir) {
  // The build states where the install prefix lies relative to the program.
  const std::filesystem::path prefix = (program_dir / VORLIN_PREFIX_FROM_PROGRAM).lexically_normal();
  // Debian keeps the configuration of /usr's programs in /etc.
  if (prefix == "/usr" || prefix == "/usr/") return "/etc/vorlin";
  return prefix / "etc" / "vorlin";
}

std::optional<std::filesystem::path> system_config_path(std::string_view relative) {
  if (!is_contained_relative_path(relative)) return std::nullopt;
  return system_config_dir() / relative;
}

std::filesystem::path resources_dir() {
  if (auto dir = env_text("VORLIN_RESOURCES")) return *dir;
  return resources_dir_for_program_in(executable_dir());
}

std::filesystem::path resources_dir_for_program_in(const std::filesystem::path& program_dir) {
  const std::filesystem::path beside = program_dir / "resources";
  // The first folder that exists wins, so a "resources" folder beside an installed program hides
  // the installed one.
  if (is_existing_directory(beside)) return beside;
  // The build states where an install puts the resources relative to the program.
  const std::filesystem::path installed =
      (program_dir / VORLIN_INSTALLED_RESOURCES).lexically_normal();
  if (is_existing_directory(installed)) return installed;
#ifdef VORLIN_BUILD_RESOURCES_DIR
  if (is_existing_directory(VORLIN_BUILD_RESOURCES_DIR)) return VORLIN_BUILD_RESOURCES_DIR;
#endif
  return beside;
}

std::filesystem::path locale_dir() {
  if (auto dir = env_text("VORLIN_LOCALE_DIR")) return *dir;
  return locale_dir_for_program_in(executable_dir());
}

std::filesystem::path locale_dir_for_program_in(const std::filesystem::path& program_dir) {
  const std::filesystem::path beside = program_dir / "locale";
  if (is_existing_directory(beside)) return beside;
  const std::filesystem::path installed =
      (program_dir / VORLIN_LOCALE_FROM_PROGRAM).lexically_normal();
#ifdef VORLIN_BUILD_LOCALE_DIR
  // A test program deep in the build folder finds the build's catalogues here.
  if (!is_existing_directory(installed) && is_existing_directory(VORLIN_BUILD_LOCALE_DIR))
    return VORLIN_BUILD_LOCALE_DIR;
#endif
  return installed;
}

std::optional<std::filesystem::path> resource_path(std::string_view relative) {
  if (!is_contained_relative_path(relative)) return std::nullopt;
  return resources_dir() / relative;
}

}  // namespace vorlin
