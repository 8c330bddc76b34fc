/*
 * Registers the program-wide singletons on the scene tree in one fixed order. The one-argument
 * form makes its own preferences store and leaves the seed text to its default, so both forms run
 * through the same list.
 */
#include "game/flow/app_singletons.hpp"

#include <memory>

#include "engine/core/scene_tree.hpp"
#include "game/audio/sound_board.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/notices.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin {

void install_app_singletons(SceneTree& tree) {
  install_app_singletons(tree, std::make_unique<PlayerPrefs>());
}

void install_app_singletons(SceneTree& tree, std::unique_ptr<PlayerPrefs> prefs,
                            std::optional<std::string> seed_text) {
  const PlayerPrefs& saved = tree.add_singleton(std::move(prefs));
  tree.add_singleton(std::make_unique<Changer>());
  tree.add_singleton(std::make_unique<WindowWatcher>());
  tree.add_singleton(std::make_unique<MoveManager>());
  tree.add_singleton(std::make_unique<Online>());
  tree.add_singleton(std::make_unique<OnlineMatch>());
  tree.add_singleton(std::make_unique<SoundBoard>());
  Notices& notices = tree.add_singleton(std::make_unique<Notices>());
  // The store is added before Notices exists, so it keeps its damage report until now, when there
  // is a Notices to post it to.
  if (const auto& damaged = saved.damaged_notice()) notices.post(*damaged);
  tree.add_singleton(std::make_unique<MatchTally>(std::move(seed_text)));
}

}  // namespace vorlin
