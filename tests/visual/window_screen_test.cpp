// The window tells the usable part of its screen and goes to the middle of it.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/render/game_window.hpp"
#include "game/shell/window_fit.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

TEST(WindowScreen, TheUsableAreaIsTheScreensAndCentringPutsTheWindowInItsMiddle) {
  auto window = test::open_test_window({400, 300});
  ASSERT_NE(window, nullptr);
  const std::optional<Vec2> usable = window->usable_screen_size();
  if (!usable) GTEST_SKIP() << "this display cannot tell its usable area";
  SDL_Rect bounds{};
  // Display 0 is the reference here, so the comparison holds for a window opened on the first
  // display.
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &bounds), 0);
  EXPECT_EQ(*usable, Vec2(bounds.w, bounds.h));
  const std::optional<ScreenArea> area = screen_area_of_window(*window);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->usable, *usable);
  EXPECT_EQ(area->decorations, window->size_with_decorations() - window->size());

  SDL_Window* sdl = SDL_GetWindowFromID(window->window_id());
  // Start from the corner, so the check below can't pass just because the window opened in the
  // middle.
  SDL_SetWindowPosition(sdl, 0, 0);
  centre_window_on_screen(*window);
  int x = -1, y = -1;
  SDL_GetWindowPosition(sdl, &x, &y);
  // The area's own origin counts: with usable bounds 1920x1050 starting at y 30, the window
  // belongs at x 760, y 30 + 375 = 405. One pixel of slack covers rounding of odd differences.
  EXPECT_NEAR(x, bounds.x + (bounds.w - 400) / 2, 1);
  EXPECT_NEAR(y, bounds.y + (bounds.h - 300) / 2, 1);
}

}  // namespace
}  // namespace vorlin
