// A real window for a picture test: SDL's offscreen driver when there is no display (Mesa draws
// without an X server), the packaged resources of this build, and no frame cap or vsync so the
// test runs as fast as the renderer goes. `ui` false leaves out the Dear ImGui layer.
#pragma once

#include <cstdlib>
#include <memory>

#include "engine/render/game_window.hpp"

namespace vorlin::test {

inline std::unique_ptr<GameWindow> open_test_window(Vec2 size, bool ui = true) {
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  WindowOptions options;
  options.size = size;
  options.vsync = false;
  options.max_fps = 0;
  options.ui = ui;
  return GameWindow::open(options);
}

}  // namespace vorlin::test
