// Every screen of the program, registered with the tree under its scene path.
#pragma once

#include "game/flow/launch_options.hpp"

namespace vorlin {

class SceneTree;

// Registers the start-up, splash, entry and main menu screens and every other screen this build
// has (the table). The main menu offers only the screens registered here.
void register_scenes(SceneTree& tree, const LaunchOptions& options = {});

}  // namespace vorlin
