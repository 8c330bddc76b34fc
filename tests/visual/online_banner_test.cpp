// The banner of an online table drawn by the real renderer: when the match ends for this table
// it stands across the top, readable over the baize and clear of the buttons. Saves the picture
// for the eye (VORLIN_VISUAL_OUT, or the temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/online_table_watch.hpp"
#include "game/play/play_game.hpp"
#include "game/play/play_scenes.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/window_watcher.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

// A set but empty VORLIN_VISUAL_OUT still counts as given: the path is then empty and the pictures
// go to the working directory, not the temporary one.
std::filesystem::path output_dir() {
  const char* out = std::getenv("VORLIN_VISUAL_OUT");
  return out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
}

void check_banner(Vec2 window_size, const std::string& picture);

TEST(OnlineBannerLook, TheLostMatchIsSaidAcrossTheTopOfTheTable) {
  check_banner({1152, 648}, "vorlin_online_banner");
}

TEST(OnlineBannerLook, TheLostMatchIsSaidAcrossTheTopOfATallTable) {
  check_banner({648, 1152}, "vorlin_online_banner_tall");
}

// ASSERT_* returns from the function it stands in, so this has to return void. A failed one skips
// the remaining steps here, and the tests have nothing after the call.
void check_banner(Vec2 window_size, const std::string& picture) {
  const std::string data_dir = std::filesystem::temp_directory_path() / "vorlin_banner_visual";
  // The final 0 keeps a VORLIN_DATA_DIR that is already set; the temporary directory is only the
  // fallback.
  setenv("VORLIN_DATA_DIR", data_dir.c_str(), 0);
  std::unique_ptr<GameWindow> window = test::open_test_window(Vec2{1152, 648});
  ASSERT_NE(window, nullptr);
  SceneTree tree;
  window->attach(tree);
  tree.add_singleton(std::make_unique<Changer>());
  auto& watcher = tree.add_singleton(std::make_unique<WindowWatcher>());
  // The watcher opens the window in the saved size; the player then gives it another shape.
  window->set_size(window_size);
  tree.advance_frames(2);
  watcher.resize_watch();
  tree.add_singleton(std::make_unique<MoveManager>());
  auto& match = tree.add_singleton(std::make_unique<OnlineMatch>());
  nlohmann::json hands = nlohmann::json::array();
  for (const char* id : {"guest-session", "host-session", "_CPU_1", "_CPU_2"})
    hands.push_back({{"seed", std::string("seed-") + id}, {"id", id}});
  // The match's data and this peer's ids are in place before the scene changes, so the table
  // starts as an online one. The session id equals the first id in the hands.
  match.match_data = {{"hands", hands}};
  match.my_session_id = "guest-session";
  match.my_peer_id = 2;
  register_play_scenes(tree);
  tree.change_scene(std::string(scene_paths::TABLE));
  tree.advance(4.0);
  auto* table = dynamic_cast<PlayGame*>(tree.current_scene());
  ASSERT_NE(table, nullptr);
  // Emitting the signal by hand stands in for a lost host, so no connection is needed.
  match.error.emit("Host has disconnected");
  tree.advance(1.0);
  // Captured and saved before the banner is checked, so a failing check still leaves a picture to
  // look at.
  const Image img = window->capture();
  img.save_png(output_dir() / (picture + ".png"));

  auto* watch = dynamic_cast<OnlineTableWatch*>(table->get_node("OnlineTableWatch"));
  ASSERT_NE(watch, nullptr);
  const ui::Rect2 banner = watch->banner().global_rect();
  EXPECT_GE(banner.position.x, 0.0);
  EXPECT_LE(banner.end().x, img.width());
  for (const ui::Control* other : std::initializer_list<const ui::Control*>{
           &table->main_button(), &table->btn_pause(), &table->current_time_label(),
           &table->elapsed_time_label()}) {
    const ui::Rect2 r = other->global_rect();
    // Two rectangles overlap only when their ranges cross on both axes. The comparisons are
    // strict, so touching edges pass: a banner ending at x = 800 beside a button starting at 800
    // gives 800 < 800, which is false.
    EXPECT_FALSE(banner.position.x < r.end().x && r.position.x < banner.end().x &&
                 banner.position.y < r.end().y && r.position.y < banner.end().y)
        << "the banner leaves " << other->name() << " free";
  }
  int dark = 0, light = 0;
  for (int y = static_cast<int>(banner.position.y); y < static_cast<int>(banner.end().y); ++y)
    for (int x = static_cast<int>(banner.position.x); x < static_cast<int>(banner.end().x); ++x) {
      const Color c = img.get_pixel(x, y);
      // The bool adds 0 or 1. A pixel of (0.1, 0.2, 0.2) sums to 0.5 and counts as dark; a mid
      // grey of 0.5 per channel counts as neither dark nor light.
      dark += c.r + c.g + c.b < 0.6;
      light += c.r > 0.85 && c.g > 0.85 && c.b > 0.85;
    }
  const double area = banner.size.x * banner.size.y;
  // Half the area leaves room for the letters and their blended edges.
  EXPECT_GT(dark, area * 0.5) << "a dark band under the words";
  EXPECT_GT(light, 200) << "light words on it";

  // Read, it goes: the centre's top row shows again.
  tree.advance(OnlineTableWatch::BANNER_SECONDS + OnlineTableWatch::BANNER_FADE_SECONDS);
  // One second had already run since the error, so this looks that much past the end of hold and
  // fade.
  EXPECT_FALSE(watch->banner().visible());
  window->capture().save_png(output_dir() / (picture + "_gone.png"));
  window->detach();
}

}  // namespace
}  // namespace vorlin
