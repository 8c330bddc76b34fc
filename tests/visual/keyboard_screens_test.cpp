// The real screens worked with the keyboard alone, at three window sizes: Return starts from the
// entry screen, Tab and the arrows move a visible focus through the main menu, and a name in
// three scripts typed into the sign-in form reads as typed. Saves the pictures for the eye
// (VORLIN_VISUAL_OUT, or the temporary directory).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/keyboard_focus.hpp"
#include "engine/ui/line_edit.hpp"
#include "game/flow/app_singletons.hpp"
#include "game/flow/scene_registry.hpp"
#include "game/lobby/matchmaking_screen.hpp"
#include "game/scene_paths.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

std::filesystem::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

constexpr const char* NAME =
    "Zo\xC3\xAB \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
    "\xE5\xA4\xAA\xE9\x83\x8E";

class KeyboardScreensTest : public ::testing::TestWithParam<Vec2> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorlin-keyboard-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    data_dir_ = dir;
    ::setenv("VORLIN_DATA_DIR", dir, 1);
    window_ = test::open_test_window(GetParam());
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    install_app_singletons(tree_);
    register_scenes(tree_);
    // The window watcher applies the saved size; the test's own comes after it.
    window_->set_size(GetParam());
    tree_.advance_frames(2);
  }
  void TearDown() override {
    if (window_) window_->detach();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }
  void key(SDL_Keycode code) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = window_->window_id();
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = code;
      e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
      SDL_PushEvent(&e);
      tree_.advance_frames(2);
    }
  }
  void type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_->window_id();
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
    tree_.advance_frames(3);
  }
  std::string shot(const std::string& what) {
    const Vec2 s = GetParam();
    return (output_dir() / ("vorlin_keyboard_" + what + "_" + std::to_string(int(s.x)) + "x" +
                            std::to_string(int(s.y)) + ".png"))
        .string();
  }

  std::filesystem::path data_dir_;
  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
};

TEST_P(KeyboardScreensTest, ReturnStartsTabMovesTheFocusAndNamesReadInEveryScript) {
  tree_.change_scene(std::string(scene_paths::ENTRY_SCREEN));
  tree_.advance(1.0);
  key(SDLK_RETURN);
  tree_.advance(6.0);  // the logo's hand-over and the wipe
  ASSERT_EQ(tree_.current_scene_path(), scene_paths::MAIN_MENU);

  ui::KeyboardFocus& focus = ui::KeyboardFocus::of(tree_);
  key(SDLK_TAB);
  key(SDLK_DOWN);
  ASSERT_TRUE(focus.ring_shown());
  EXPECT_TRUE(window_->capture().save_png(shot("main_menu")));

  tree_.change_scene(std::string(scene_paths::MATCHMAKING));
  tree_.advance(2.5);
  auto* screen = dynamic_cast<MatchmakingScreen*>(tree_.current_scene());
  ASSERT_NE(screen, nullptr);
  // Into the first field, type, and Tab on to the next control.
  focus.focus(screen->txt_email());
  tree_.advance_frames(3);
  type(NAME);
  EXPECT_EQ(screen->txt_email().text(), NAME);
  key(SDLK_TAB);
  EXPECT_NE(focus.focused(), &screen->txt_email());
  EXPECT_FALSE(screen->txt_email().has_focus());
  tree_.advance_frames(3);
  EXPECT_TRUE(window_->capture().save_png(shot("sign_in")));
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyboardScreensTest,
                         ::testing::Values(Vec2{1920, 1080}, Vec2{1280, 800}, Vec2{1080, 1920}));

}  // namespace
}  // namespace vorlin
