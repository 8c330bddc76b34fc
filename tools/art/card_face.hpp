// Paints one card face: colour border, corner indices with a large value, the animal and the
// colour's own mark (so the colour is never told by hue alone), and the animal with its large
// value in the middle.
#pragma once

#include "tools/art/canvas.hpp"
#include "tools/art/card_identity.hpp"
#include "tools/art/font.hpp"
#include "tools/art/palette.hpp"

namespace vorlin::art {

// A card is 0.6 by 0.9 table units; faces and backs keep that 2:3 shape.
inline constexpr int kCardWidth = 256;
inline constexpr int kCardHeight = 384;

Canvas draw_card_face(const FaceIdentity& card, const Font& font,
                      const SuitPalette& palette = kSuits);

// The mark of a colour, about `size` units across around `centre`: blue a disc, green a
// triangle, red a square standing on its corner, yellow a star.
Shape colour_mark(int colour, Vec centre, double size);

}  // namespace vorlin::art
