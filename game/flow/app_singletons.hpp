// The application singletons, which live under /root from before the first scene until the
// program ends.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vorlin {

class PlayerPrefs;
class SceneTree;

// Adds the preferences store first (it does all its work when made, and the others read it),
// then the screen wipe, the window watcher (attach the game window to the tree before, if there
// is one), the move manager, the match coordinator, the sound board and the table's match
// tally.
void install_app_singletons(SceneTree& tree);
// The same with a store made earlier (to open the window in the saved size), and the seed text
// the tables deal from (a fresh one when none is given).
void install_app_singletons(SceneTree& tree, std::unique_ptr<PlayerPrefs> prefs,
                            std::optional<std::string> seed_text = std::nullopt);

}  // namespace vorlin
