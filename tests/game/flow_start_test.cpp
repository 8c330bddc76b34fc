// The program's road from its first screen: the start-up line and choice, the splash and its
// hand-over to the entry screen, with the application singletons of the real program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/button.hpp"
#include "game/flow/app_singletons.hpp"
#include "game/flow/logo_splash.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/scene_registry.hpp"
#include "game/flow/splash_player.hpp"
#include "game/flow/splash_starter.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

// A tree dressed as the program dresses it, with its own per-user data directory.
class FlowStartTest : public ::testing::Test {
 protected:
  // The process id and the test's name both go into the directory name, so tests running side by
  // side do not share their per-user data.
  FlowStartTest()
      : dir_(fs::temp_directory_path() /
             ("vorlin-flow-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // Process ids come round again, so a directory left behind by an earlier run is cleared before
    // use.
    fs::remove_all(dir_);
    // The old value is copied into a string, because setenv may invalidate the pointer that getenv
    // returned. The resources path is set with overwrite 0, so a value given from outside wins
    // over the built-in one.
    if (const char* old = std::getenv("VORLIN_DATA_DIR")) saved_data_dir_ = old;
    ::setenv("VORLIN_DATA_DIR", dir_.c_str(), 1);
    ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  }
  ~FlowStartTest() override {
    // The tree goes first: whatever its nodes do while being destroyed still sees this test's data
    // directory, which is removed only at the end.
    tree_.reset();
    if (saved_data_dir_)
      ::setenv("VORLIN_DATA_DIR", saved_data_dir_->c_str(), 1);
    else
      ::unsetenv("VORLIN_DATA_DIR");
    fs::remove_all(dir_);
  }

  // Starts the program's first scene; returns the scene paths shown, in order.
  void start(LaunchOptions options) {
    tree_ = std::make_unique<SceneTree>();
    install_app_singletons(*tree_);
    register_scenes(*tree_, options);
    // Connected before the first change of scene, so that LOADING itself heads the list of shown
    // paths.
    tree_->scene_changed.connect([this] { shown_.push_back(tree_->current_scene_path()); });
    tree_->change_scene(std::string(scene_paths::LOADING));
  }

  std::string current() const { return tree_->current_scene_path(); }

  fs::path dir_;
  // Empty when the variable was not set at all; the destructor then unsets it instead of leaving
  // an empty value.
  std::optional<std::string> saved_data_dir_;
  std::unique_ptr<SceneTree> tree_;
  std::vector<std::string> shown_;
};

TEST_F(FlowStartTest, PlainStartSaysSoAndShowsTheSplashThenTheEntryScreen) {
  LogCapture log;
  start({});
  tree_->advance_frames(2);
  EXPECT_TRUE(log.contains("im a game", LogLevel::INFO));
  EXPECT_FALSE(log.contains("im a server"));
  ASSERT_EQ(current(), scene_paths::SPLASH_STARTER);
  // The splash starter shows its screen uncovered, whatever came before.
  EXPECT_DOUBLE_EQ(tree_->find_singleton<Changer>()->shader_position(), Changer::UNCOVERED);

  auto* starter = dynamic_cast<SplashStarter*>(tree_->current_scene());
  ASSERT_NE(starter, nullptr);
  SplashScreen* splash = starter->player().screen();
  ASSERT_NE(splash, nullptr);
  int finished = 0;
  starter->player().screen_finished.connect([&] { ++finished; });

  // The two steps bracket the splash's end: 0.2 s short of its duration it must still be running,
  // and 0.4 s later, 0.2 s past it, the entry screen must have taken over.
  tree_->advance(LogoSplash::DURATION - 0.2);
  EXPECT_EQ(current(), scene_paths::SPLASH_STARTER);
  EXPECT_FALSE(splash->is_finished());
  tree_->advance(0.4);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(current(), scene_paths::ENTRY_SCREEN);
  // A further second without input shows that the entry screen does not move on by itself; the
  // list compared below would otherwise hold a fourth path.
  tree_->advance(1.0);
  const std::vector<std::string> expected{std::string(scene_paths::LOADING),
                                          std::string(scene_paths::SPLASH_STARTER),
                                          std::string(scene_paths::ENTRY_SCREEN)};
  EXPECT_EQ(shown_, expected);
}

TEST_F(FlowStartTest, ServerStartGoesStraightToMatchmakingWhenItExists) {
  LogCapture log;
  start({.server = true});
  // Registered before any frame is run, so the scene is already there when the start-up choice
  // falls during the three frames below.
  tree_->register_scene(std::string(scene_paths::MATCHMAKING),
                        [](SceneTree&) { return std::make_unique<Node>("matchmaking"); });
  tree_->advance_frames(3);
  EXPECT_TRUE(log.contains("im a server", LogLevel::INFO));
  EXPECT_EQ(log.count(LogLevel::ERROR), 0u);
  const std::vector<std::string> expected{std::string(scene_paths::LOADING),
                                          std::string(scene_paths::MATCHMAKING)};
  EXPECT_EQ(shown_, expected);
}

TEST_F(FlowStartTest, AClickSkipsTheSplashOnce) {
  LogCapture log;
  start({});
  tree_->advance_frames(5);
  ASSERT_EQ(current(), scene_paths::SPLASH_STARTER);
  // All three clicks are queued before the next frame, so two are left over once the first has
  // skipped the splash.
  for (int i = 0; i < 3; ++i)
    tree_->push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, true, {300, 300}}));
  tree_->advance_frames(2);
  EXPECT_EQ(current(), scene_paths::ENTRY_SCREEN);
  tree_->advance(1.0);
  // The clicks that skipped the splash do not lead on from the entry screen as well.
  EXPECT_EQ(current(), scene_paths::ENTRY_SCREEN);
  EXPECT_EQ(shown_.size(), 3u);
}

