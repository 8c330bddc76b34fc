// The menu, the rules and the colour sample drawn at the window sizes players use, from the
// smallest the game allows to a 4K screen: every control stands inside the window, the menu's
// panel below the felt's tagline, the rules' text above their button, the sample's box beside
// its panel. Saves the pictures for the eye (VORLIN_VISUAL_OUT, or the temporary directory).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/color_picker.hpp"
#include "engine/ui/label.hpp"
#include "game/flow/main_menu.hpp"
#include "game/help/how_to_play_panel.hpp"
#include "game/sample/color_sample_screen.hpp"
#include "game/scene_paths.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

// Runs two layout tests once for each window size, ten cases in all. A case opens its own window
// at the size given as its parameter, attaches a fresh tree, builds one screen in it and lets
// frames pass before it reads any rectangle. Most checks compare rectangles of live controls in
// window coordinates; the rules' text is also checked by counting light pixels in the captured
// picture. frame() therefore comes after the step that changes the screen and before the checks on
// it.
constexpr Vec2 SIZES[] = {{640, 400}, {960, 540}, {1152, 648}, {800, 1280}, {3840, 2160}};

fs::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? fs::path(dir) : fs::temp_directory_path();
}

// Fractions are cut off, so {640, 400} gives "640x400". The same text goes into the file names and
// the test names, which keeps a saved picture easy to match to its case.
std::string size_text(Vec2 size) {
  return std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
}

// Half a pixel of slack on each side absorbs rounding in the layout: against an outer left edge at
// 0, an inner edge at -0.4 passes and one at -0.6 fails. Touching edges count as inside.
bool inside(const ui::Rect2& inner, const ui::Rect2& outer) {
  return inner.position.x >= outer.position.x - 0.5 && inner.position.y >= outer.position.y - 0.5 &&
         inner.end().x <= outer.end().x + 0.5 && inner.end().y <= outer.end().y + 0.5;
}

// Light text pixels in `rect`.
int light_in(const Image& img, const ui::Rect2& rect) {
  int n = 0;
  // Edges are cut to whole pixels and the end is left out: a rectangle from 10.6 to 20.9 scans 10
  // to 19. Pixels off the picture are skipped, and an empty rectangle gives 0.
  for (int y = static_cast<int>(rect.position.y); y < static_cast<int>(rect.end().y); ++y)
    for (int x = static_cast<int>(rect.position.x); x < static_cast<int>(rect.end().x); ++x)
      if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) {
        const Color c = img.get_pixel(x, y);
        // The condition adds 1 or 0. All three channels must be high, so a pure yellow (1, 1, 0)
        // is not counted.
        n += c.r > 0.8 && c.g > 0.8 && c.b > 0.8;
      }
  return n;
}

class ScreenSizesLook : public ::testing::TestWithParam<Vec2> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorlin-sizes-" + std::to_string(::getpid()));
    // The process id can come round again, so leftovers under the same name go first and each case
    // starts with no saved data.
    fs::remove_all(dir_);
    data_dir_.emplace("VORLIN_DATA_DIR", dir_.string());
    window_ = test::open_test_window(GetParam());
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    tree_.advance_frames(1);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and then there is no window to
    // detach.
    if (window_) window_->detach();
    data_dir_.reset();
    fs::remove_all(dir_);
  }
  // Three frames pass before the capture, so a change just made has been laid out and drawn. The
  // name carries the size, as in vorlin_size_menu_640x400.png, so that the sizes do not overwrite
  // each other.
  Image frame(const char* what) {
    tree_.advance_frames(3);
    Image img = window_->capture(true);
    img.save_png(output_dir() /
                 ("vorlin_size_" + std::string(what) + "_" + size_text(GetParam()) + ".png"));
    return img;
  }
  ui::Rect2 window_rect() const { return {{0, 0}, tree_.viewport_size()}; }

  fs::path dir_;
  std::optional<test::ScopedEnv> data_dir_;
  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
};

