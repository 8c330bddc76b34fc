// Window sizes that suit the screen: the first window's size and the sizes the settings offer.
// Pure arithmetic on the screen's usable area (the desktop less its panels and docks) and the
// window's decorations, so it is the same with or without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/math.hpp"

namespace vorlin {

class GameWindow;

struct ScreenArea {
  Vec2 usable;          // the part of the screen a window may take, in pixels
  Vec2 decorations{0};  // the window's title bar and borders, added to its inner size
};

namespace window_fit {
// The table is drawn for this shape (width over height), turned on its side on a tall screen.
inline constexpr double TABLE_ASPECT = 16.0 / 9.0;
// The first window covers this share of the usable area.
inline constexpr double FIRST_WINDOW_SHARE = 0.8;
}  // namespace window_fit

// The usable area of the screen the game window stands on, and the window's decorations; none
// when the system cannot tell.
std::optional<ScreenArea> screen_area_of_window(const GameWindow& window);

// Puts the window in the middle of its screen (a window given a new size keeps its top-left
// corner, and may hang off the screen's edge).
void centre_window_on_screen(GameWindow& window);

// The same, for the window SDL knows by this id (kept while callers move to the forms above).
std::optional<ScreenArea> screen_area_of_window(std::uint32_t sdl_window_id);
void centre_window_on_screen(std::uint32_t sdl_window_id);

// Whether a window of inner size `size` fits on the screen with its decorations.
bool fits_screen(Vec2 size, const ScreenArea& screen);

// The first window: about four fifths of the usable area in the table's shape, wide on a wide
// screen and tall on a tall one (`landscape` forces one or the other), whole pixels.
Vec2 first_window_size(const ScreenArea& screen, std::optional<bool> landscape = std::nullopt);

// `size` as it is when it fits, otherwise shrunk in its own shape until it does.
Vec2 shrink_to_fit(Vec2 size, const ScreenArea& screen);

// The windowed sizes worth offering on this screen: the usual sizes of both shapes that fit,
// wide ones first, smallest first.
std::vector<Vec2> offered_window_sizes(const ScreenArea& screen);

}  // namespace vorlin
