/*
 * Shows nothing of its own: ready() at once changes the scene, to the matchmaking screen when the
 * server option is set and to the splash starter otherwise.
 */
#include "game/flow/loading.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "game/scene_paths.hpp"

namespace vorlin {

Loading::Loading(LaunchOptions options, std::string name)
    : Node(std::move(name)), options_(options) {}

void Loading::ready() {
  SceneTree& tree = get_tree();
  if (!options_.server) {
    log_info("im a game");
    tree.change_scene(std::string(scene_paths::SPLASH_STARTER));
    return;
  }
  log_info("im a server");
  tree.change_scene(std::string(scene_paths::MATCHMAKING));
}

}  // namespace vorlin
