// The window keeps to the smallest size the table's layout holds, wide or tall: asked for less,
// at opening or later, it takes the smallest size of the shape it was asked for.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/render/game_window.hpp"
#include "game/play/hud_layout.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

TEST(WindowMinimum, NoSizeBelowTheLayoutsSmallestIsTaken) {
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions options;
  options.size = {300, 200};
  options.vsync = false;
  options.max_fps = 0;
  options.min_size = {hud_scale::SMALLEST_WINDOW_WIDTH, hud_scale::SMALLEST_WINDOW_HEIGHT};
  auto window = GameWindow::open(options);
  ASSERT_TRUE(window);
  SceneTree tree;
  window->attach(tree);
  const Vec2 smallest{hud_scale::SMALLEST_WINDOW_WIDTH, hud_scale::SMALLEST_WINDOW_HEIGHT};
  EXPECT_EQ(window->size(), smallest);
  struct Case {
    Vec2 asked, taken;
  } cases[] = {
      {{500, 900}, {500, 900}},    // tall: the layout holds it
      {{300, 900}, {400, 900}},    // too narrow even for a tall window
      {{400, 500}, {400, 640}},    // tall, but too short for one
      {{1280, 300}, {1280, 400}},  // a flat one made taller
      {{500, 450}, {640, 450}},    // wide, but narrower than the wide layout's row
      {{100, 100}, smallest},     {{800, 1280}, {800, 1280}},
  };
  for (const Case& c : cases) {
    window->set_size(c.asked);
    tree.step(1.0 / 60.0);
    EXPECT_EQ(window->size(), c.taken) << c.asked.x << "x" << c.asked.y;
    EXPECT_EQ(tree.viewport_size(), c.taken);
  }
  window->detach();
}

}  // namespace
}  // namespace vorlin
