// The colour sample screen under the real renderer: the first visit captures the turning box,
// saves it as the avatar picture with its background painted, and shows it recoloured; a new
// colour repaints the shown picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_picker.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/sample/color_sample_screen.hpp"
#include "game/scene_paths.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

double distance(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class SampleScreenLook : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorlin-sample-look-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    data_dir_.emplace("VORLIN_DATA_DIR", dir_.string());

    window_ = test::open_test_window(Vec2{1152, 648});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    tree_.register_scene(std::string(scene_paths::SAMPLE),
                         [](SceneTree&) { return std::make_unique<ColorSampleScreen>(); });
  }

  void TearDown() override {
    if (window_) window_->detach();
    data_dir_.reset();
    fs::remove_all(dir_);
  }

  // A pixel of the window inside the shown picture, at a fraction of its side.
  static Color in_picture(const Image& view, const ui::TextureRect& rect, double fx, double fy) {
    const auto r = rect.global_rect();
    const double side = std::min(r.size.x, r.size.y);
    const double left = r.position.x + (r.size.x - side) / 2.0;
    const double top = r.position.y + (r.size.y - side) / 2.0;
    return view.get_pixel(static_cast<int>(left + fx * side), static_cast<int>(top + fy * side));
  }

  void save_for_eyes(const Image& view, const char* name) {
    if (const char* out = std::getenv("VORLIN_VISUAL_OUT")) view.save_png(fs::path(out) / name);
  }

  fs::path dir_;
  std::optional<test::ScopedEnv> data_dir_;
  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
};

TEST_F(SampleScreenLook, FirstVisitSavesTheCapturedBoxAndShowsItRecoloured) {
  const Color green{0, 1, 0, 1};
  const Color background = Color::hex("2b3a4a");
  ASSERT_FALSE(fs::exists(PlayerPrefs::avatar_path()));
  tree_.change_scene(std::string(scene_paths::SAMPLE));
  tree_.advance_frames(3);
  auto* screen = dynamic_cast<ColorSampleScreen*>(tree_.current_scene());
  ASSERT_NE(screen, nullptr);

  // The saved avatar: the view's background around the box is green, the lit box is not.
  const auto saved = Image::load_file(PlayerPrefs::avatar_path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 256);
  EXPECT_EQ(saved->height(), 256);
  EXPECT_EQ(saved->get_pixel(0, 0), green);
  EXPECT_EQ(saved->get_pixel(250, 10), green);
  int box_pixels = 0;
  for (int y = 100; y < 156; ++y)
    for (int x = 100; x < 156; ++x) {
      const Color c = saved->get_pixel(x, y);
      box_pixels += distance(c, green) > 0.3 && distance(c, background) > 0.1;
    }
  EXPECT_GT(box_pixels, 56 * 56 * 9 / 10);

  // On screen, the picture shows the painted background and the box in its middle.
  Image view = window_->capture();
  save_for_eyes(view, "vorlin_sample_screen.png");
  const auto& rect = screen->rect_take_image();
  EXPECT_LT(distance(in_picture(view, rect, 0.05, 0.05), green), 0.05);
  EXPECT_GT(distance(in_picture(view, rect, 0.5, 0.5), green), 0.3);

  // Another colour, then the change-colour button: the shown picture's background follows.
  const Color blue = Color::hex("2050e0");
  ASSERT_TRUE(screen->color_picker().pick(blue));
  ASSERT_TRUE(screen->btn_change_color().press());
  tree_.advance_frames(2);
  view = window_->capture();
  save_for_eyes(view, "vorlin_sample_screen_blue.png");
  EXPECT_LT(distance(in_picture(view, rect, 0.05, 0.05), blue), 0.05);
  EXPECT_GT(distance(in_picture(view, rect, 0.5, 0.5), blue), 0.3);
}

}  // namespace
}  // namespace vorlin
