// The screens that keep the player's settings and work, drawn by the real renderer: the main
// menu's new row, the settings panel over the menu and over the paused table, the "How to play"
// screen with its picture of a seat, the question before quitting, an on-screen message, and
// the character editor's frame dragged with real clicks. Saves the pictures for the eye
// (VORLIN_VISUAL_OUT, or the temporary directory).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/scene_tree.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/character/character_editor.hpp"
#include "game/character/player_character.hpp"
#include "game/flow/main_menu.hpp"
#include "game/help/how_to_play_panel.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/play/play_scenes.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/settings/settings_panel.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/notices.hpp"
#include "game/shell/window_watcher.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

// Works the screens mostly through their own buttons and judges the drawing by counting pixels of
// a wanted colour inside a control's rectangle. The fixture gives each test a fresh tree with six
// singletons and a data directory of its own, set before any of them is made. picture() stands
// between an action and its check: it advances frames, captures, saves and returns the image. An
// image does not follow later changes, so each new state needs a new one. The editor test instead
// sends mouse events through SDL's queue.
fs::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? fs::path(dir) : fs::temp_directory_path();
}

// Pixels in `rect` for which `test` holds.
template <class Test>
int count_in(const Image& img, const ui::Rect2& rect, Test test) {
  int n = 0;
  // The bounds are tested before the pixel is read, so the predicate sees only pixels that exist,
  // and a rectangle wholly off the picture counts 0.
  for (int y = static_cast<int>(rect.position.y); y < static_cast<int>(rect.end().y); ++y)
    for (int x = static_cast<int>(rect.position.x); x < static_cast<int>(rect.end().x); ++x)
      if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && test(img.get_pixel(x, y))) ++n;
  return n;
}

bool light(const Color& c) {
  return c.r > 0.85 && c.g > 0.85 && c.b > 0.85;
}
// The panels' dark blue.
bool panel_blue(const Color& c) {
  // Blue must lead red by more than 0.03, which leaves out neutral greys: (0.1, 0.12, 0.2) counts,
  // (0.1, 0.1, 0.1) does not. The upper limits leave out brighter blues.
  return c.b > c.r + 0.03 && c.r < 0.2 && c.g < 0.22 && c.b < 0.3;
}

class SettingsScreensLook : public ::testing::Test {
 protected:
  // The variable is set here, ahead of SetUp, so the singletons made there already find the test's
  // own directory.
  SettingsScreensLook()
      : dir_(fs::temp_directory_path() / ("vorlin-settings-look-" + std::to_string(::getpid()))),
        data_env_("VORLIN_DATA_DIR", dir_.string()) {
    fs::remove_all(dir_);
  }
  void SetUp() override {
    window_ = test::open_test_window(Vec2{1152, 648});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    tree_.add_singleton(std::make_unique<PlayerPrefs>());
    tree_.add_singleton(std::make_unique<Changer>());
    tree_.add_singleton(std::make_unique<WindowWatcher>());
    tree_.add_singleton(std::make_unique<MoveManager>());
    tree_.add_singleton(std::make_unique<OnlineMatch>());
    tree_.add_singleton(std::make_unique<Notices>());
  }
  void TearDown() override {
    // The window is null if SetUp stopped at its assertion; the directory is removed in either
    // case.
    if (window_) window_->detach();
    fs::remove_all(dir_);
  }

  // Callers ask for more than three frames where a screen needs longer before it is captured, as
  // the pause menu does with 8.
  Image picture(const char* name, int frames = 3) {
    tree_.advance_frames(frames);
    Image img = window_->capture();
    img.save_png(output_dir() / name);
    return img;
  }

