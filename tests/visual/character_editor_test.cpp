// The character editor under the real renderer: the character is drawn inside the snapshot
// frame in its chosen colours, and a snapshot saves that figure as the avatar picture.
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
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "game/character/character_editor.hpp"
#include "game/character/player_character.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

const Color BACKGROUND = Color::hex("a9d3ee");

double distance(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Pixels of `picture` inside the rectangle that are far from the background.
int figure_pixels(const Image& picture, int left, int top, int width, int height) {
  int count = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      count += distance(picture.get_pixel(x, y), BACKGROUND) > 0.25;
  return count;
}

// Pixels close to `color` (lit or shaded) inside the rectangle.
int pixels_near(const Image& picture, const Color& color, int left, int top, int width,
                int height) {
  int count = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) {
      const Color c = picture.get_pixel(x, y);
      // The same hue at any brightness: compare the colour's direction.
      const double n1 = c.r + c.g + c.b, n2 = color.r + color.g + color.b;
      if (n1 < 0.15) continue;
      count += std::abs(c.r / n1 - color.r / n2) + std::abs(c.g / n1 - color.g / n2) +
                   std::abs(c.b / n1 - color.b / n2) <
               0.06;
    }
  return count;
}

class CharacterEditorLook : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorlin-editor-look-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    data_dir_.emplace("VORLIN_DATA_DIR", dir_.string());

    window_ = test::open_test_window(Vec2{1152, 648});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    tree_.add_singleton(std::make_unique<PlayerPrefs>());
    tree_.register_scene(std::string(scene_paths::CHARACTER_EDITOR),
                         [](SceneTree&) { return std::make_unique<CharacterEditor>(); });
  }

  void TearDown() override {
    if (window_) window_->detach();
    data_dir_.reset();
    fs::remove_all(dir_);
  }

  void save_for_eyes(const Image& picture, const char* name) {
    if (const char* out = std::getenv("VORLIN_VISUAL_OUT")) picture.save_png(fs::path(out) / name);
  }

  fs::path dir_;
  std::optional<test::ScopedEnv> data_dir_;
  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
};

TEST_F(CharacterEditorLook, TheCharacterIsDrawnInTheFrameAndBecomesTheAvatar) {
  tree_.change_scene(std::string(scene_paths::CHARACTER_EDITOR));
  tree_.advance_frames(3);
  auto* editor = dynamic_cast<CharacterEditor*>(tree_.current_scene());
  ASSERT_NE(editor, nullptr);

  Image view = window_->capture();
  save_for_eyes(view, "vorlin_character_editor.png");
  const auto frame = editor->pict_rect().global_rect();
  const int left = static_cast<int>(frame.position.x), top = static_cast<int>(frame.position.y);
  // The figure fills a good part of the frame, and little of the sky beside it.
  const int inside = figure_pixels(view, left + 60, top + 10, 230, 330);
  EXPECT_GT(inside, 230 * 330 / 5);
  EXPECT_LT(figure_pixels(view, left + 360, 20, 60, 200), 60 * 200 / 20);
  // The default look's colours: the skin of the head and the blue shirt of Body01.
  EXPECT_GT(pixels_near(view, Color::hex("f1c6a0"), left, top, 350, 200), 1500);
  EXPECT_GT(pixels_near(view, Color::hex("4f86c6"), left, top + 150, 350, 200), 1500);

  // Another body and a snapshot: the avatar shows the new shirt.
  ASSERT_TRUE(editor->character().opt_btn_body().choose(1));  // Body02, orange
  tree_.advance_frames(2);
  ASSERT_TRUE(editor->btn_snapshot().press());
  const auto saved = Image::load_file(PlayerPrefs::avatar_path());
  ASSERT_TRUE(saved);
  save_for_eyes(*saved, "vorlin_character_avatar.png");
  EXPECT_EQ(saved->width(), 340);
  EXPECT_GT(figure_pixels(*saved, 0, 0, 340, 340), 340 * 340 / 6);
  EXPECT_GT(pixels_near(*saved, Color::hex("e76f51"), 0, 140, 340, 200), 1500);
  EXPECT_LT(distance(saved->get_pixel(3, 3), BACKGROUND), 0.1);

  editor->character().set_anim_play("Victory");
  tree_.advance(0.7);
  save_for_eyes(window_->capture(), "vorlin_character_victory.png");
}

}  // namespace
}  // namespace vorlin
