// One move as the model knows it: the record's kind and flags with its card, piles and seat
// turned into numbers. A move record names these by object path on the wire; the door turns the
// paths into these numbers once, when the record enters the model.
#pragma once

#include "game/model/enums.hpp"
#include "game/model/table_ids.hpp"

namespace vorlin::model {

// A path the record did carry that names nothing at this table (NO_ID: the record carried none).
inline constexpr int UNKNOWN_ID = -2;

struct TableMove {
  MoveType type = MoveType::PILE_MOVE;
  // Whose move: the seat its record was made for, the key of its history. NO_ID or UNKNOWN_ID
  // when the record names no seat of this table.
  SeatIndex seat = NO_ID;
  CardId card = NO_ID;
  PileId from = NO_ID;
  PileId to = NO_ID;
  // Cards a turn of the deal pile took; 0 on every other move.
  int taken = 0;
  // Takes back the move it describes.
  bool reverse = false;
  // Part of the opening (stacking and dealing the decks), which every peer makes itself.
  bool opening = false;

  bool operator==(const TableMove&) const = default;
};

// A round's end without a calling seat's score pile: ended by force.
constexpr bool is_forced_end(const TableMove& move) {
  return move.type == MoveType::ROUND_OVER && move.from == NO_ID;
}

// The stacking and dealing records: applied at once, never judged by the play rules, never in a
// history.
constexpr bool is_opening(const TableMove& move) {
  return move.opening || move.type == MoveType::NONE ||
         (move.type == MoveType::DEAL && move.card != NO_ID);
}

}  // namespace vorlin::model
