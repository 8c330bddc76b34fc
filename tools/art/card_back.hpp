// Paints the back of a seat's cards: one colour scheme and pattern per seat, with the seat's
// animal (deer, lotus, swan, rhino for seats 1 to 4) in an ornamental frame.
#pragma once

#include "tools/art/canvas.hpp"

namespace vorlin::art {

Canvas draw_card_back(int seat);

}  // namespace vorlin::art
