// The colour sample screen, headless: the background replacement and the square cut from the
// view, the avatar picture made or kept at set-up, the colour change, the turning box and the way
// back to the main menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_picker.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/flow/launch_options.hpp"
#include "game/flow/scene_registry.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/sample/background_replacement.hpp"
#include "game/sample/color_sample_screen.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

const Color WHITE{1, 1, 1, 1};
const Color BLACK{0, 0, 0, 1};
// Transparent black differs from BLACK in alpha alone, so the tests below can tell an unpainted
// pixel from a black one.
const Color CLEAR{0, 0, 0, 0};
const Color GREY = Color::hex("808080");
const Color GREEN{0, 1, 0, 1};
const Color RED{1, 0, 0, 1};
// Taken from the screen itself, so the cases follow the value that the captures really use.
const Color HONEYDEW = ColorSampleScreen::CAPTURE_SENTINEL;
const Color VIEW_BACKGROUND = Color::hex("2b3a4a");
const Color BOX_COLOR = Color::hex("e07a2e");

// With a height of one pixel, the order of the list is also the order in which replace_background
// walks the picture.
Image row_of(std::vector<Color> colors) {
  Image picture(static_cast<int>(colors.size()), 1);
  for (int x = 0; x < picture.width(); ++x) picture.set_pixel(x, 0, colors[x]);
  return picture;
}

// Rows are compared as hex text so that a failed case prints readable colours.
std::vector<std::string> hex_row(const Image& picture) {
  std::vector<std::string> out;
  for (int x = 0; x < picture.width(); ++x) out.push_back(picture.get_pixel(x, 0).to_hex(true));
  return out;
}

struct ReplacementCase {
  const char* what;
  std::vector<Color> pixels;
  Color sentinel;
  std::vector<Color> expected;
};

// While no key is known, pixels equal to the sentinel are painted; the first different pixel
// becomes the key and is painted too. After that only the key's colour is painted. With CLEAR as
// sentinel, the row clear, clear, grey, white, grey, clear turns into paint, paint, paint, white,
// paint, clear: the last pixel stays because the key is grey by then.
TEST(SampleBackgroundReplacement, KeyIsTheFirstPixelThatDiffersFromTheSentinel) {
  const Color P = RED;  // the paint
  const std::vector<ReplacementCase> cases = {
      {"first pixel opaque white, figure kept; key found anywhere later",
       {WHITE, WHITE, BLACK, WHITE, BLACK, WHITE},
       CLEAR,
       {P, P, BLACK, P, BLACK, P}},
      {"leading transparent black painted, grey becomes the key",
       {CLEAR, CLEAR, GREY, WHITE, GREY, CLEAR},
       CLEAR,
       {P, P, P, WHITE, P, CLEAR}},
      {"a wholly transparent picture is painted whole", {CLEAR, CLEAR, CLEAR}, CLEAR, {P, P, P}},
      {"honeydew sentinel: leading honeydew painted, later honeydew kept",
       {HONEYDEW, WHITE, HONEYDEW, WHITE},
       HONEYDEW,
       {P, P, HONEYDEW, P}},
      {"honeydew sentinel: transparent black can be the key",
       {CLEAR, GREY, CLEAR, CLEAR},
       HONEYDEW,
       {P, GREY, P, P}},
      {"only exact matches: one step off the key stays",
       {Color::hex("808080"), Color::hex("818080"), Color::hex("808080")},
       HONEYDEW,
       {P, Color::hex("818080"), P}},
  };
  for (const auto& c : cases) {
    // The replacement works in place, so each case builds its own picture and leaves the table
    // untouched.
    Image picture = row_of(c.pixels);
    replace_background(picture, c.sentinel, P);
    EXPECT_EQ(hex_row(picture), hex_row(row_of(c.expected))) << c.what;
  }
}

// The order matters because pixels before the key are treated differently from those after it. A
// walk from the bottom row or from the right would meet black first, make it the key and leave
// pixel (0, 0) clear.
TEST(SampleBackgroundReplacement, RowsAreWalkedFromTheTopEachFromTheLeft) {
  Image picture(2, 2, CLEAR);
  picture.set_pixel(1, 0, BLACK);  // the key: the second pixel of the top row
  picture.set_pixel(0, 1, BLACK);
  replace_background(picture, CLEAR, RED);
  EXPECT_EQ(picture.get_pixel(0, 0), RED);
  EXPECT_EQ(picture.get_pixel(1, 0), RED);
  EXPECT_EQ(picture.get_pixel(0, 1), RED);
  EXPECT_EQ(picture.get_pixel(1, 1), CLEAR);  // after the key was found: not the key colour
}

