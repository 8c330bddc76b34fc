// The rules of play over the model and the moves' effects. Only the bookkeeping counts (which
// pile lists which card, which zero piles are open, whose card and piles they are, the laying
// rule, the round's phase), never how far a card's flight has got, so every peer, whatever its
// frame rate, judges the same move alike.
#pragma once

#include <optional>
#include <string>

#include "game/model/table_move.hpp"
#include "game/model/table_state.hpp"

namespace vorlin::model {

using Refusal = std::optional<std::string>;

// Why the move may not be applied forward, or none when it may. Opening moves are refused here:
// every peer makes them itself, and they go through apply_opening.
Refusal refuse_forward(const TableState& state, const TableMove& move);

// Why the reversal may not be applied, or none when it may. Only the seat's last applied move
// can be taken back, and only while what it did still stands on the table.
Refusal refuse_reverse(const TableState& state, const TableMove& move);

// Judges the move (forward, or its reversal when `move.reverse`) and, when it is legal, applies
// it: the piles change, and it joins its seat's history (a reversal takes the seat's last move
// out). A turn of the deal pile writes into `move.taken` how many cards it moved, so that its
// undo takes back exactly those. Gives the refusal, and then the state is unchanged.
Refusal apply_move(TableState& state, TableMove& move);

// A stacking or dealing move of the opening: a NONE puts its card at the bottom of its pile,
// face down; a dealt card goes on top, face up. Refused only when it names no card or pile.
Refusal apply_opening(TableState& state, const TableMove& move);

// Sets a card down outside the round's moves, at once: on top of `pile`, face up, or with no
// pile off the table. For a table laid out directly rather than dealt. A zero pile opens when
// the card is laid on it, so it must be the one that opens next or already open.
Refusal lay_out(TableState& state, CardId card, std::optional<PileId> pile);

// Every seat has been dealt: play opens (a table already over stays over).
void open_play(TableState& state);

// Cards are played from the active, wood and score piles, never from a deal or zero pile.
constexpr bool is_played_from(PILE_TYPE kind) {
  return kind == PILE_TYPE::PLAY || kind == PILE_TYPE::WOOD || kind == PILE_TYPE::SCORE;
}

// Could this seat's player pick the card up: it lies on top of one of the piles that cards are
// played from (active, wood or score pile) while play is open.
bool is_pickable(const TableState& state, CardId card);

}  // namespace vorlin::model
