// The character editor, headless: the frame placed from the character at set-up, the preview of
// the avatar picture, the snapshot written whole with the look stored (and restored on the next
// visit), the snapshot without a rendered view, the frame's drag limits and the way home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/character/character_editor.hpp"
#include "game/character/player_character.hpp"
#include "game/flow/launch_options.hpp"
#include "game/flow/scene_registry.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/notices.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr double BLUE = 128 / 255.0;

using test::ScopedEnv;

// A view of the tree's size where every pixel tells its own position (red x and green y, both
// modulo 256), so a crop shows exactly where it was cut.
Image position_view(SceneTree& tree) {
  const Vec2 size = tree.viewport_size();
  Image view(static_cast<int>(size.x), static_cast<int>(size.y));
  for (int y = 0; y < view.height(); ++y)
    for (int x = 0; x < view.width(); ++x)
      view.set_pixel(x, y, {(x % 256) / 255.0, (y % 256) / 255.0, BLUE, 1.0});
  return view;
}

class CharacterEditorTest : public ::testing::Test {
 protected:
  CharacterEditorTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-editor-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_env_("VORLIN_DATA_DIR", dir_.string()),
        resources_env_("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES) {
    fs::remove_all(dir_);
    prefs_ = &tree_.add_singleton(std::make_unique<PlayerPrefs>());
    tree_.register_scene(std::string(scene_paths::MAIN_MENU),
                         [](SceneTree&) { return std::make_unique<Node>("main_menu"); });
  }
  ~CharacterEditorTest() override { fs::remove_all(dir_); }

  // Opens the editor; with `window` its capture reads the position view, otherwise headless.
  CharacterEditor& open(bool window = true) {
    tree_.register_scene(std::string(scene_paths::CHARACTER_EDITOR), [this, window](SceneTree&) {
      CharacterEditor::ViewCapture capture;
      if (window) capture = position_view;
      auto editor = std::make_unique<CharacterEditor>(capture);
      editor_ = editor.get();
      return editor;
    });
    tree_.change_scene(std::string(scene_paths::CHARACTER_EDITOR));
    tree_.advance_frames(1);
    EXPECT_EQ(tree_.current_scene(), editor_);
    return *editor_;
  }

  void pointer(bool pressed, Vec2 at) {
    tree_.push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, pressed, at}));
    tree_.advance_frames(1);
  }
  void move(Vec2 at) {
    tree_.push_input(InputEvent(MouseMotionEvent{at, {0, 0}}));
    tree_.advance_frames(1);
  }
  Vec2 frame() const { return editor_->pict_rect().position(); }

  fs::path dir_;
  ScopedEnv data_env_;
  ScopedEnv resources_env_;
  SceneTree tree_;
  PlayerPrefs* prefs_ = nullptr;
  CharacterEditor* editor_ = nullptr;
};

TEST_F(CharacterEditorTest, SetUpPlacesTheFrameOverTheCharacterAndShowsTheAvatar) {
  open();
  const Vec2 origin = editor_->camera().unproject_position(editor_->character().global_position());
  EXPECT_EQ(editor_->initial_position(), origin);
  EXPECT_EQ(frame(), origin + Vec2(-175, -350));
  EXPECT_EQ(editor_->pict_rect().size(), Vec2(350, 350));
  // The frame starts where the drag limits allow it, and the label tells what it is for.
  EXPECT_GE(frame().x, 320);
  EXPECT_LE(frame().x, origin.x - 100);
  EXPECT_GE(frame().y, 205);
  EXPECT_LE(frame().y, 270);
  EXPECT_EQ(editor_->label().text(), "Drag the white frame to choose what your picture shows");
  EXPECT_TRUE(editor_->character().controls().visible());
  // The packaged default picture made at first start is shown.
  ASSERT_NE(editor_->show_rect().texture(), nullptr);
  const auto packaged = Image::load_file(PlayerPrefs::avatar_path());
  ASSERT_TRUE(packaged);
  EXPECT_EQ(editor_->show_rect().texture()->image().width(), packaged->width());

  // Without an avatar picture there is no preview, and no complaint.
  fs::remove(PlayerPrefs::avatar_path());
  ::testing::internal::CaptureStderr();
  open();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(editor_->show_rect().texture(), nullptr);
}

