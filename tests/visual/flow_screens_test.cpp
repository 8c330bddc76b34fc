// The start-up screens drawn by the real renderer: the main menu's title and buttons, and the
// entry screen's cards raining onto the green table under readable clocks. Saves the pictures
// for the eye (VORLIN_VISUAL_OUT, or the temporary directory).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/flow/entry_screen.hpp"
#include "game/flow/logo_splash.hpp"
#include "game/flow/main_menu.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/table/card_body.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

std::filesystem::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

Color pixel(const Image& img, Vec2 at) {
  return img.get_pixel(static_cast<int>(at.x), static_cast<int>(at.y));
}

bool gold(const Color& c) {
  return c.r > 0.7 && c.g > 0.5 && c.b < 0.45;
}

// Pixels in `rect` for which `test` holds.
template <class Test>
int count_in(const Image& img, const ui::Rect2& rect, Test test) {
  int n = 0;
  for (int y = static_cast<int>(rect.position.y); y < static_cast<int>(rect.end().y); ++y)
    for (int x = static_cast<int>(rect.position.x); x < static_cast<int>(rect.end().x); ++x)
      if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && test(img.get_pixel(x, y))) ++n;
  return n;
}

class FlowScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(Vec2{1152, 648});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
  }
  void TearDown() override {
    if (window_) window_->detach();
  }

  // ImGui's SDL backend reads the pointer only from a window that has the mouse focus, which
  // SDL's offscreen driver never hands out; real clicks need a display (Xvfb).
  bool pointer_reaches_ui() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) != "offscreen";
  }

  void push_mouse(Uint32 type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window_->window_id();
      e.motion.x = static_cast<int>(at.x);
      e.motion.y = static_cast<int>(at.y);
    } else {
      e.button.windowID = window_->window_id();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = static_cast<int>(at.x);
      e.button.y = static_cast<int>(at.y);
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  // A player's click: move there, press, release, a few frames apart.
  void real_click(Vec2 at) {
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(window_->window_id()), static_cast<int>(at.x),
                          static_cast<int>(at.y));
    push_mouse(SDL_MOUSEMOTION, at);
    tree_.advance_frames(2);
    push_mouse(SDL_MOUSEBUTTONDOWN, at);
    tree_.advance_frames(2);
    push_mouse(SDL_MOUSEBUTTONUP, at);
    tree_.advance_frames(3);
  }

  Image frame(int frames = 3) {
    tree_.advance_frames(frames);
    return window_->capture();
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
};

TEST_F(FlowScreensTest, MainMenuShowsItsTitleAndButtonsOnTheFelt) {
  // The table is in this build; the other screens are not.
  tree_.register_scene(std::string(scene_paths::TABLE),
                       [](SceneTree&) { return std::make_unique<Node>("main"); });
  auto& menu = tree_.root().add<MainMenu>(std::string("0123456789abcdef0123456789abcdef"));
  const Image img = frame();
  img.save_png(output_dir() / "vorlin_flow_main_menu.png");

  const Color felt = img.get_pixel(30, 30);
  EXPECT_GT(felt.g, felt.r + 0.05) << felt.to_hex();
  EXPECT_GT(felt.g, felt.b) << felt.to_hex();

  // The title above the panel is gold, and centred: as much of it left as right of the middle.
  const ui::Rect2 panel = static_cast<ui::Control*>(menu.find_child("MenuPanel"))->global_rect();
  const ui::Rect2 above{{0, 0}, {1152, panel.position.y}};
  const int gold_above = count_in(img, above, gold);
  EXPECT_GT(gold_above, 1500) << "the title is drawn in gold";
  const int left = count_in(img, {{0, 0}, {576, panel.position.y}}, gold);
  EXPECT_NEAR(left, gold_above - left, gold_above * 0.15);
  EXPECT_LT(count_in(img, panel, gold), 20) << "the panel does not hide the title";

  // The offered button is the game's blue; the ones not in this build are dimmed.
  const auto blue = [](const Color& c) { return c.b > c.r + 0.3 && c.b > 0.6; };
  const ui::Rect2 ai = menu.btn_ai().global_rect();
  EXPECT_GT(count_in(img, ai, blue), ai.size.x * ai.size.y * 0.5);
  const ui::Rect2 online = menu.btn_online().global_rect();
  EXPECT_LT(count_in(img, online, blue), online.size.x * online.size.y * 0.2);
  // Button text: light pixels inside the offered button.
  const auto light = [](const Color& c) { return c.r > 0.85 && c.g > 0.85 && c.b > 0.85; };
  EXPECT_GT(count_in(img, ai, light), 50);
}

