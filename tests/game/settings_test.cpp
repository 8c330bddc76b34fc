// The settings: the screen's choices saved in the preferences file and read back, each taking
// effect (the window, the orientation, the CPU opponents' pace), F11, and the screen reached from
// the main menu and from the pause menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/flow/main_menu.hpp"
#include "game/help/how_to_play_panel.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/settings/settings_panel.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/window_watcher.hpp"
#include "tests/game/play_test_tree.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// A window that does what it is told and says so.
class FakeWindow : public WatchedWindow {
 public:
  void set_mode(WindowMode m) override { mode = m; }
  void set_size(Vec2 s) override {
    size = s;
    resized.emit();
  }
  Vec2 size_with_decorations() const override { return size; }
  void on_resized(const Lifetime& owner, std::function<void()> fn) override {
    resized.connect(owner, std::move(fn));
  }
  WindowMode mode = WindowMode::WINDOWED;
  Vec2 size{640, 480};
  Signal<> resized;
};

InputEvent key(const char* name) {
  KeyEvent k;
  k.key_name = name;
  return InputEvent(k);
}

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-settings-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_env_("VORLIN_DATA_DIR", dir_.string()),
        resources_env_("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES) {
    fs::remove_all(dir_);
  }
  ~SettingsTest() override { fs::remove_all(dir_); }

  // A tree with the store, a watcher over a fake window and the settings panel as its scene.
  SettingsPanel& open_panel() {
    tree_.add_singleton(std::make_unique<PlayerPrefs>());
    auto window = std::make_unique<FakeWindow>();
    window_ = window.get();
    watcher_ = &tree_.add_singleton(std::make_unique<WindowWatcher>(std::move(window)));
    watcher_->size_change.connect([this](bool landscape) { reports_.push_back(landscape); });
    auto panel = std::make_unique<SettingsPanel>();
    panel_ = panel.get();
    tree_.change_scene_to(std::move(panel));
    tree_.advance_frames(1);
    panel_->open();
    return *panel_;
  }

  fs::path dir_;
  ScopedEnv data_env_;
  ScopedEnv resources_env_;
  SceneTree tree_;
  FakeWindow* window_ = nullptr;
  WindowWatcher* watcher_ = nullptr;
  SettingsPanel* panel_ = nullptr;
  std::vector<bool> reports_;
};

TEST_F(SettingsTest, ChoicesTakeEffectAtOnceAndComeBackFromTheFile) {
  SettingsPanel& panel = open_panel();
  EXPECT_EQ(panel.opt_window_mode().selected_text(), "Windowed");
  // A new player starts on the gentlest pace.
  EXPECT_EQ(panel.opt_cpu_speed().selected_text(), "Learning");
  EXPECT_EQ(panel.opt_card_size().selected_text(), "Normal");
  EXPECT_EQ(panel.opt_card_palette().selected_text(), "Standard");
  EXPECT_FALSE(panel.chk_lay_on_release().is_pressed());
  EXPECT_DOUBLE_EQ(panel.sld_volume().value(), 0.8);

  ASSERT_TRUE(panel.opt_window_size().choose(1));  // 1280 × 720
  EXPECT_EQ(window_->size, Vec2(1280, 720));
  ASSERT_TRUE(panel.opt_window_mode().choose(1));
  EXPECT_EQ(window_->mode, WindowMode::FULLSCREEN);
  // Full screen has no size to choose; the windowed size is kept for later.
  EXPECT_TRUE(panel.opt_window_size().disabled());
  ASSERT_TRUE(panel.opt_orientation().choose(2));
  EXPECT_EQ(reports_.back(), false);  // a wide window, shown tall
  ASSERT_TRUE(panel.opt_cpu_speed().choose(3));
  ASSERT_TRUE(panel.opt_card_size().choose(2));
  ASSERT_TRUE(panel.opt_card_palette().choose(1));
  ASSERT_TRUE(panel.chk_lay_on_release().toggle());
  ASSERT_TRUE(panel.sld_volume().drag(0.35));
  ASSERT_TRUE(panel.btn_back().press());
  EXPECT_FALSE(panel.visible());

  // The file holds the choices under their keys, and a new start reads them back.
  const PlayerPrefs reread;
  EXPECT_EQ(reread.get_pref("window_fullscreen"), 3);
  EXPECT_EQ(reread.get_pref("window_size"), (nlohmann::json{{"x", 1280}, {"y", 720}}));
  const GameSettings s = read_game_settings(&reread);
  EXPECT_EQ(s.cpu_speed, CpuSpeed::HARD);
  EXPECT_EQ(s.card_size, CardSize::LARGEST);
  EXPECT_EQ(reread.get_pref("card_size"), "largest");
  EXPECT_EQ(s.card_palette, CardPalette::HIGH_CONTRAST);
  EXPECT_EQ(reread.get_pref("card_palette"), "high_contrast");
  EXPECT_EQ(s.orientation, Orientation::PORTRAIT);
  EXPECT_TRUE(s.lay_on_release);
  EXPECT_DOUBLE_EQ(s.sound_volume, 0.35);
  const WindowSettings w = read_window_settings(&reread);
  EXPECT_EQ(w.mode, WindowMode::FULLSCREEN);

  // Back to windowed: the kept size comes back with it.
  panel.open();
  EXPECT_EQ(panel.opt_window_mode().selected(), 1);
  EXPECT_EQ(panel.opt_cpu_speed().selected_text(), "Hard");
  window_->size = {1920, 1080};
  ASSERT_TRUE(panel.opt_window_mode().choose(0));
  EXPECT_EQ(window_->mode, WindowMode::WINDOWED);
  EXPECT_EQ(window_->size, Vec2(1280, 720));
}