TEST_F(CharacterEditorTest, SnapshotSavesTheFramedViewWholeAndStoresTheLook) {
  open();
  fs::remove(PlayerPrefs::avatar_path());
  PlayerCharacter& body = editor_->character();
  const Names look = {"Hair03", "Head03_Purple05", "Eye05", "Mouth02", "Body07"};
  body.update_meshes(look);
  body.set_anim_play("Greetings");
  ASSERT_TRUE(editor_->btn_snapshot().press());

  const auto saved = Image::load_file(PlayerPrefs::avatar_path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 340);
  EXPECT_EQ(saved->height(), 340);
  // Its corners are the view's pixels at the frame's position + 7 and + 7 + 339.
  const Vec2 corner = frame() + Vec2(7);
  const auto at = [](double v) { return static_cast<int>(std::lround(v)) % 256 / 255.0; };
  EXPECT_EQ(saved->get_pixel(0, 0), (Color{at(corner.x), at(corner.y), BLUE, 1.0}));
  EXPECT_EQ(saved->get_pixel(339, 339), (Color{at(corner.x + 339), at(corner.y + 339), BLUE, 1.0}));
  // No temporary file is left beside it, the preview shows it, the frame is back.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_TRUE(entry.path().filename() == "screenshot.png" ||
                entry.path().filename() == "player_prefs.json")
        << entry.path();
  ASSERT_NE(editor_->show_rect().texture(), nullptr);
  EXPECT_EQ(editor_->show_rect().texture()->image().width(), 340);
  EXPECT_TRUE(editor_->pict_rect().visible());

  EXPECT_EQ(prefs_->get_pref("player_character"), nlohmann::json(look));
  EXPECT_EQ(prefs_->get_pref("player_anim"), "Greetings");
  // A later start reads them back from the file.
  PlayerPrefs again;
  EXPECT_EQ(again.get_pref("player_character"), nlohmann::json(look));

  // Leaving and coming back restores the same look and clip.
  ASSERT_TRUE(editor_->btn_home().press());
  tree_.advance_frames(2);
  ASSERT_EQ(tree_.current_scene()->name(), "main_menu");
  open();
  EXPECT_EQ(editor_->character().get_full_body(), look);
  EXPECT_EQ(editor_->character().curr_anim, "Greetings");
}

TEST_F(CharacterEditorTest, WithoutARenderedViewTheSnapshotKeepsThePictureAndTheLook) {
  open(false);
  const auto before = read_file(PlayerPrefs::avatar_path());
  ASSERT_TRUE(before);
  const auto stored = prefs_->settings();
  editor_->character().update_meshes(Names{"Hat01", "Head02_Female", "Eye03", "Mouth03", "Body04"});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(editor_->take_snapshot());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no rendered view"), std::string::npos) << err;
  EXPECT_EQ(read_file(PlayerPrefs::avatar_path()), before);
  EXPECT_EQ(prefs_->settings(), stored);
  EXPECT_TRUE(editor_->pict_rect().visible());
  // The screen goes on working.
  EXPECT_TRUE(editor_->btn_snapshot().press());
  tree_.advance_frames(1);
  EXPECT_EQ(tree_.current_scene(), editor_);
}

// The frame is drawn for a 1152×648 window; in a full-screen window it grows with the
// character, so the picture still shows the character and not the sky, and a resize puts it
// back over the character at the new scale.
TEST_F(CharacterEditorTest, TheFrameScalesWithTheWindow) {
  for (const Vec2 viewport : {Vec2{1920, 1080}, Vec2{1280, 800}, Vec2{1080, 1920}}) {
    SCOPED_TRACE(std::to_string(int(viewport.x)) + "x" + std::to_string(int(viewport.y)));
    tree_.set_viewport_size(viewport);
    open();
    const double s = viewport.y / 648.0;
    EXPECT_DOUBLE_EQ(editor_->frame_scale(), s);
    const Vec2 origin = editor_->camera().unproject_position(editor_->character().global_position());
    EXPECT_EQ(editor_->initial_position(), origin);
    auto near = [](Vec2 a, Vec2 b) { return glm::all(glm::lessThan(glm::abs(a - b), Vec2(1e-6))); };
    EXPECT_TRUE(near(editor_->pict_rect().size(), Vec2(350 * s)));
    EXPECT_TRUE(near(frame(), origin + Vec2(-175, -350) * s));
    const ui::Rect2 region = editor_->capture_region();
    EXPECT_TRUE(near(region.size, Vec2((350 - 10) * s)));
    // The character's head is inside what the snapshot takes.
    const Vec2 head = editor_->camera().unproject_position(editor_->character().global_position() +
                                                           Vec3{0.0, 1.1, 0.0});
    EXPECT_TRUE(region.contains(head)) << head.x << "," << head.y;
    // A drag keeps the frame inside the window.
    pointer(true, frame() + Vec2(20 * s));
    move({-4000, -4000});
    EXPECT_GE(frame().x, 0.0);
    EXPECT_GE(frame().y, 0.0);
    pointer(false, {0, 0});
  }
  // Back to the design size: the measures of old.
  tree_.set_viewport_size({1152, 648});
  tree_.advance_frames(1);
  EXPECT_DOUBLE_EQ(editor_->frame_scale(), 1.0);
  EXPECT_EQ(editor_->pict_rect().size(), Vec2(350));
  EXPECT_EQ(frame(), editor_->initial_position() + Vec2(-175, -350));
}