TEST_F(FlowStartTest, APlayerClicksThroughToTheTable) {
  LogCapture log;
  start({});
  // The button for the table is disabled when its scene is not registered, so this is checked
  // before the long way through the screens.
  ASSERT_TRUE(tree_->has_scene(std::string(scene_paths::TABLE)));
  tree_->advance(LogoSplash::DURATION + 0.5);
  ASSERT_EQ(current(), scene_paths::ENTRY_SCREEN);
  tree_->push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, true, {500, 300}}));
  tree_->advance(3.5);  // the logo's clip at double speed, then the wipe
  ASSERT_EQ(current(), scene_paths::MAIN_MENU);
  // The menu is uncovered over two seconds; 2.1 s lets that finish before its button is pressed.
  // The same span after the press covers the wipe that leads to the table.
  tree_->advance(2.1);
  auto* menu = dynamic_cast<MainMenu*>(tree_->current_scene());
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->btn_ai().disabled());
  ASSERT_TRUE(menu->btn_ai().press());
  tree_->advance(2.1);
  EXPECT_EQ(current(), scene_paths::TABLE);
  EXPECT_FALSE(tree_->is_paused());
  const std::vector<std::string> expected{
      std::string(scene_paths::LOADING), std::string(scene_paths::SPLASH_STARTER),
      std::string(scene_paths::ENTRY_SCREEN), std::string(scene_paths::MAIN_MENU),
      std::string(scene_paths::TABLE)};
  EXPECT_EQ(shown_, expected);
}

TEST(SplashScreenPlayerTest, ReportsAScreenThatEndedBeforeItWasPlayedAndOnlyTheShownOne) {
  // A screen without any clock of its own: it ends exactly when the test calls end().
  class Instant : public SplashScreen {
   public:
    Instant() : SplashScreen("Instant") {}
    void end() { finish(); }
  };
  SceneTree tree;
  auto& player = tree.root().add<SplashScreenPlayer>();
  int reports = 0;
  player.screen_finished.connect([&] { ++reports; });

  auto over = std::make_unique<Instant>();
  // It finishes while nobody listens, so play() has to notice the finished state itself; waiting
  // for the signal would leave the player stuck on this screen.
  over->end();
  player.play(std::move(over));
  EXPECT_EQ(reports, 1);

  auto first = std::make_unique<Instant>();
  // The plain pointer is kept because ownership moves into the player. It is used again below
  // without a frame in between, while the replaced screen still exists.
  Instant* replaced = first.get();
  player.play(std::move(first));
  player.play(std::make_unique<Instant>());
  replaced->end();  // replaced in this frame: no longer the one being played
  EXPECT_EQ(reports, 1);
  static_cast<Instant*>(player.screen())->end();
  EXPECT_EQ(reports, 2);
}

}  // namespace
}  // namespace vorlin
