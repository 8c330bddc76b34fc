// What a table the game server orders shows when connections come and go, drawn by the real
// renderer: "Reconnecting…" while this peer's connection is down, and at another's table who
// dropped out and that the computer plays for them. Saves the pictures for the eye
// (VORLIN_VISUAL_OUT, or the temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/label.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online.hpp"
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

std::filesystem::path output_dir() {
  const char* out = std::getenv("VORLIN_VISUAL_OUT");
  return out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
}

// Joining takes a relay, but what the match sends is dropped here; the server's side is played by
// passing messages to receive_relayed.
struct NoRelay : MatchRelay {
  void send(std::int64_t, const std::string&) override {}
};

// The body travels as JSON text and the op as a plain integer. The match id is the one the test
// joins with.
MatchData from_server(ServerOp op, const nlohmann::json& body) {
  return {.match_id = "m1.", .presence = {}, .op_code = static_cast<std::int64_t>(op),
          .data = body.dump()};
}

// With ann_here false, Ann's session_id is empty and present is false, while her seat stays
// "s-ann": the seat outlives the connection. Nothing else differs between the two forms, so a
// change in the banner comes from her alone.
nlohmann::json seats(bool ann_here) {
  auto player = [](const char* user, const char* name, const char* seat, bool here) {
    return nlohmann::json{{"user_id", user}, {"username", name},
                          {"session_id", here ? seat : ""}, {"seat", seat},
                          {"present", here}, {"ready", true}};
  };
  return {{"tb", 1}, {"cpu_runner", "s-me"},
          {"players", {player("u-me", "me", "s-me", true), player("u-ann", "Ann", "s-ann", ann_here)}}};
}

TEST(OnlineReconnectLook, ReconnectingAndADroppedPlayerAreSaidAcrossTheTop) {
  const std::string data_dir = std::filesystem::temp_directory_path() / "vorlin_reconnect_visual";
  // An already set VORLIN_DATA_DIR wins over this directory.
  setenv("VORLIN_DATA_DIR", data_dir.c_str(), 0);
  std::unique_ptr<GameWindow> window = test::open_test_window(Vec2{1152, 648});
  ASSERT_NE(window, nullptr);
  SceneTree tree;
  window->attach(tree);
  tree.add_singleton(std::make_unique<Changer>());
  tree.add_singleton(std::make_unique<WindowWatcher>());
  tree.add_singleton(std::make_unique<MoveManager>());
  auto& online = tree.add_singleton(std::make_unique<Online>(NakamaServerSettings{}));
  auto& match = tree.add_singleton(std::make_unique<OnlineMatch>());
  // The user, session and name given here are those of the first player in seats(), which is how
  // this peer's own seat can be told from Ann's.
  match.join_ordered(std::make_shared<NoRelay>(), "m1.", {"u-me", "s-me", "me"});
  nlohmann::json hands = nlohmann::json::array();
  for (const char* id : {"s-me", "s-ann", "_CPU_1", "_CPU_2"})
    hands.push_back({{"seed", std::string("seed-") + id}, {"id", id}});
  // Ann is present in this first seating, before the table exists, so the later message without
  // her is a change and not the starting state.
  match.receive_relayed(from_server(ServerOp::SEATS, seats(true)));
  match.match_data = {{"hands", hands}};
  register_play_scenes(tree);
  tree.change_scene(std::string(scene_paths::TABLE));
  tree.advance(4.0);
  auto* table = dynamic_cast<PlayGame*>(tree.current_scene());
  ASSERT_NE(table, nullptr);
  auto* watch = dynamic_cast<OnlineTableWatch*>(table->get_node("OnlineTableWatch"));
  ASSERT_NE(watch, nullptr);

  // The state is announced by hand; no server is contacted.
  online.connection_changed.emit(ConnectionState::RECONNECTING);
  // Two seconds longer than BANNER_SECONDS, so a banner that merely ran its usual time would not
  // pass for one that waits on the connection.
  tree.advance(OnlineTableWatch::BANNER_SECONDS + 2.0);
  EXPECT_TRUE(watch->banner().visible()) << "it stays while the connection is down";
  EXPECT_EQ(watch->banner().text(), OnlineTableWatch::RECONNECTING);
  EXPECT_TRUE(match.is_online()) << "the table waits";
  window->capture().save_png(output_dir() / "vorlin_reconnecting.png");

  online.connection_changed.emit(ConnectionState::CONNECTED);
  tree.advance(0.5);
  // Only part of the text is compared, which leaves the words around it free to change.
  EXPECT_NE(watch->banner().text().find("back at the table"), std::string::npos);

  // This peer is connected again by now, so the banner has to move on from its own return to Ann's
  // absence.
  match.receive_relayed(from_server(ServerOp::SEATS, seats(false)));
  tree.advance(1.0);
  EXPECT_EQ(watch->banner().text(),
            "Ann dropped out; the computer plays for them until they are back.");
  window->capture().save_png(output_dir() / "vorlin_player_dropped.png");
  // The same seating as at the start, yet it is news now because Ann was away in the message
  // before. The half second is enough for the new text to replace the old, with no wait for the
  // earlier banner to run out.
  match.receive_relayed(from_server(ServerOp::SEATS, seats(true)));
  tree.advance(0.5);
  EXPECT_EQ(watch->banner().text(), "Ann is back.");
  // The window lets go of the tree while both still exist; the tree, declared later, is destroyed
  // first.
  window->detach();
}

}  // namespace
}  // namespace vorlin