// A data folder that nothing may write to, not even root: procfs refuses new files.
constexpr const char* READ_ONLY_FOLDER = "/proc/self/fdinfo";

TEST_F(SettingsTest, AChangeThatCannotBeSavedSaysSoAndShowsAsNotSaved) {
  ScopedEnv read_only("VORLIN_DATA_DIR", READ_ONLY_FOLDER);
  LogCapture log;
  SettingsPanel& panel = open_panel();
  EXPECT_TRUE(panel.lbl_not_saved().text().empty());

  ASSERT_TRUE(panel.opt_cpu_speed().choose(1));
  ASSERT_TRUE(panel.chk_lay_on_release().toggle());
  ASSERT_TRUE(panel.opt_window_size().choose(0));
  // The changes apply all the same, for as long as the game runs.
  EXPECT_EQ(read_cpu_speed(tree_.find_singleton<PlayerPrefs>()), CpuSpeed::EASY);
  EXPECT_EQ(panel.unsaved_rows(),
            (std::set<std::string>{"CpuSpeed", "ChkLayOnRelease", "WindowSize"}));
  auto* cpu_label = dynamic_cast<ui::Label*>(panel.get_node("Rows/CpuSpeed/Label"));
  ASSERT_NE(cpu_label, nullptr);
  EXPECT_EQ(cpu_label->text(), "Computer players (not saved)");
  EXPECT_EQ(panel.chk_lay_on_release().text(), "Lay cards where I let go (not saved)");
  EXPECT_NE(panel.lbl_not_saved().text().find("could not be saved"), std::string::npos);
  EXPECT_TRUE(log.contains("A setting could not be saved", LogLevel::ERROR));
  // F11 says so too.
  tree_.push_input(key("F11"));
  tree_.advance_frames(1);
  EXPECT_TRUE(log.contains("The window mode could not be saved", LogLevel::ERROR));
}

// Once the file can be written again, the next change of the row is saved and the mark goes.
TEST_F(SettingsTest, TheNotSavedMarkGoesWhenTheRowIsSavedLater) {
  LogCapture log;
  SettingsPanel& panel = open_panel();
  // The store's folder goes away under it and a file takes its place.
  fs::remove_all(dir_);
  ASSERT_TRUE(write_file_atomic(dir_, "not a folder"));
  ASSERT_TRUE(panel.opt_card_size().choose(1));
  EXPECT_EQ(panel.unsaved_rows(), (std::set<std::string>{"CardSize"}));
  fs::remove(dir_);
  fs::create_directories(dir_);
  ASSERT_TRUE(panel.opt_card_size().choose(2));
  EXPECT_TRUE(panel.unsaved_rows().empty());
  EXPECT_TRUE(panel.lbl_not_saved().text().empty());
  EXPECT_EQ(PlayerPrefs().get_pref("card_size"), "largest");
}

