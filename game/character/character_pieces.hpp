// The character's wardrobe, built in code from simple shapes: one CharacterPiece per catalogue
// name (accessories, heads, eyes, mouths, bodies), all added to the skeleton, all visible until a
// look is shown.
#pragma once

#include "game/character/character_skeleton.hpp"

namespace vorlin {

void build_character_pieces(CharacterSkeleton& skeleton, const CharacterBones& bones);

}  // namespace vorlin