TEST(SampleCropSquare, CutsTheSquareAndLeavesWhatFallsOutsideTransparent) {
  Image view(4, 3, WHITE);
  view.set_pixel(2, 1, BLACK);
  view.set_pixel(1, 1, GREY);
  // Pixel (x, y) of the cut is pixel (x + 1, y + 0) of the view, so (1, 1) reads the black pixel
  // at (2, 1).
  const Image inside = crop_square(view, {1, 0}, 2);
  ASSERT_EQ(inside.width(), 2);
  ASSERT_EQ(inside.height(), 2);
  EXPECT_EQ(inside.get_pixel(1, 1), BLACK);
  EXPECT_EQ(inside.get_pixel(0, 0), WHITE);

  // With the corner at (-1, -1), the cut's first row and column lie outside the view. Its (1, 1)
  // reads the view's (0, 0), and its (2, 2) reads the grey pixel at (1, 1).
  const Image corner = crop_square(view, {-1, -1}, 3);
  EXPECT_EQ(corner.get_pixel(0, 0), CLEAR);
  EXPECT_EQ(corner.get_pixel(2, 0), CLEAR);
  EXPECT_EQ(corner.get_pixel(1, 1), WHITE);
  EXPECT_EQ(corner.get_pixel(2, 2), GREY);

  // Even a square wholly outside the 4 by 3 view gives a picture with pixels to read, all of them
  // clear where checked.
  const Image beyond = crop_square(view, {10, 10}, 2);
  EXPECT_EQ(beyond.get_pixel(1, 1), CLEAR);
}

TEST(SampleScalePicture, ReachesTheSizeFromAnyStartKeepingTheLayout) {
  // 350 is the captured square's side; the others stand for avatars of any shape.
  for (const glm::ivec2 start :
       {glm::ivec2{350, 350}, glm::ivec2{700, 300}, glm::ivec2{40, 40}, glm::ivec2{256, 256}}) {
    Image picture(start.x, start.y, WHITE);
    // The lower half is black. For 700 by 300 it starts at row 150, which lands on row 128 of 256;
    // the rows checked below, 10 and 250, lie far from that edge, so blending along it cannot
    // disturb them.
    for (int y = start.y / 2; y < start.y; ++y)
      for (int x = 0; x < start.x; ++x) picture.set_pixel(x, y, BLACK);
    scale_picture(picture, 256, 256);
    ASSERT_EQ(picture.width(), 256) << start.x;
    ASSERT_EQ(picture.height(), 256) << start.x;
    EXPECT_EQ(picture.get_pixel(10, 10), WHITE) << start.x;
    EXPECT_EQ(picture.get_pixel(200, 250), BLACK) << start.x;
  }
}

using test::ScopedEnv;

// A view of the tree's size: the background with a square of the box's colour wherever the
// screen's camera shows the box, as the renderer would give it.
Image fake_view(SceneTree& tree, const ColorSampleScreen& screen) {
  const Vec2 size = tree.viewport_size();
  Image view(static_cast<int>(size.x), static_cast<int>(size.y), VIEW_BACKGROUND);
  // The square follows the projected position of the box, so a screen that cuts around the wrong
  // point would not get the box in the middle.
  const Vec2 centre = screen.camera().unproject_position(screen.box().global_position());
  // The square is 120 pixels wide, well under the 350 of the captured cut, so background is left
  // around it for the replacement to find and paint.
  for (int y = -60; y < 60; ++y)
    for (int x = -60; x < 60; ++x)
      view.set_pixel(static_cast<int>(centre.x) + x, static_cast<int>(centre.y) + y, BOX_COLOR);
  return view;
}

class SampleScreenTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run at the same time out of each other's
  // folders.
  SampleScreenTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-sample-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_env_("VORLIN_DATA_DIR", dir_.string()) {
    // Clears what an earlier run may have left, since a stray avatar would change what set-up
    // does; a missing folder is no error.
    fs::remove_all(dir_);
    // A plain node is enough here: the tests only ask whether this path became the current scene.
    tree_.register_scene(std::string(scene_paths::MAIN_MENU),
                         [](SceneTree&) { return std::make_unique<Node>("main_menu"); });
  }
  ~SampleScreenTest() override { fs::remove_all(dir_); }

  // Opens the screen; with `window` its capture reads the fake view, otherwise it is headless.
  void open(bool window = true) {
    tree_.register_scene(std::string(scene_paths::SAMPLE), [this, window](SceneTree&) {
      // Stays empty for a headless screen, which is how the screen learns that there is no view to
      // read.
      ColorSampleScreen::ViewCapture capture;
      if (window)
        capture = [this](SceneTree& tree) {
          // screen_ is read when the capture runs, not when this lambda is made. The factory sets
          // it right after construction, so the screen must not capture from its constructor.
          ++captures_;
          return fake_view(tree, *screen_);
        };
      auto screen = std::make_unique<ColorSampleScreen>(capture);
      // The tree takes ownership of the screen, so this pointer is good only while the screen is
      // the current scene. Tests that leave it check the scene path afterwards instead.
      screen_ = screen.get();
      return screen;
    });
    tree_.change_scene(std::string(scene_paths::SAMPLE));
    tree_.advance_frames(1);
    // A failed assertion in a helper ends only the helper; the calling test goes on.
    ASSERT_EQ(tree_.current_scene(), screen_);
  }

  fs::path avatar() const { return PlayerPrefs::avatar_path(); }

  // The picture the screen shows now.
  const Image* shown() const {
    // Null when the screen shows no picture. The image belongs to the texture, so tests ask again
    // after each change instead of keeping the pointer.
    const auto& texture = screen_->rect_take_image().texture();
    return texture ? &texture->image() : nullptr;
  }

  void write_avatar(const Image& picture) { ASSERT_TRUE(picture.save_png(avatar())); }

  // The order of these members matters: data_env_ is built from dir_, and tree_ comes after both,
  // so the tree is torn down while the environment setting is still in place.
  fs::path dir_;
  ScopedEnv data_env_;
  SceneTree tree_;
  ColorSampleScreen* screen_ = nullptr;
  int captures_ = 0;
};

// A white picture with a black figure in the middle: the avatar a player might have.
Image figure_picture(int side) {
  Image picture(side, side, WHITE);
  // The figure fills the middle half in both directions: for a side of 64, pixels 16 to 47. After
  // scaling to 256 the centre is therefore black and the corners are background at every side used
  // here.
  for (int y = side / 4; y < 3 * side / 4; ++y)
    for (int x = side / 4; x < 3 * side / 4; ++x) picture.set_pixel(x, y, BLACK);
  return picture;
}

// Follows the whole path without an avatar: capture, cut, background replacement, scaling and
// saving. The picture is read back from disk, so the file and the shown picture are checked
// separately.
TEST_F(SampleScreenTest, WithoutAnAvatarTheBoxCaptureBecomesTheAvatarPicture) {
  open();
  EXPECT_EQ(captures_, 1);
  ASSERT_TRUE(fs::exists(avatar()));
  const auto saved = Image::load_file(avatar());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 256);
  EXPECT_EQ(saved->height(), 256);
  // The box stands in the middle of the square; the background around it is painted green.
  EXPECT_EQ(saved->get_pixel(0, 0), GREEN);
  // The opposite corner shows that painting goes on past the figure, wherever the key colour
  // appears.
  EXPECT_EQ(saved->get_pixel(255, 255), GREEN);
  EXPECT_EQ(saved->get_pixel(128, 128), BOX_COLOR);
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->width(), 256);
  EXPECT_EQ(shown()->get_pixel(5, 5), GREEN);
  EXPECT_EQ(shown()->get_pixel(128, 128), BOX_COLOR);
}

TEST_F(SampleScreenTest, WithAnAvatarNothingIsCapturedOrWrittenAndTheRecolouredPictureShows) {
  write_avatar(figure_picture(512));
  // The file's bytes are kept, so a picture saved over it at the new size or colour would be
  // noticed.
  const auto before = read_file(avatar());
  open();
  EXPECT_EQ(captures_, 0);
  EXPECT_EQ(read_file(avatar()), before);
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->width(), 256);  // recoloured, then scaled down from 512
  EXPECT_EQ(shown()->get_pixel(2, 2), GREEN);
  EXPECT_EQ(shown()->get_pixel(128, 128), BLACK);
}

