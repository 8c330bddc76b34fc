// The CPU opponent's answer to "where can this card go": the pile to move it to and the kind of
// move that takes it there (CENTER_ZERO or PILE_MOVE).
#pragma once

#include "game/table/enums.hpp"

namespace vorlin {

class Pile;

struct PileMovement {
  Pile* pile = nullptr;  // not owned: piles live as long as the table
  MoveType move_type = MoveType::PILE_MOVE;
};

}  // namespace vorlin