TEST_F(SettingsTest, F11TogglesFullScreenAndEscapeClosesThePanel) {
  SettingsPanel& panel = open_panel();
  tree_.push_input(key("F11"));
  tree_.advance_frames(1);
  EXPECT_EQ(window_->mode, WindowMode::FULLSCREEN);
  EXPECT_EQ(tree_.find_singleton<PlayerPrefs>()->get_pref("window_fullscreen"), 3);
  // Also while the game is paused.
  tree_.set_paused(true);
  tree_.push_input(key("F11"));
  tree_.advance_frames(1);
  EXPECT_EQ(window_->mode, WindowMode::WINDOWED);
  EXPECT_EQ(tree_.find_singleton<PlayerPrefs>()->get_pref("window_fullscreen"), 0);

  tree_.push_input(key("Escape"));
  tree_.advance_frames(1);
  EXPECT_FALSE(panel.visible());
}

TEST_F(SettingsTest, BadStoredSettingsFallBackToTheDefaultsWithALine) {
  struct Case {
    const char* key;
    nlohmann::json value;
  };
  const std::vector<Case> cases = {{"cpu_speed", 4},        {"cpu_speed", "Hard"},
                                   {"sound_volume", 1.5},   {"sound_volume", "loud"},
                                   {"orientation", 7},      {"lay_on_release", 1},
                                   {"card_size", "huge"},   {"card_palette", 1}};
  PlayerPrefs prefs;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
    prefs.clear_prefs();
    prefs.set_pref(c.key, c.value);
    LogCapture log;
    const GameSettings s = read_game_settings(&prefs);
    EXPECT_EQ(s.cpu_speed, CpuSpeed::LEARNING);
    EXPECT_EQ(s.card_size, CardSize::NORMAL);
    EXPECT_EQ(s.card_palette, CardPalette::STANDARD);
    EXPECT_DOUBLE_EQ(s.sound_volume, GameSettings::DEFAULT_VOLUME);
    EXPECT_EQ(s.orientation, Orientation::FOLLOW_WINDOW);
    EXPECT_FALSE(s.lay_on_release);
    EXPECT_TRUE(log.contains(std::string("Preference \"") + c.key, LogLevel::ERROR));
  }
  // Missing keys (a file made before the settings existed) are quiet.
  prefs.clear_prefs();
  LogCapture log;
  read_game_settings(&prefs);
  EXPECT_EQ(log.lines().size(), 0u);
}

// A damaged avatar file: the rules' "You" shows the default picture, as the table does.
TEST_F(SettingsTest, HowToPlayShowsTheDefaultPictureForADamagedAvatar) {
  std::filesystem::create_directories(PlayerPrefs::avatar_path().parent_path());
  ASSERT_TRUE(write_file_atomic(PlayerPrefs::avatar_path(), "\x89PNG but not really"));
  LogCapture log;
  HowToPlayPanel help;
  auto* portrait = dynamic_cast<ui::TextureRect*>(help.find_child("Portrait"));
  ASSERT_NE(portrait, nullptr);
  ASSERT_NE(portrait->texture(), nullptr);
  const auto fallback = Image::load_resource(std::string(PlayerPrefs::DEFAULT_AVATAR_RESOURCE));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(portrait->texture()->image().width(), fallback->width());
  EXPECT_TRUE(log.contains("default picture", LogLevel::WARNING));
}

// How to play asks where a dragged card is laid: one answer ticked at a time, kept in the
// preference the pointer reads, and the rules shown again show the answer given.
TEST_F(SettingsTest, HowToPlayOffersWhereADraggedCardIsLaid) {
  PlayerPrefs& prefs = tree_.add_singleton(std::make_unique<PlayerPrefs>());
  auto owned = std::make_unique<HowToPlayPanel>();
  HowToPlayPanel& help = *owned;
  tree_.change_scene_to(std::move(owned));
  tree_.advance_frames(1);
  help.open();
  EXPECT_TRUE(help.chk_lay_on_pass().is_pressed());
  EXPECT_FALSE(help.chk_lay_on_release().is_pressed());

  ASSERT_TRUE(help.chk_lay_on_release().toggle());
  EXPECT_TRUE(read_lay_on_release(&prefs));
  EXPECT_FALSE(help.chk_lay_on_pass().is_pressed());
  EXPECT_EQ(PlayerPrefs().get_pref("lay_on_release"), true);
  // Taking the tick away gives the other answer, never none.
  ASSERT_TRUE(help.chk_lay_on_release().toggle());
  EXPECT_FALSE(read_lay_on_release(&prefs));
  EXPECT_TRUE(help.chk_lay_on_pass().is_pressed());

  store_lay_on_release(prefs, true);
  help.close();
  help.open();
  EXPECT_TRUE(help.chk_lay_on_release().is_pressed());
  EXPECT_FALSE(help.chk_lay_on_pass().is_pressed());
}