  // SDL gives a null name when no video driver is running, which counts as no pointer, just as the
  // offscreen driver does.
  bool pointer_reaches_ui() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) != "offscreen";
  }
  // Returns void because a fatal assertion needs that. A failure here leaves only this helper; the
  // calling test goes on.
  void push_mouse(Uint32 type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so only the member that belongs to the type is filled in.
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window_->window_id();
      e.motion.x = static_cast<int>(at.x);
      e.motion.y = static_cast<int>(at.y);
    } else {
      e.button.windowID = window_->window_id();
      e.button.button = SDL_BUTTON_LEFT;
      // The state has to agree with the event type, since a reader may look at either.
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = static_cast<int>(at.x);
      e.button.y = static_cast<int>(at.y);
    }
    // SDL returns 1 when the event is queued, 0 when a filter drops it and a negative number on
    // error, so only 1 will do.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // A pushed event does not change the mouse position SDL keeps, so the pointer is warped too and
  // both sources agree. The two frames let the tree take the move in before the next step.
  void move_to(Vec2 at) {
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(window_->window_id()), static_cast<int>(at.x),
                          static_cast<int>(at.y));
    push_mouse(SDL_MOUSEMOTION, at);
    tree_.advance_frames(2);
  }

  fs::path dir_;
  // Stands after dir_, whose path it needs when it is built, and before tree_, so the tree and its
  // singletons are destroyed while the variable is still set.
  test::ScopedEnv data_env_;
  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
};

TEST_F(SettingsScreensLook, MainMenuSettingsHelpAndTheQuestionToQuit) {
  auto owned = std::make_unique<MainMenu>(std::string("0123456789abcdef0123456789abcdef"));
  // The reference is taken before ownership moves to the tree, and holds as long as the menu stays
  // in it.
  MainMenu& menu = *owned;
  tree_.change_scene_to(std::move(owned));
  tree_.advance(2.2);
  Image img = picture("vorlin_settings_main_menu.png");
  for (ui::Button* b : {&menu.btn_settings(), &menu.btn_help(), &menu.btn_quit()})
    EXPECT_GT(count_in(img, b->global_rect(), light), 40) << b->text();

  ASSERT_TRUE(menu.btn_settings().press());
  img = picture("vorlin_settings_panel.png");
  const ui::Rect2 panel = menu.settings_panel().global_rect();
  // The limit is a share of the panel's area, so it follows the layout: a 400 by 500 panel needs
  // more than 60000 blue pixels.
  EXPECT_GT(count_in(img, panel, panel_blue), panel.size.x * panel.size.y * 0.3);
  EXPECT_GT(count_in(img, panel, light), 800) << "labels and choices are written";
  ASSERT_TRUE(menu.settings_panel().btn_back().press());

  ASSERT_TRUE(menu.btn_help().press());
  img = picture("vorlin_settings_how_to_play.png");
  ASSERT_NE(menu.help_panel(), nullptr);
  // The picture of the seat: six cards and the portrait, drawn, with their names under them.
  const auto* seat = dynamic_cast<ui::Control*>(menu.help_panel()->find_child("SeatPicture"));
  ASSERT_NE(seat, nullptr);
  const ui::Rect2 cards = seat->global_rect();
  // Cards come in many colours, so everything that is not the panel's blue is counted. An area
  // left empty would show the panel and count close to nothing.
  EXPECT_GT(count_in(img, cards, [](const Color& c) { return !panel_blue(c); }),
            cards.size.x * cards.size.y * 0.4);
  EXPECT_GT(count_in(img, menu.help_panel()->rules().global_rect(), light), 3000);
  ASSERT_TRUE(menu.help_panel()->btn_close().press());

  // The question is opened directly and answered with No, so the menu stays up for the checks that
  // follow.
  menu.quit_dialog().ask();
  img = picture("vorlin_settings_quit_dialog.png");
  EXPECT_GT(count_in(img, menu.quit_dialog().btn_yes().global_rect(), light), 30);
  ASSERT_TRUE(menu.quit_dialog().btn_no().press());

  // A tall window: the rules and the seat's picture stay inside their panel.
  window_->set_size({648, 1152});
  // The new size reaches the layout through frames, so two pass before help is opened again.
  tree_.advance_frames(2);
  ASSERT_TRUE(menu.btn_help().press());
  img = picture("vorlin_settings_how_to_play_tall.png");
  const ui::Rect2 tall = menu.help_panel()->global_rect();
  // The seat was found before help was closed and reopened, so this relies on the same panel
  // object being shown again.
  const ui::Rect2 seat_tall = seat->global_rect();
  EXPECT_GE(seat_tall.position.x, tall.position.x);
  EXPECT_LE(seat_tall.end().x, tall.end().x);
  EXPECT_LE(menu.help_panel()->rules().global_rect().end().y,
            menu.help_panel()->btn_close().global_rect().position.y);
}

