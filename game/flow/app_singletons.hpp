// The application singletons, which live under /root from before the first scene until the
// program ends.
#pragma once

#include <memory>

namespace vorlin {

class PlayerPrefs;
class SceneTree;

// Adds the preferences store first (it does all its work when made, and the others read it),
// then the screen wipe, the window watcher (attach the game window to the tree before, if there
// is one), the move manager and the match coordinator and the sound board.
void install_app_singletons(SceneTree& tree);
// The same with a store made earlier (to open the window in the saved size).
void install_app_singletons(SceneTree& tree, std::unique_ptr<PlayerPrefs> prefs);

}  // namespace vorlin
