// Registers the table scene and the local pointer's scene with the tree.
#pragma once

namespace vorlin {

class SceneTree;

// "scenes/main", the table with the local player nearest and CPU opponents in the empty seats.
void register_play_scenes(SceneTree& tree);

}  // namespace vorlin
