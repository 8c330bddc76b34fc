// The shell's singletons on a real window. The screen wipe drawn by the real renderer: half
// way through a cover and an uncover, the front has crossed the middle of the screen from the
// top-left corner; at its ends the screen is wholly covered or wholly clear. The window
// watcher: the window opens at the default size and reports a resize to portrait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/world_environment.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/window_watcher.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

const Color BACKGROUND{1.0, 0.0, 0.0, 1.0};

std::filesystem::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

bool shows_scene(const Image& img, int x, int y) {
  const Color c = img.get_pixel(x, y);
  return c.r > 0.9 && c.g < 0.1 && c.b < 0.1;
}

// The wipe's own colours: dark, bluish, nothing of the red scene.
bool shows_wipe(const Image& img, int x, int y) {
  const Color c = img.get_pixel(x, y);
  return c.r < 0.35 && c.b > c.r && c.b > 0.03;
}

class WipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(Vec2{640, 480}, false);
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    changer_ = &tree_.add_singleton(std::make_unique<Changer>());
    // No camera: the frame is the background, so every pixel tells scene from wipe.
    tree_.root().add<WorldEnvironment>().background_color = BACKGROUND;
  }

  void TearDown() override {
    if (window_) window_->detach();
  }

  Image frame() {
    tree_.advance_frames(1);
    return window_->capture();
  }

  // Counts sampled pixels on a grid that show the scene, out of all sampled.
  static std::pair<int, int> scene_share(const Image& img) {
    int scene = 0, all = 0;
    for (int y = 4; y < img.height(); y += 24)
      for (int x = 4; x < img.width(); x += 24, ++all) scene += shows_scene(img, x, y) ? 1 : 0;
    return {scene, all};
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  Changer* changer_ = nullptr;
};

TEST_F(WipeTest, HalfWayOutCoversTopLeftAndLeavesBottomRight) {
  Image img = frame();
  EXPECT_EQ(scene_share(img).first, scene_share(img).second);  // uncovered at start

  Task out = changer_->Out(2.0, "");
  tree_.advance(1.0);
  img = window_->capture();
  img.save_png(output_dir() / "vorlin_wipe_out_half.png");
  EXPECT_TRUE(shows_wipe(img, 20, 20));
  EXPECT_TRUE(shows_wipe(img, 120, 60));
  EXPECT_TRUE(shows_scene(img, 620, 460));
  EXPECT_TRUE(shows_scene(img, 540, 420));
  const auto [scene, all] = scene_share(img);
  EXPECT_GT(scene, all / 5);
  EXPECT_LT(scene, all * 4 / 5);

  tree_.advance(1.1);
  img = window_->capture();
  img.save_png(output_dir() / "vorlin_wipe_covered.png");
  EXPECT_EQ(scene_share(img).first, 0);
  EXPECT_TRUE(shows_wipe(img, 620, 460));
}

TEST_F(WipeTest, HalfWayInClearsTopLeftFirst) {
  Task in = changer_->In(2.0);
  tree_.advance(1.0);
  Image img = window_->capture();
  img.save_png(output_dir() / "vorlin_wipe_in_half.png");
  EXPECT_TRUE(shows_scene(img, 20, 20));
  EXPECT_TRUE(shows_wipe(img, 620, 460));
  tree_.advance(1.1);
  img = window_->capture();
  EXPECT_EQ(scene_share(img).first, scene_share(img).second);
}

TEST_F(WipeTest, InvisibleWipeAndReset) {
  Task pause = changer_->Out(0.1, "", 0.0);
  tree_.advance(0.5);
  Image img = frame();
  EXPECT_EQ(scene_share(img).first, scene_share(img).second);
  EXPECT_TRUE(tree_.is_paused());

  Task out = changer_->Out(0.1, "");
  tree_.advance(0.5);
  EXPECT_EQ(scene_share(frame()).first, 0);
  changer_->set_shader_position(Changer::UNCOVERED);
  img = frame();
  EXPECT_EQ(scene_share(img).first, scene_share(img).second);
}

TEST_F(WipeTest, WatcherOpensDefaultSizeAndReportsPortraitResize) {
  std::vector<bool> reports;
  auto watcher = std::make_unique<WindowWatcher>();
  watcher->size_change.connect([&](bool landscape) { reports.push_back(landscape); });
  // No preferences store in this tree: the defaults.
  tree_.add_singleton(std::move(watcher));
  EXPECT_EQ(window_->size(), Vec2(1152, 648));
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports.back());

  reports.clear();
  window_->set_size({600, 800});
  tree_.advance_frames(2);
  ASSERT_FALSE(reports.empty());
  EXPECT_FALSE(reports.back());
  EXPECT_EQ(tree_.viewport_size(), Vec2(600, 800));
  // The wipe follows the window's new shape.
  Task out = changer_->Out(0.1, "");
  tree_.advance(0.3);
  const Image img = window_->capture();
  EXPECT_EQ(img.width(), 600);
  EXPECT_EQ(img.height(), 800);
  EXPECT_EQ(scene_share(img).first, 0);
}

}  // namespace
}  // namespace vorlin
