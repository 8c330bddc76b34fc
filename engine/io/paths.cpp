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
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::filesystem::path home_dir() {
  if (auto home = env_text("HOME")) return *home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return ".";
}

std::filesystem::path choose_user_data_dir() {
  if (auto dir = env_text("VORLIN_DATA_DIR")) return *dir;
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if (auto xdg = env_text("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
    return std::filesystem::path(*xdg) / "vorlin";
  return home_dir() / ".local" / "share" / "vorlin";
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
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

std::filesystem::path user_data_dir() {
  const std::filesystem::path dir = choose_user_data_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) log_error("Cannot create the user data folder ", dir.string(), ": ", ec.message());
  return dir;
}

std::optional<std::filesystem::path> user_data_path(std::string_view relative) {
  if (!is_contained_relative_path(relative)) return std::nullopt;
  return user_data_dir() / relative;
}

std::filesystem::path resources_dir() {
  if (auto dir = env_text("VORLIN_RESOURCES")) return *dir;
  return resources_dir_for_program_in(executable_dir());
}

std::filesystem::path resources_dir_for_program_in(const std::filesystem::path& program_dir) {
  const std::filesystem::path beside = program_dir / "resources";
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

std::optional<std::filesystem::path> resource_path(std::string_view relative) {
  if (!is_contained_relative_path(relative)) return std::nullopt;
  return resources_dir() / relative;
}

}  // namespace vorlin
