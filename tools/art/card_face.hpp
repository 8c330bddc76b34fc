// Paints one card face: colour border, corner indices with value and animal, and the animal
// with its large value in the middle.
#pragma once

#include "tools/art/canvas.hpp"
#include "tools/art/card_identity.hpp"
#include "tools/art/font.hpp"

namespace vorlin::art {

// A card is 0.6 by 0.9 table units; faces and backs keep that 2:3 shape.
inline constexpr int kCardWidth = 256;
inline constexpr int kCardHeight = 384;

Canvas draw_card_face(const FaceIdentity& card, const Font& font);

}  // namespace vorlin::art