TEST_F(SettingsTest, TheMainMenuOpensSettingsAndHelpAndEscapeAsksToQuit) {
  tree_.add_singleton(std::make_unique<PlayerPrefs>());
  tree_.add_singleton(std::make_unique<WindowWatcher>(std::make_unique<FakeWindow>()));
  auto owned = std::make_unique<MainMenu>("test-device");
  MainMenu& menu = *owned;
  tree_.change_scene_to(std::move(owned));
  tree_.advance_frames(1);

  ASSERT_TRUE(menu.btn_settings().press());
  EXPECT_TRUE(menu.settings_panel().visible());
  EXPECT_FALSE(menu.btn_ai().is_visible_in_tree());
  // Escape closes the panel first, and only then asks to quit.
  tree_.push_input(key("Escape"));
  tree_.advance_frames(1);
  EXPECT_FALSE(menu.settings_panel().visible());
  EXPECT_TRUE(menu.btn_ai().is_visible_in_tree());
  EXPECT_FALSE(menu.quit_dialog().is_asking());

  ASSERT_TRUE(menu.btn_help().press());
  ASSERT_NE(menu.help_panel(), nullptr);
  EXPECT_TRUE(menu.help_panel()->visible());
  ASSERT_TRUE(menu.help_panel()->btn_close().press());
  EXPECT_TRUE(menu.btn_ai().is_visible_in_tree());

  tree_.push_input(key("Escape"));
  tree_.advance_frames(1);
  EXPECT_TRUE(menu.quit_dialog().is_asking());
  ASSERT_TRUE(menu.quit_dialog().btn_no().press());
  EXPECT_FALSE(tree_.quit_requested());
  tree_.push_input(key("Escape"));
  tree_.advance_frames(1);
  ASSERT_TRUE(menu.quit_dialog().btn_yes().press());
  EXPECT_TRUE(tree_.quit_requested());
}

// The table: settings from the pause menu, help at the first table, the opponents' pace.
class TableSettingsTest : public ::testing::Test {
 protected:
  TableSettingsTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-table-settings-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_env_("VORLIN_DATA_DIR", dir_.string()),
        resources_env_("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES) {
    fs::remove_all(dir_);
    play_ = std::make_unique<test::PlayTree>();
    prefs_ = &play_->tree.add_singleton(std::make_unique<PlayerPrefs>());
  }
  ~TableSettingsTest() override {
    play_.reset();
    fs::remove_all(dir_);
  }

  // The CPU seats' moves (no opening records) stamped from `from` to `to` seconds.
  int cpu_moves(int from, int to) const {
    int n = 0;
    for (const char* seat : {"Hand2", "Hand3", "Hand4"}) {
      const auto it = play_->manager->processed_moves.find(seat);
      if (it == play_->manager->processed_moves.end()) continue;
      for (const auto& stamp : it->second)
        if (!stamp->is_beginning && stamp->timestamp >= from && stamp->timestamp < to) ++n;
    }
    return n;
  }

  fs::path dir_;
  ScopedEnv data_env_;
  ScopedEnv resources_env_;
  std::unique_ptr<test::PlayTree> play_;
  PlayerPrefs* prefs_ = nullptr;
};

