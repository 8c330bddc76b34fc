// The character's animation clips, keyframed on the rig's bones: one clip per name in the
// animations catalogue. None of them loops by itself; the character replays them when its loop
// box is checked.
#pragma once

#include "game/character/character_skeleton.hpp"

namespace vorlin {

class ClipPlayer;

void add_character_clips(ClipPlayer& player, const CharacterBones& bones);

}  // namespace vorlin
