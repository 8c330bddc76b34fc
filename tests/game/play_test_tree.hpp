// A headless tree for the table scene's tests: the application singletons the table talks to
// (without the preferences store), the table's scene registered, and the data folder kept apart
// from the real one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/play/play_scenes.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin::test {

struct PlayTree {
  PlayTree() {
    ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
    const std::string data_dir = std::filesystem::temp_directory_path() / "vorlin_play_tests";
    ::setenv("VORLIN_DATA_DIR", data_dir.c_str(), 0);
    tree.add_singleton(std::make_unique<Changer>());
    tree.add_singleton(std::make_unique<WindowWatcher>());
    manager = &tree.add_singleton(std::make_unique<MoveManager>());
    match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    manager->set_clock([this] { return static_cast<std::int64_t>(tree.time()); });
    register_play_scenes(tree);
  }

  // Switches to a fresh table and runs the frame that sets it up.
  PlayGame& open() {
    tree.change_scene(std::string(scene_paths::TABLE));
    tree.set_paused(false);
    tree.advance_frames(1);
    return dynamic_cast<PlayGame&>(*tree.current_scene());
  }

  SceneTree tree;
  MoveManager* manager = nullptr;
  OnlineMatch* match = nullptr;
};

}  // namespace vorlin::test