TEST_F(SampleScreenTest, HeadlessWithoutAnAvatarSaysSoAndLeavesNoFileAndNoPicture) {
  ::testing::internal::CaptureStderr();
  // Standard error is already being captured at this point, because the message comes during the
  // screen's set-up inside open().
  open(false);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no rendered view to capture"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(avatar()));
  EXPECT_EQ(shown(), nullptr);
  // Half a second of frames shows that the screen also runs without a picture, not just that it
  // opens.
  tree_.advance(0.5);  // the screen keeps running
  EXPECT_EQ(tree_.current_scene(), screen_);
}

// The player agrees to a new picture but there is no view to capture. The failure must be reported
// and must cost nothing: the avatar file keeps its bytes and a picture is still shown.
TEST_F(SampleScreenTest, HeadlessTakePictureKeepsTheShownPictureAndTheAvatar) {
  write_avatar(figure_picture(64));
  const auto before = read_file(avatar());
  open(false);
  const auto texture = screen_->rect_take_image().texture();
  ASSERT_NE(texture, nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(screen_->btn_take_image().press());
  // Yes is what starts the capture attempt; the button before it only opens the question.
  EXPECT_TRUE(screen_->replace_dialog().btn_yes().press());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no rendered view to capture"), std::string::npos) << err;
  EXPECT_EQ(read_file(avatar()), before);
  // Recolouring the unchanged avatar again shows the same picture.
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown()->get_pixel(2, 2), GREEN);
}

// Picking a colour and painting with it are separate steps. The pick changes new_color and the
// label at once, the picture changes only on the button, and the file changes in neither case.
TEST_F(SampleScreenTest, PickedColourShowsInTheLabelAndRecolouringPaintsWithItWithoutSaving) {
  write_avatar(figure_picture(64));
  const auto before = read_file(avatar());
  open();
  EXPECT_EQ(screen_->lbl_curr_color().background(), GREEN);

  ASSERT_TRUE(screen_->color_picker().pick(RED));
  EXPECT_EQ(screen_->new_color, RED);
  EXPECT_EQ(screen_->lbl_curr_color().background(), RED);
  EXPECT_EQ(shown()->get_pixel(2, 2), GREEN);  // nothing repainted until asked

  EXPECT_TRUE(screen_->btn_change_color().press());
  EXPECT_EQ(shown()->get_pixel(2, 2), RED);
  // The figure keeps its black, because only pixels of the key colour, here the white background,
  // are painted.
  EXPECT_EQ(shown()->get_pixel(128, 128), BLACK);
  EXPECT_EQ(read_file(avatar()), before);
}

TEST_F(SampleScreenTest, TakePictureAsksThenOverwritesTheAvatarWithTheRecolouredCapture) {
  write_avatar(figure_picture(64));
  const auto before = read_file(avatar());
  open();
  // Picked before the capture, so that red in the saved file proves the current colour was used
  // and not the green the screen starts with.
  ASSERT_TRUE(screen_->color_picker().pick(RED));
  // The player's picture is not replaced unless the player says so.
  EXPECT_TRUE(screen_->btn_take_image().press());
  EXPECT_TRUE(screen_->replace_dialog().is_asking());
  // With an avatar present, neither set-up nor the press that opens the question captures
  // anything; the count must stay 0 until Yes.
  EXPECT_EQ(captures_, 0);
  EXPECT_TRUE(screen_->replace_dialog().btn_no().press());
  EXPECT_EQ(captures_, 0);
  EXPECT_EQ(read_file(avatar()), before);

  EXPECT_TRUE(screen_->btn_take_image().press());
  EXPECT_TRUE(screen_->replace_dialog().btn_yes().press());
  // Exactly one capture in all: the refused question left nothing waiting that could run now.
  EXPECT_EQ(captures_, 1);
  const auto saved = Image::load_file(avatar());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 256);
  EXPECT_EQ(saved->get_pixel(0, 0), RED);
  EXPECT_EQ(saved->get_pixel(128, 128), BOX_COLOR);
  EXPECT_EQ(shown()->get_pixel(2, 2), RED);
  EXPECT_EQ(shown()->get_pixel(128, 128), BOX_COLOR);
}

