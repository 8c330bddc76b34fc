// The modes a game window can be in, and their stable numbers (kept in the preferences).
#pragma once

#include <optional>
#include <string_view>

namespace vorlin {

enum class WindowMode : int {
  WINDOWED = 0,
  MINIMIZED = 1,
  MAXIMIZED = 2,
  FULLSCREEN = 3,            // borderless, at the desktop's resolution
  EXCLUSIVE_FULLSCREEN = 4,  // takes over the display at the window's resolution
};

// The mode of a stored number; nullopt for a number that names none.
std::optional<WindowMode> window_mode_from_number(int number);
inline int window_mode_number(WindowMode mode) {
  return static_cast<int>(mode);
}
std::string_view window_mode_name(WindowMode mode);

}  // namespace vorlin
