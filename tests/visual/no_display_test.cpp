// Without a display the window does not open: SDL would otherwise fall back to its offscreen
// driver and the game would run where nobody can see it. Asked for by name, the offscreen driver
// still draws (the picture tests and benchmarks use it).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "engine/io/log.hpp"
#include "engine/render/game_window.hpp"

namespace vorlin {
namespace {

WindowOptions plain_window() {
  WindowOptions options;
  options.size = {640, 400};
  options.vsync = false;
  options.max_fps = 0;
  options.ui = false;
  return options;
}

// Each test runs in its own process, so the environment it leaves behind goes nowhere.
TEST(NoDisplay, TheWindowFailsWithSdlsReasonInsteadOfOpeningUnseen) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  LogCapture log;
  auto window = GameWindow::open(plain_window());
  if (window) {
    // A console with a usable DRM device shows a window without a display server.
    const char* driver = SDL_GetCurrentVideoDriver();
    ASSERT_TRUE(driver);
    for (std::string_view unseen : {"offscreen", "dummy", "evdev"}) EXPECT_NE(driver, unseen);
    return;
  }
  EXPECT_TRUE(log.contains("Cannot open a window: no display could be used: ", LogLevel::ERROR));
  EXPECT_TRUE(log.contains("not available", LogLevel::ERROR));
}

TEST(NoDisplay, TheOffscreenDriverAskedForByNameStillDraws) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto window = GameWindow::open(plain_window());
  ASSERT_TRUE(window);
  EXPECT_EQ(std::string_view(SDL_GetCurrentVideoDriver()), "offscreen");
}

}  // namespace
}  // namespace vorlin