TEST_F(TableSettingsTest, HowToPlayShowsAtTheFirstTableOnlyAndHoldsTheGame) {
  PlayGame& table = play_->open();
  auto* help = dynamic_cast<HowToPlayPanel*>(table.get_node("HowToPlayPanel"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->visible());
  EXPECT_EQ(prefs_->get_pref("seen_how_to_play"), true);
  // The opening wipe ends, and the game stands still while the player reads.
  play_->tree.advance(3.0);
  EXPECT_TRUE(play_->tree.is_paused());
  ASSERT_TRUE(help->btn_close().press());
  EXPECT_FALSE(play_->tree.is_paused());

  PlayGame& again = play_->open();
  EXPECT_EQ(again.get_node("HowToPlayPanel"), nullptr);
}

TEST_F(TableSettingsTest, ThePauseMenuOpensTheSettingsAndComesBack) {
  prefs_->set_pref("seen_how_to_play", true);
  PlayGame& table = play_->open();
  table._on_btn_pause_pressed();
  play_->tree.advance(0.5);
  auto* settings = dynamic_cast<ui::Button*>(table.pause_menu().find_child("BtnSettings"));
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->press());
  auto* panel = dynamic_cast<SettingsPanel*>(table.find_child("SettingsPanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->visible());
  EXPECT_FALSE(table.pause_menu().visible());
  // It works while the table is paused, and Escape goes back to the menu.
  ASSERT_TRUE(panel->opt_cpu_speed().choose(1));
  EXPECT_EQ(read_cpu_speed(prefs_), CpuSpeed::EASY);
  // The opponents at this table take the new pace.
  EXPECT_DOUBLE_EQ(table.hand_cpus[2]->process_max, cpu_pause_range(CpuSpeed::EASY).max);
  play_->tree.push_input(key("Escape"));
  play_->tree.advance_frames(1);
  EXPECT_FALSE(panel->visible());
  EXPECT_TRUE(table.pause_menu().visible());
  EXPECT_TRUE(play_->tree.is_paused());

  // The Pause button while the panel is open leaves the menu, not both, over the table.
  ASSERT_TRUE(settings->press());
  ASSERT_TRUE(table.btn_pause().press());
  EXPECT_FALSE(panel->visible());
  EXPECT_TRUE(table.pause_menu().visible());

  // The rules too, and closing them goes back to the menu with the game still paused.
  auto* help = dynamic_cast<ui::Button*>(table.pause_menu().find_child("BtnHowToPlay"));
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->press());
  auto* rules = dynamic_cast<HowToPlayPanel*>(table.get_node("PauseHelp"));
  ASSERT_NE(rules, nullptr);
  EXPECT_TRUE(rules->visible());
  EXPECT_FALSE(table.pause_menu().visible());
  ASSERT_TRUE(rules->btn_back().press());
  EXPECT_TRUE(table.pause_menu().visible());
  EXPECT_TRUE(play_->tree.is_paused());
  // "Let's play" goes on with the game.
  ASSERT_TRUE(help->press());
  ASSERT_TRUE(rules->btn_close().press());
  play_->tree.advance(0.5);
  EXPECT_FALSE(table.pause_menu().visible());
  EXPECT_FALSE(play_->tree.is_paused());
}

// Learning plays fewer moves a minute than Easy, Easy fewer than Normal, and Hard more; measured
// at 15 frames a second, with Normal also at 144 to show the pace does not hang on the frame
// rate.
TEST_F(TableSettingsTest, TheOpponentsSpeedSetsTheirPace) {
  LogCapture quiet;
  prefs_->set_pref("seen_how_to_play", true);
  struct Run {
    CpuSpeed speed;
    double frame_dt;
  };
  // The opening is over by 10 s; every round lasts past 40 s.
  constexpr int FROM = 10, TO = 40;
  std::vector<double> per_minute;
  for (const Run run : {Run{CpuSpeed::EASY, 1.0 / 15}, Run{CpuSpeed::NORMAL, 1.0 / 15},
                        Run{CpuSpeed::HARD, 1.0 / 15}, Run{CpuSpeed::NORMAL, 1.0 / 144},
                        Run{CpuSpeed::LEARNING, 1.0 / 15}}) {
    store_cpu_speed(*prefs_, run.speed);
    PlayGame& table = play_->open();
    // The records' stamps are the tree's time, which goes on from table to table.
    const int opened = static_cast<int>(play_->tree.time());
    EXPECT_DOUBLE_EQ(table.hand_cpus[1]->process_min, cpu_pause_range(run.speed).min);
    play_->tree.advance(TO + 1, run.frame_dt);
    per_minute.push_back(cpu_moves(opened + FROM, opened + TO) / 3.0 * 60.0 / (TO - FROM));
  }
  std::printf(
      "moves a minute per seat: learning %.1f, easy %.1f, normal %.1f, hard %.1f, normal at 144 "
      "fps %.1f\n",
      per_minute[4], per_minute[0], per_minute[1], per_minute[2], per_minute[3]);
  SCOPED_TRACE(::testing::Message()
               << "moves a minute per seat: easy " << per_minute[0] << ", normal " << per_minute[1]
               << ", hard " << per_minute[2] << ", normal at 144 fps " << per_minute[3]);
  EXPECT_LT(per_minute[4] * 1.3, per_minute[0]);
  EXPECT_LT(per_minute[0] * 1.3, per_minute[1]);
  EXPECT_LT(per_minute[1] * 1.3, per_minute[2]);
  EXPECT_NEAR(per_minute[3], per_minute[1], per_minute[1] * 0.35);
}

}  // namespace
}  // namespace vorlin
