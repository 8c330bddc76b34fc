// The main menu: its device id, which of its buttons are offered, and where each one leads.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/font.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/character/character_catalogue.hpp"
#include "game/flow/main_menu.hpp"
#include "game/help/how_to_play_panel.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    changer_ = &tree_.add_singleton(std::make_unique<Changer>());
    tree_.scene_changed.connect([this] { shown_.push_back(tree_.current_scene_path()); });
  }

  // Every other screen stands in as an empty node; `missing` ones are left out of the build.
  void open_menu(std::vector<std::string_view> missing = {}) {
    for (std::string_view path : {scene_paths::MATCHMAKING, scene_paths::TABLE,
                                  scene_paths::CHARACTER_EDITOR, scene_paths::SAMPLE}) {
      if (std::find(missing.begin(), missing.end(), path) != missing.end()) continue;
      tree_.register_scene(std::string(path),
                           [](SceneTree&) { return std::make_unique<Node>("screen"); });
    }
    tree_.register_scene(std::string(scene_paths::MAIN_MENU), [](SceneTree&) {
      return std::make_unique<MainMenu>(std::string("0123456789abcdef0123456789abcdef"));
    });
    tree_.change_scene(std::string(scene_paths::MAIN_MENU));
    tree_.advance_frames(1);
    menu_ = dynamic_cast<MainMenu*>(tree_.current_scene());
    ASSERT_NE(menu_, nullptr);
    shown_.clear();
  }

  SceneTree tree_;
  Changer* changer_ = nullptr;
  MainMenu* menu_ = nullptr;
  std::vector<std::string> shown_;
};

TEST_F(MainMenuTest, ShowsTheDeviceIdAndUncoversTheScreenOverTwoSeconds) {
  open_menu();
  const auto* label = menu_->get_node_as<ui::Label>("LblDeviceId");
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->text().find("0123456789abcdef0123456789abcdef"), std::string::npos);
  EXPECT_LT(changer_->shader_position(), 0.0);  // still mostly covered
  tree_.advance(2.05);
  EXPECT_DOUBLE_EQ(changer_->shader_position(), Changer::UNCOVERED);
}

TEST_F(MainMenuTest, ButtonsOfScreensNotInTheBuildAreDisabledAndDoNothing) {
  open_menu({scene_paths::TABLE, scene_paths::MATCHMAKING, scene_paths::CHARACTER_EDITOR,
             scene_paths::SAMPLE});
  tree_.advance(2.1);
  for (ui::Button* b : {&menu_->btn_ai(), &menu_->btn_online(), &menu_->btn_character_editor(),
                        &menu_->btn_sample()}) {
    EXPECT_TRUE(b->disabled()) << b->name();
    EXPECT_FALSE(b->press()) << b->name();
  }
  tree_.advance(3.0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(tree_.is_paused());
}

// Each button: the screen it opens and whether a two-second wipe comes first.
struct Road {
  const char* button;
  std::string_view scene;
  bool wipes;
};

TEST_F(MainMenuTest, EachButtonOpensItsScreenWithOrWithoutAWipe) {
  const Road roads[] = {
      {"BtnAi", scene_paths::TABLE, true},
      {"BtnOnline", scene_paths::MATCHMAKING, true},
      {"BtnCharactEdit", scene_paths::CHARACTER_EDITOR, true},
      {"BtnSample", scene_paths::SAMPLE, false},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.button);
    open_menu();
    tree_.advance(2.1);
    auto* button = menu_->find_child(road.button);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(static_cast<ui::Button*>(button)->press());
    tree_.advance_frames(1);
    if (road.wipes) {
      EXPECT_TRUE(tree_.is_paused());
      EXPECT_TRUE(shown_.empty());
      tree_.advance(1.8);
      EXPECT_TRUE(shown_.empty());
      tree_.advance(0.3);
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_.front(), road.scene);
    EXPECT_FALSE(tree_.is_paused());
  }
}

// The rules read from the menu lead on: "Let's play" to a game against the computer, Back to
// the menu again; the device id stands aside meanwhile.
TEST_F(MainMenuTest, HowToPlayLeadsOnToAGameOrBackToTheMenu) {
  open_menu();
  tree_.advance(2.1);
  auto* device_id = static_cast<ui::Label*>(menu_->find_child("LblDeviceId"));
  ASSERT_TRUE(menu_->btn_help().press());
  HowToPlayPanel& help = *menu_->help_panel();
  EXPECT_FALSE(device_id->visible());
  ASSERT_TRUE(help.btn_back().press());
  EXPECT_TRUE(device_id->visible());
  EXPECT_TRUE(menu_->btn_ai().is_visible_in_tree());
  tree_.advance(2.1);
  EXPECT_TRUE(shown_.empty());

  ASSERT_TRUE(menu_->btn_help().press());
  ASSERT_TRUE(help.btn_close().press());
  tree_.advance(2.1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_.front(), scene_paths::TABLE);
}

// In German the menu and the character's pieces read German, numbers kept.
TEST_F(MainMenuTest, TheMenuReadsInThePlayersLanguage) {
  {
    test::ScopedEnv lc_all("LC_ALL", "C.UTF-8"), language("LANGUAGE", "de");
    start_translations();
    open_menu();
    EXPECT_EQ(menu_->btn_ai().text(), "Gegen den Computer spielen");
    EXPECT_EQ(menu_->btn_settings().text(), "Einstellungen");
    EXPECT_EQ(character::display_name("Hat03"), "Hut 3");
    EXPECT_EQ(character::display_name("AC04_BunnyEars"), "Hasenohren");
  }
  start_translations();
  EXPECT_EQ(character::display_name("Hat03"), "Hat 3");
}

// The felt's tagline is drawn smaller where a tall window sees too little felt for it, and at
// its full size where it fits.
TEST_F(MainMenuTest, TheTaglineFitsAcrossATallWindow) {
  const std::shared_ptr<Font> font = Font::load_resource("assets/fonts/DejaVuSans.ttf");
  ASSERT_NE(font, nullptr);
  struct Case {
    Vec2 window;
    bool shrunk;
  };
  for (const Case c : {Case{{1080, 1920}, true}, Case{{1920, 1080}, false}}) {
    tree_.set_viewport_size(c.window);
    open_menu();
    auto* tagline = menu_->get_node_as<Label3D>("Felt/Tagline");
    ASSERT_NE(tagline, nullptr);
    const double full = tagline->pixel_size();
    tagline->set_text("Ein Wettlauf-Patience-Kartenspiel");
    tagline->mesh_for(*font);
    tree_.advance_frames(2);
    tagline->mesh_for(*font);
    // The camera looks down from 10 units with a vertical angle of view of 50 degrees.
    const double felt_width =
        20.0 * std::tan(25.0 * std::numbers::pi / 180.0) * c.window.x / c.window.y;
    EXPECT_LT(tagline->world_size().x, felt_width) << c.window.x;
    EXPECT_EQ(tagline->pixel_size() < full, c.shrunk) << c.window.x;
  }
}

}  // namespace
}  // namespace vorlin