TEST_P(ScreenSizesLook, TheSamplesPanelFitsWithBackShownAndTheBoxBesideIt) {
  tree_.register_scene(std::string(scene_paths::SAMPLE),
                       [](SceneTree&) { return std::make_unique<ColorSampleScreen>(); });
  tree_.change_scene(std::string(scene_paths::SAMPLE));
  tree_.advance_frames(2);
  auto* screen = dynamic_cast<ColorSampleScreen*>(tree_.current_scene());
  ASSERT_NE(screen, nullptr);
  frame("sample");
  const ui::Rect2 panel = static_cast<ui::Control*>(screen->find_child("Panel"))->global_rect();
  EXPECT_TRUE(inside(panel, window_rect()));
  const ui::Control* controls[] = {&screen->btn_take_image(), &screen->btn_change_color(),
                                   &screen->btn_back(), &screen->color_picker()};
  for (const ui::Control* c : controls) {
    EXPECT_TRUE(inside(c->global_rect(), panel)) << c->name();
    // A control squeezed to no height would still count as inside the panel, hence a least height
    // as well.
    EXPECT_GE(c->global_rect().size.y, 12.0) << c->name();
  }
  // Only the box's origin is projected to the window, so the checks below are about that point and
  // not the box's whole outline.
  const Vec2 box = screen->camera().unproject_position(screen->box().global_position());
  EXPECT_TRUE(window_rect().contains(box));
  EXPECT_FALSE(panel.contains(box)) << box.x << "," << box.y;
}

TEST_P(ScreenSizesLook, TheMenusPanelStandsBelowTheTaglineAndTheRulesAboveTheirButton) {
  auto& menu = tree_.root().add<MainMenu>(std::string("0123456789abcdef0123456789abcdef"));
  frame("menu");
  const auto* panel = static_cast<ui::Control*>(menu.find_child("MenuPanel"));
  EXPECT_TRUE(inside(panel->global_rect(), window_rect()));
  EXPECT_LE(panel->global_rect().end().y,
            static_cast<ui::Control*>(menu.find_child("LblDeviceId"))->global_rect().position.y);
  // The tagline's lower edge, where the camera shows it.
  const auto* tagline = static_cast<Node3D*>(menu.find_child("Tagline"));
  ASSERT_NE(tagline, nullptr);
  const auto* camera = static_cast<Camera3D*>(menu.find_child("MenuCamera"));
  const Vec2 tagline_bottom =
      camera->unproject_position(tagline->global_position() + Vec3{0.0, 0.0, 0.2});
  // Window y grows downwards, so the smaller value is the higher one on screen.
  EXPECT_LT(tagline_bottom.y, panel->global_rect().position.y);

  ASSERT_TRUE(menu.btn_help().press());
  const Image img = frame("help");
  HowToPlayPanel& help = *menu.help_panel();
  // From the menu, Back stands left of "Let's play"; the two are the button row.
  const ui::Rect2 play = help.btn_close().global_rect();
  const ui::Rect2 button = help.btn_back().global_rect();
  EXPECT_TRUE(inside(play, help.global_rect()));
  EXPECT_TRUE(inside(button, help.global_rect()));
  EXPECT_LE(button.end().x, play.position.x);
  // The question where cards are laid stands between the rules and the button, inside the panel;
  // no text runs below it nor beside the button.
  const ui::Rect2 rules = help.rules().global_rect();
  const ui::Rect2 choice = static_cast<ui::Control*>(help.find_child("LandingChoice"))->global_rect();
  EXPECT_TRUE(inside(choice, help.global_rect()));
  EXPECT_LE(rules.end().y, choice.position.y);
  EXPECT_LE(choice.end().y, button.position.y);
  EXPECT_TRUE(inside(help.chk_lay_on_release().global_rect(), help.global_rect()));
  // The strip runs from the rules' left edge to Back's left edge and from the choice's bottom to
  // the panel's. With rules at x 40, Back at x 300, the choice ending at 500 and the panel at 560,
  // it is 260 by 60.
  const ui::Rect2 below_choice{
      {rules.position.x, choice.end().y},
      {button.position.x - rules.position.x, help.global_rect().end().y - choice.end().y}};
  EXPECT_EQ(light_in(img, below_choice), 0);
  // These two counts also show that light text is found at all in this picture, so the zero above
  // does not come from a blank capture.
  EXPECT_GT(light_in(img, rules), 500);
  EXPECT_GT(light_in(img, choice), 50);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizesLook, ::testing::ValuesIn(SIZES),
                         [](const ::testing::TestParamInfo<Vec2>& info) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores; the first size becomes W640x400.
                           return "W" + size_text(info.param);
                         });

}  // namespace
}  // namespace vorlin
