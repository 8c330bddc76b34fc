/*
 * Converts window modes from numbers and into names.
 */
#include "engine/render/window_mode.hpp"

namespace vorlin {

std::optional<WindowMode> window_mode_from_number(int number) {
  // Relies on the modes running from 0 without gaps and EXCLUSIVE_FULLSCREEN being last: 4 passes,
  // 5 gives nullopt.
  if (number < 0 || number > static_cast<int>(WindowMode::EXCLUSIVE_FULLSCREEN))
    return std::nullopt;
  return static_cast<WindowMode>(number);
}

std::string_view window_mode_name(WindowMode mode) {
  switch (mode) {
    case WindowMode::WINDOWED:
      return "windowed";
    case WindowMode::MINIMIZED:
      return "minimized";
    case WindowMode::MAXIMIZED:
      return "maximized";
    case WindowMode::FULLSCREEN:
      return "fullscreen";
    case WindowMode::EXCLUSIVE_FULLSCREEN:
      return "exclusive fullscreen";
  }
  // Reached only by a value cast from outside the enumerators.
  return "unknown";
}

}  // namespace vorlin