TEST_F(SampleScreenTest, TheBoxTurnsFiveDegreesPerSecondAboutTheVerticalAxis) {
  write_avatar(figure_picture(16));
  open();
  const Vec3 start = screen_->box().rotation();
  tree_.advance(2.0);
  const Vec3 later = screen_->box().rotation();
  // Two seconds at five degrees make 10 degrees, about 0.1745 radians, as rotations are in
  // radians. The tolerance covers the rounding that adds up over the frames.
  EXPECT_NEAR(later.y - start.y, 10.0 * std::numbers::pi / 180.0, 1e-6);
  EXPECT_DOUBLE_EQ(later.x, start.x);
  EXPECT_DOUBLE_EQ(later.z, start.z);
}

// A Changer is present, so a wipe would be possible; the unchanged shader position and the
// unpaused tree show that none was started.
TEST_F(SampleScreenTest, BackReturnsToTheMainMenuAtOnceWithoutAWipe) {
  auto& changer = tree_.add_singleton(std::make_unique<Changer>());
  write_avatar(figure_picture(16));
  open();
  // Read after the screen has opened, so that only a change caused by going back would count.
  const double cover = changer.shader_position();
  EXPECT_TRUE(screen_->btn_back().press());
  tree_.advance_frames(1);
  EXPECT_EQ(tree_.current_scene_path(), scene_paths::MAIN_MENU);
  EXPECT_DOUBLE_EQ(changer.shader_position(), cover);
  EXPECT_FALSE(tree_.is_paused());
}

// The same key has two meanings depending on the dialog. The first press closes the question and
// must not also leave the screen; the second finds no question open and goes back.
TEST_F(SampleScreenTest, EscapeGoesBackButFirstAnswersAnOpenQuestion) {
  write_avatar(figure_picture(16));
  open();
  const InputEvent escape(KeyEvent{.keycode = 27, .key_name = "Escape"});
  ASSERT_TRUE(screen_->btn_take_image().press());
  ASSERT_TRUE(screen_->replace_dialog().is_asking());
  tree_.push_input(escape);
  tree_.advance_frames(1);
  EXPECT_FALSE(screen_->replace_dialog().is_asking());
  EXPECT_EQ(tree_.current_scene(), screen_);
  tree_.push_input(escape);
  tree_.advance_frames(1);
  EXPECT_EQ(tree_.current_scene_path(), scene_paths::MAIN_MENU);
}

// However small or tall the window, the panel holds all its controls and the box stands in the
// part of the window the panel leaves free.
TEST_F(SampleScreenTest, ThePanelFitsAndTheBoxStandsBesideItAtEveryWindowShape) {
  write_avatar(figure_picture(16));
  open();
  // Wide, tall, very small and very large windows in turn, all on one open screen, so each size
  // also tests the change from the one before.
  for (const Vec2 size :
       {Vec2{640, 400}, Vec2{960, 540}, Vec2{800, 1280}, Vec2{400, 640}, Vec2{3840, 2160}}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    tree_.set_viewport_size(size);
    // The panel and the camera get one frame to adapt to the new size before they are measured.
    tree_.advance_frames(1);
    const ui::Rect2 window{{0, 0}, size};
    // The cast gives null both when there is no such child and when it is not a control, so one
    // assertion covers both.
    const auto* panel = dynamic_cast<ui::Control*>(screen_->find_child("Panel"));
    ASSERT_NE(panel, nullptr);
    const ui::Rect2 back = screen_->btn_back().global_rect();
    // The lower edge of the Back button must lie inside the panel as well as the window, since a
    // panel taller than the window would satisfy the first check alone.
    EXPECT_LE(back.end().y, panel->global_rect().end().y);
    EXPECT_LE(back.end().y, size.y);
    // Keeps the fit from being won by squeezing the button flat.
    EXPECT_GE(back.size.y, 16.0);
    // Only the box's centre is projected, so the checks below concern that point and not its
    // outline.
    const Vec2 box = screen_->camera().unproject_position(screen_->box().global_position());
    EXPECT_TRUE(window.contains(box));
    EXPECT_FALSE(panel->global_rect().contains(box));
  }
}

// Only the registration is checked, with default launch options; the screen itself is not opened.
TEST(SampleScreenRegistry, TheProgramRegistersTheSampleScreen) {
  SceneTree tree;
  register_scenes(tree, LaunchOptions{});
  EXPECT_TRUE(tree.has_scene(std::string(scene_paths::SAMPLE)));
}

}  // namespace
}  // namespace vorlin