TEST_F(CharacterEditorTest, TheFrameFollowsADragWithinItsLimits) {
  open();
  const Vec2 origin = editor_->initial_position();
  const Vec2 inside = frame() + Vec2(175, 175);

  // A press outside the frame does nothing; a press inside puts the frame's centre there.
  pointer(true, {5, 5});
  move({900, 600});
  EXPECT_EQ(frame(), origin + Vec2(-175, -350));
  pointer(false, {900, 600});

  pointer(true, inside + Vec2(10, -20));
  EXPECT_EQ(frame(), Vec2(inside.x + 10 - 175, std::max(205.0, inside.y - 20 - 175)));
  struct Case {
    Vec2 pointer;
    Vec2 expected;
  };
  for (const Case& c : {Case{{0, 2000}, {320, 270}}, Case{{3000, -500}, {origin.x - 100, 205}},
                        Case{{600, 430}, {425, 255}}}) {
    move(c.pointer);
    EXPECT_EQ(frame(), c.expected) << c.pointer.x << "," << c.pointer.y;
  }
  // After the release the pointer moves freely.
  pointer(false, {600, 430});
  move({0, 2000});
  EXPECT_EQ(frame(), Vec2(425, 255));
}

TEST_F(CharacterEditorTest, HomeWipesBackToTheMainMenu) {
  tree_.add_singleton(std::make_unique<Changer>());
  open();
  ASSERT_TRUE(editor_->btn_home().press());
  tree_.advance(1.0);
  EXPECT_EQ(tree_.current_scene(), editor_);
  tree_.advance(1.5);
  ASSERT_NE(tree_.current_scene(), nullptr);
  EXPECT_EQ(tree_.current_scene()->name(), "main_menu");
}

TEST_F(CharacterEditorTest, ChangesCanBeUndoneUntilTheSnapshotSavesThem) {
  open();
  PlayerCharacter& body = editor_->character();
  const Names start = body.get_full_body();
  EXPECT_FALSE(editor_->undo());
  EXPECT_TRUE(editor_->btn_undo().disabled());

  auto press = [&](const char* name) {
    auto* button = dynamic_cast<ui::Button*>(body.controls().find_child(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->press());
    tree_.advance_frames(1);
  };
  press("BtnNextAccessory");
  press("BtnNextHead");
  press("BtnNextAnim");
  EXPECT_EQ(editor_->unsaved_changes(), 3u);
  EXPECT_FALSE(editor_->btn_undo().disabled());

  // Each undo takes back one change, the option lists following; two changes in one frame
  // count as they were seen.
  ASSERT_TRUE(editor_->btn_undo().press());
  EXPECT_EQ(body.curr_anim, "IdleNormal");
  EXPECT_EQ(body.head, "Head02_Female");
  ASSERT_TRUE(editor_->undo());
  EXPECT_EQ(body.head, start[1]);
  EXPECT_EQ(body.opt_btn_head().selected_text(), "Face 1");
  ASSERT_TRUE(editor_->undo());
  EXPECT_EQ(body.get_full_body(), start);
  EXPECT_FALSE(editor_->undo());

  // A saved look is kept: nothing before it can be undone.
  press("BtnNextBody");
  ASSERT_TRUE(editor_->take_snapshot());
  EXPECT_EQ(editor_->unsaved_changes(), 0u);
  EXPECT_FALSE(editor_->undo());
  EXPECT_EQ(body.body, "Body02");
}

TEST_F(CharacterEditorTest, LeavingWithUnsavedChangesAsksFirst) {
  open();
  auto* next = dynamic_cast<ui::Button*>(editor_->character().controls().find_child("BtnNextEyes"));
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(next->press());
  ASSERT_TRUE(editor_->btn_home().press());
  tree_.advance_frames(2);
  EXPECT_EQ(tree_.current_scene(), editor_);
  EXPECT_TRUE(editor_->leave_dialog().is_asking());
  ASSERT_TRUE(editor_->leave_dialog().btn_no().press());
  tree_.advance_frames(2);
  EXPECT_EQ(tree_.current_scene(), editor_);
  EXPECT_EQ(editor_->character().eyes, "Eye02");

  ASSERT_TRUE(editor_->btn_home().press());
  ASSERT_TRUE(editor_->leave_dialog().btn_yes().press());
  tree_.advance_frames(2);
  ASSERT_NE(tree_.current_scene(), nullptr);
  EXPECT_EQ(tree_.current_scene()->name(), "main_menu");
}

TEST_F(CharacterEditorTest, ASnapshotThatCannotBeSavedIsShownOnScreen) {
  auto& notices = tree_.add_singleton(std::make_unique<Notices>());
  open();
  // A folder where the picture goes: the write fails whoever runs the test.
  fs::remove(PlayerPrefs::avatar_path());
  fs::create_directory(PlayerPrefs::avatar_path());
  EXPECT_FALSE(editor_->take_snapshot());
  ASSERT_EQ(notices.shown().size(), 1u);
  EXPECT_NE(notices.shown()[0].text.find("could not be saved"), std::string::npos);
  tree_.advance_frames(2);
  // The scene shows it.
  auto* bar = editor_->get_node("NoticeBar");
  ASSERT_NE(bar, nullptr);
  auto* line = dynamic_cast<ui::Label*>(bar->find_child("Notice1"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), notices.shown()[0].text);
}

TEST(CharacterEditorScene, IsRegisteredForTheMainMenu) {
  SceneTree tree;
  register_scenes(tree, LaunchOptions{});
  EXPECT_TRUE(tree.has_scene(std::string(scene_paths::CHARACTER_EDITOR)));
}

}  // namespace
}  // namespace vorlin