TEST_F(FlowScreensTest, EntryScreenRainsCardsOntoTheGreenTableUnderReadableClocks) {
  tree_.rng().seed_from_text("entry");
  auto& screen = tree_.root().add<EntryScreen>();
  screen.change_camera(true);
  tree_.advance(4.0);
  const Image img = frame();
  img.save_png(output_dir() / "vorlin_flow_entry_screen.png");

  const Camera3D* camera = tree_.current_camera();
  ASSERT_NE(camera, nullptr);
  // The baize fills the middle of the table.
  const Color baize = pixel(img, camera->unproject_position({-7.5, -20.2, 5.0}));
  EXPECT_GT(baize.g, 1.5 * baize.r) << baize.to_hex();
  EXPECT_GT(baize.g, 1.5 * baize.b) << baize.to_hex();

  // Cards are seen: white-ish card faces and edges over the dark room and the baize.
  int cards_in_view = 0;
  for (const CardBody* card : screen.cards()) {
    const Vec3 at = card->global_position();
    if (camera->is_position_behind(at)) continue;
    const Vec2 p = camera->unproject_position(at);
    if (p.x >= 0 && p.y >= 0 && p.x < 1152 && p.y < 648) ++cards_in_view;
  }
  EXPECT_GT(cards_in_view, 30);
  const auto cardish = [](const Color& c) { return c.r > 0.8 && c.g > 0.8 && c.b > 0.75; };
  EXPECT_GT(count_in(img, {{0, 0}, {1152, 648}}, cardish), 1500);

  // The clocks: light text on a dark badge.
  const auto* clock = screen.get_node_as<ui::Label>("ElapsedTimeLabel");
  ASSERT_NE(clock, nullptr);
  const ui::Rect2 r = clock->global_rect();
  const auto dark = [](const Color& c) { return c.r < 0.12 && c.g < 0.12 && c.b < 0.12; };
  const auto light_text = [](const Color& c) { return c.r > 0.8 && c.g > 0.8 && c.b > 0.8; };
  EXPECT_GT(count_in(img, r, light_text), 40);
  EXPECT_GT(count_in(img, r, dark), r.size.x * r.size.y * 0.4);
}

TEST_F(FlowScreensTest, RealClicksLeadFromTheEntryScreenThroughTheMenuToTheTable) {
  if (!pointer_reaches_ui()) GTEST_SKIP() << "needs a display: run under xvfb-run";
  tree_.add_singleton(std::make_unique<Changer>());
  tree_.register_scene(std::string(scene_paths::ENTRY_SCREEN),
                       [](SceneTree&) { return std::make_unique<EntryScreen>(); });
  tree_.register_scene(std::string(scene_paths::MAIN_MENU), [](SceneTree&) {
    return std::make_unique<MainMenu>(std::string("0123456789abcdef0123456789abcdef"));
  });
  tree_.register_scene(std::string(scene_paths::TABLE),
                       [](SceneTree&) { return std::make_unique<Node>("main"); });
  tree_.change_scene(std::string(scene_paths::ENTRY_SCREEN));
  tree_.advance_frames(3);

  real_click({900, 500});
  tree_.advance(3.2);
  ASSERT_EQ(tree_.current_scene_path(), scene_paths::MAIN_MENU);
  tree_.advance(2.1);
  auto* menu = dynamic_cast<MainMenu*>(tree_.current_scene());
  ASSERT_NE(menu, nullptr);
  // A click on a disabled button does nothing; one on the offered button opens the table.
  real_click(menu->btn_online().global_rect().center());
  tree_.advance(2.2);
  ASSERT_EQ(tree_.current_scene_path(), scene_paths::MAIN_MENU);
  real_click(menu->btn_ai().global_rect().center());
  tree_.advance(2.2);
  EXPECT_EQ(tree_.current_scene_path(), scene_paths::TABLE);
}

TEST_F(FlowScreensTest, SplashShowsTheFanAndTheTitle) {
  tree_.root().add<LogoSplash>();
  tree_.advance(1.9);
  const Image img = frame(2);
  img.save_png(output_dir() / "vorlin_flow_splash.png");
  EXPECT_GT(count_in(img, {{300, 300}, {552, 200}}, gold), 500);
  // The fan of backs above the title is colourful against the night-blue ground.
  const auto colourful = [](const Color& c) {
    const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi - lo > 0.3;
  };
  EXPECT_GT(count_in(img, {{300, 80}, {552, 220}}, colourful), 5000);
}

}  // namespace
}  // namespace vorlin
