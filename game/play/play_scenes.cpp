/*
 * Ties the table's scene path to a factory that builds a new table at each call.
 */
#include "game/play/play_scenes.hpp"

#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "game/play/play_game.hpp"
#include "game/scene_paths.hpp"

namespace vorlin {

void register_play_scenes(SceneTree& tree) {
  // Default options leave the local seat to a person.
  tree.register_scene(std::string(scene_paths::TABLE),
                      [](SceneTree&) { return std::make_unique<PlayGame>(); });
}

}  // namespace vorlin