// One table: "How to play" over it at the first visit, then the pause menu and the settings.
TEST_F(SettingsScreensLook, HelpAtTheFirstTableThenSettingsOverThePausedTable) {
  // Must come before the scene change, which finds the table by its registered path.
  register_play_scenes(tree_);
  tree_.change_scene(std::string(scene_paths::TABLE));
  tree_.advance(3.0);
  auto* table = dynamic_cast<PlayGame*>(tree_.current_scene());
  ASSERT_NE(table, nullptr);
  Image img = picture("vorlin_settings_first_table_help.png");
  auto* help = dynamic_cast<HowToPlayPanel*>(table->find_child("HowToPlayPanel"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->visible());
  EXPECT_TRUE(tree_.is_paused());
  EXPECT_GT(count_in(img, help->rules().global_rect(), light), 3000);
  // Help holds the tree paused, so it is closed and a second passes before the pause menu is
  // opened.
  ASSERT_TRUE(help->btn_close().press());
  tree_.advance(1.0);

  table->_on_btn_pause_pressed();
  img = picture("vorlin_settings_pause_menu.png", 8);
  auto* settings = dynamic_cast<ui::Button*>(table->pause_menu().find_child("BtnSettings"));
  ASSERT_NE(settings, nullptr);
  EXPECT_GT(count_in(img, settings->global_rect(), light), 30);
  // Every button of the grown menu stays inside it.
  const ui::Rect2 menu = table->pause_menu().global_rect();
  EXPECT_LE(settings->global_rect().end().y, menu.end().y);

  ASSERT_TRUE(settings->press());
  // Posted while the settings are open, so one picture serves to check both the panel and the
  // message over the table.
  tree_.find_singleton<Notices>()->post(
      "Your picture could not be saved (a test of the message line).");
  img = picture("vorlin_settings_over_table.png", 4);
  auto* panel = dynamic_cast<SettingsPanel*>(table->find_child("SettingsPanel"));
  ASSERT_NE(panel, nullptr);
  const ui::Rect2 r = panel->global_rect();
  EXPECT_GT(count_in(img, r, panel_blue), r.size.x * r.size.y * 0.3);
  auto* line = dynamic_cast<ui::Control*>(table->find_child("Notice1"));
  ASSERT_NE(line, nullptr);
  // Red must lead both other channels by more than 0.2: (0.6, 0.2, 0.2) counts and white does not.
  // The count thus measures the band, not its lettering.
  const auto red = [](const Color& c) { return c.r > c.g + 0.2 && c.r > c.b + 0.2; };
  EXPECT_GT(count_in(img, line->global_rect(), red), 2000) << "the message shows on its band";
}

TEST_F(SettingsScreensLook, TheEditorsFrameFollowsRealClicksAndUndoShows) {
  if (!pointer_reaches_ui()) GTEST_SKIP() << "needs a display: run under xvfb-run";
  auto owned = std::make_unique<CharacterEditor>();
  CharacterEditor& editor = *owned;
  tree_.change_scene_to(std::move(owned));
  tree_.advance(2.2);
  // The position is copied before the drag to compare with afterwards. The grab point comes from
  // the global rectangle, since mouse events use window coordinates.
  const Vec2 start = editor.pict_rect().position();
  const Vec2 grab = editor.pict_rect().global_rect().center();
  move_to(grab);
  push_mouse(SDL_MOUSEBUTTONDOWN, grab);
  tree_.advance_frames(2);
  // The drag goes 60 pixels left and 30 down with the button held. The release is sent at the same
  // point, so it adds no movement of its own.
  move_to(grab + Vec2{-60, 30});
  push_mouse(SDL_MOUSEBUTTONUP, grab + Vec2{-60, 30});
  tree_.advance_frames(2);
  EXPECT_NE(editor.pict_rect().position(), start) << "the frame moved with the pointer";
  // The frame may be held back at its limit, so the test asks only that it moved and did not pass
  // the least x.
  EXPECT_GE(editor.pict_rect().position().x, CharacterEditor::FRAME_MIN_X);

  auto* next = dynamic_cast<ui::Button*>(editor.character().controls().find_child("BtnNextHead"));
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(next->press());
  const Image img = picture("vorlin_settings_editor.png");
  // The drag and the head change both come before this, so it does not tell which of them made
  // Undo available.
  EXPECT_FALSE(editor.btn_undo().disabled());
  EXPECT_GT(count_in(img, editor.btn_undo().global_rect(), light), 30);
}

}  // namespace
}  // namespace vorlin
