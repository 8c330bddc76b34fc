// Messages on screen: a damaged preferences file reported at start, the bar every scene gets,
// a click that dismisses a message, and messages that go by themselves, paused or not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/label.hpp"
#include "game/flow/app_singletons.hpp"
#include "game/shell/notices.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

TEST(Notices, ADamagedPreferencesFileIsReportedOnScreenUntilDismissed) {
  const fs::path dir = fs::temp_directory_path() / ("vorlin-notices-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::ScopedEnv data("VORLIN_DATA_DIR", dir.string());
  test::ScopedEnv resources("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES);
  ASSERT_TRUE(write_file_atomic(dir / "player_prefs.json", "{ not json"));

  LogCapture quiet;
  SceneTree tree;
  install_app_singletons(tree);
  ASSERT_NE(tree.find_singleton<Notices>(), nullptr);
  Notices& notices = *tree.find_singleton<Notices>();
  ASSERT_EQ(notices.shown().size(), 1u);
  EXPECT_NE(notices.shown()[0].text.find("player_prefs.json.damaged"), std::string::npos)
      << notices.shown()[0].text;

  // The first scene shows it; a click on it takes it away, a click elsewhere does not.
  tree.change_scene_to(std::make_unique<Node>("scene"));
  tree.advance_frames(2);
  auto* line = dynamic_cast<ui::Label*>(tree.current_scene()->find_child("Notice1"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), notices.shown()[0].text);
  tree.push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, true, {2, 2}}));
  tree.advance_frames(1);
  EXPECT_EQ(notices.shown().size(), 1u);
  tree.push_input(
      InputEvent(MouseButtonEvent{MouseButton::LEFT, true, line->global_rect().center()}));
  tree.advance_frames(2);
  EXPECT_TRUE(notices.shown().empty());
  EXPECT_EQ(tree.current_scene()->find_child("Notice1"), nullptr);

  // Later messages go by themselves, also while the game is paused; a few at most show.
  for (int i = 0; i < 5; ++i) notify_player(tree, "message " + std::to_string(i));
  EXPECT_EQ(notices.shown().size(), Notices::MAX_SHOWN);
  EXPECT_EQ(notices.shown().back().text, "message 4");
  tree.advance_frames(1);
  auto* last = dynamic_cast<ui::Label*>(tree.current_scene()->find_child("Notice3"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text(), "message 4");
  tree.set_paused(true);
  tree.advance(Notices::SHOW_SECONDS + 0.5, 1.0 / 15);
  EXPECT_TRUE(notices.shown().empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlin
