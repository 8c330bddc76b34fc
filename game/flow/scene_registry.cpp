/*
 * Binds scene paths to small factories, so that a screen can be asked for by its path without the
 * asker knowing its class. The factories hand the new screen over as a unique_ptr, and the
 * SceneTree passed to them goes unused. Loading is the one that carries state, the launch options.
 * The scenes of play are added last, by their own function.
 */
#include "game/flow/scene_registry.hpp"

#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "game/character/character_editor.hpp"
#include "game/flow/entry_screen.hpp"
#include "game/flow/loading.hpp"
#include "game/flow/logo_splash.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/splash_starter.hpp"
#include "game/lobby/matchmaking_screen.hpp"
#include "game/play/play_scenes.hpp"
#include "game/sample/color_sample_screen.hpp"
#include "game/scene_paths.hpp"

namespace vorlin {

void register_scenes(SceneTree& tree, const LaunchOptions& options) {
  using namespace scene_paths;
  // Captured by value because a caller who leaves the options out binds the reference to a
  // temporary that ends with this call; a factory run later would read a dead object.
  tree.register_scene(std::string(LOADING),
                      [options](SceneTree&) { return std::make_unique<Loading>(options); });
  tree.register_scene(std::string(SPLASH_STARTER),
                      [](SceneTree&) { return std::make_unique<SplashStarter>(); });
  tree.register_scene(std::string(SPLASH_SCREEN),
                      [](SceneTree&) -> std::unique_ptr<Node> { return make_splash_screen(); });
  tree.register_scene(std::string(ENTRY_SCREEN),
                      [](SceneTree&) { return std::make_unique<EntryScreen>(); });
  tree.register_scene(std::string(MAIN_MENU),
                      [](SceneTree&) { return std::make_unique<MainMenu>(); });
  tree.register_scene(std::string(MATCHMAKING),
                      [](SceneTree&) { return std::make_unique<MatchmakingScreen>(); });
  tree.register_scene(std::string(CHARACTER_EDITOR),
                      [](SceneTree&) { return std::make_unique<CharacterEditor>(); });
  tree.register_scene(std::string(SAMPLE),
                      [](SceneTree&) { return std::make_unique<ColorSampleScreen>(); });
  register_play_scenes(tree);
}

}  // namespace vorlin
