/*
 * Judges moves against the table and carries them out. apply_move sends a move through
 * refuse_forward or refuse_reverse, which only read the state, and changes the table through
 * StateWriter only when no reason came back. Forward moves join their seat's history, and a
 * take-back must match the last entry there before it is undone and removed. The opening and
 * lay_out bypass the play rules and the history, while open_play ends the dealing phase that holds
 * ordinary moves back.
 */
#include "game/model/table_moves.hpp"

#include <algorithm>

#include "game/model/laying_rule.hpp"

namespace vorlin::model {

namespace {

// A zero pile belongs to no seat, so it is nobody's own.
bool owns_pile(const TableMove& move, PileId pile) {
  return is_pile(pile) && seat_of_pile(pile) == move.seat;
}

// The seat's own pile of the kind, or why not.
Refusal refuse_unless_own(const TableMove& move, PileId pile, PILE_TYPE kind, const char* role) {
  // The range comes first because kind_of works out a kind for any number, even NO_ID.
  if (!is_pile(pile)) return std::string("it names no ") + role + " pile";
  if (kind_of(pile) != kind)
    return std::string("its ") + role + " pile is a " + std::string(to_string(kind_of(pile))) +
           " pile, not a " + std::string(to_string(kind)) + " pile";
  if (!owns_pile(move, pile)) return std::string("its ") + role + " pile is another seat's";
  return std::nullopt;
}

// The card leaves the top of one of its seat's piles that cards are played from.
Refusal refuse_played_card(const TableState& state, const TableMove& move) {
  // This must precede owner_of: -1 / 40 is 0 in integer division, so NO_ID would pass as a card of
  // the first seat.
  if (!is_card(move.card)) return "it names no card";
  if (owner_of(move.card) != move.seat) return "the card is another seat's";
  if (!is_pile(move.from)) return "it names no source pile";
  if (!owns_pile(move, move.from)) return "its source pile is another seat's";
  const PILE_TYPE kind = kind_of(move.from);
  if (!is_played_from(kind))
    return "no card is played from a " + std::string(to_string(kind)) + " pile";
  // An empty pile has no top and so never matches.
  if (state.top(move.from) != move.card) return "the card is not on top of its source pile";
  return std::nullopt;
}

// An empty pile passes no top to lays_on, which then applies its rule for a first card.
bool takes_by_rule(const TableState& state, CardId card, PileId pile) {
  std::optional<CardFace> top;
  if (const std::optional<CardId> under = state.top(pile)) top = face_of(*under);
  return lays_on(face_of(card), kind_of(pile), top);
}

Refusal refuse_pile_move(const TableState& state, const TableMove& move) {
  if (Refusal played = refuse_played_card(state, move)) return played;
  if (!is_pile(move.to)) return "it names no destination pile";
  if (move.to == move.from) return "its source and destination are one pile";
  // Wood piles are for their own seat only, while an open zero pile takes cards from every seat.
  const bool own_wood = kind_of(move.to) == PILE_TYPE::WOOD && owns_pile(move, move.to);
  const bool open_zero = is_zero_pile(move.to) && state.is_open(move.to);
  if (!own_wood && !open_zero)
    return "its destination is neither its own wood pile nor an open zero pile";
  if (!takes_by_rule(state, move.card, move.to)) return "the laying rule refuses the card there";
  return std::nullopt;
}

Refusal refuse_center_zero(const TableState& state, const TableMove& move) {
  if (Refusal played = refuse_played_card(state, move)) return played;
  if (value_of(move.card) != 0) return "only a 0 opens a zero pile";
  // Zero piles open in one fixed order, so the move must name exactly the next one. A move made
  // for a pile that another seat has opened meanwhile is refused here.
  const std::optional<PileId> next = state.next_zero_pile();
  if (!next) return "no zero pile is left to open";
  if (move.to != *next) return "the next zero pile to open is another one";
  return std::nullopt;
}

// A deal pile's active pile is the one beside it at the same seat.
PileId active_beside(PileId deal) {
  // The pile must be a seat's, or the dereference has no value; callers check that first. For the
  // second seat, deal pile 6 gives active pile 7.
  return seat_pile(*seat_of_pile(deal), PileSlot::ACTIVE);
}

// The number of cards is not judged here; apply_forward records how many were taken.
Refusal refuse_turn(const TableMove& move) {
  if (Refusal deal = refuse_unless_own(move, move.from, PILE_TYPE::DEAL, "source")) return deal;
  if (move.to != active_beside(move.from))
    return "its destination is not the deal pile's active pile";
  return std::nullopt;
}

Refusal refuse_turn_over(const TableState& state, const TableMove& move) {
  if (Refusal deal = refuse_unless_own(move, move.to, PILE_TYPE::DEAL, "destination")) return deal;
  if (move.from != active_beside(move.to)) return "its source is not the deal pile's active pile";
  // Turning over carries no count, so a take-back could not tell cards already lying there from
  // those that came back.
  if (!state.cards(move.to).empty()) return "the deal pile still holds cards";
  return std::nullopt;
}

// The deal pile's top goes under it: the pile is its own source, so that the take-back, which
// reads both, finds the same pile.
Refusal refuse_pop_top(const TableMove& move) {
  if (Refusal deal = refuse_unless_own(move, move.to, PILE_TYPE::DEAL, "destination")) return deal;
  if (move.from != move.to) return "its source is not its deal pile";
  return std::nullopt;
}

// A field the move's kind does not read still goes into the seat's history, and a history must
// name only what is at this table or nothing.
bool names_what_is_not_here(const TableMove& move) {
  return move.card == UNKNOWN_ID || move.from == UNKNOWN_ID || move.to == UNKNOWN_ID;
}

Refusal refuse_round_over(const TableState& state, const TableMove& move) {
  // A forced end is accepted even while the seats are still being dealt; the checks below are for
  // a seat that calls the end.
  if (is_forced_end(move)) return std::nullopt;
  if (Refusal score = refuse_unless_own(move, move.from, PILE_TYPE::SCORE, "source")) return score;
  if (state.phase() != Phase::OPEN) return "the seats have not all been dealt yet";
  if (!state.cards(move.from).empty()) return "the seat's score pile still holds cards";
  return std::nullopt;
}

// The seat is left out because the history is already looked up by seat, and `reverse` because it
// differs between a move and its take-back. The count matters only for a deal: taking back 3 cards
// does not match a turn that took 2.
bool same_move(const TableMove& a, const TableMove& b) {
  return a.type == b.type && a.card == b.card && a.from == b.from && a.to == b.to &&
         (a.type != MoveType::DEAL || a.taken == b.taken);
}

// Expects a move that refuse_forward has passed, and checks nothing again.
void apply_forward(TableState& state, TableMove& move) {
  StateWriter write(state);
  switch (move.type) {
    case MoveType::PILE_MOVE:
      write.push_top(move.card, move.to, Face::UP);
      break;
    case MoveType::CENTER_ZERO:
      write.push_top(move.card, move.to, Face::UP);
      write.open_next_zero_pile();
      break;
    case MoveType::DEAL:
      // The count may be below CARDS_PER_DEAL. It is written into the move before the move joins
      // the history, so that the take-back returns just as many.
      move.taken = write.move_top(CARDS_PER_DEAL, move.from, move.to, Face::UP);
      break;
    case MoveType::REV_DEAL:
      write.turn_over_onto(move.from, move.to, Face::DOWN);
      break;
    case MoveType::POP_TOP:
      // With fewer than two cards nothing changes, yet the move still joins the history and can be
      // taken back.
      if (state.cards(move.to).size() >= 2)
        write.insert_bottom(*state.top(move.to), move.to, state.face(*state.top(move.to)));
      break;
    case MoveType::ROUND_OVER:
      // The owner of the named score pile becomes the caller; a forced end has none.
      write.set_phase(Phase::OVER, is_pile(move.from) ? seat_of_pile(move.from) : std::nullopt);
      break;
    case MoveType::NONE:
    case MoveType::REVERSE:
      return;
  }
  // A round ended by force in the name of no seat of this table joins no history.
  if (is_seat(move.seat)) write.push_history(move);
}

// Given back to the move's source, taken from its destination.
void apply_reverse(TableState& state, const TableMove& move) {
  StateWriter write(state);
  switch (move.type) {
    case MoveType::PILE_MOVE:
      write.push_top(move.card, move.from, Face::UP);
      break;
    case MoveType::CENTER_ZERO:
      write.push_top(move.card, move.from, Face::UP);
      // A pile that still holds cards stays open: closing it would strand them.
      if (state.is_open(move.to) && state.cards(move.to).empty()) write.close_zero_pile(move.to);
      break;
    case MoveType::DEAL:
      // Undoes the turn with the recorded count, cards going back face down.
      write.move_top(std::clamp(move.taken, 0, CARDS_PER_DEAL), move.to, move.from, Face::DOWN);
      break;
    case MoveType::REV_DEAL:
      write.turn_over_onto(move.to, move.from, Face::UP);
      break;
    case MoveType::POP_TOP:
      // The same size test as in apply_forward, so a move that changed nothing is undone by
      // changing nothing. The front of the list is the pile's bottom.
      if (state.cards(move.to).size() >= 2) {
        const CardId bottom = state.cards(move.to).front();
        write.push_top(bottom, move.to, state.face(bottom));
      }
      break;
    case MoveType::NONE:
    case MoveType::ROUND_OVER:
    case MoveType::REVERSE:
      return;
  }
  // Runs only after a real take-back, so the seat's move before this one becomes the next that can
  // be taken back.
  write.pop_history(move.seat);
}

}  // namespace

// The tests common to all kinds run first, so the functions for each kind can rely on an open
// round and a seat of this table. The round's end is the exception: it may come before play opens,
// and when forced it may name no seat.
Refusal refuse_forward(const TableState& state, const TableMove& move) {
  if (is_opening(move)) return "it is an opening record, which every peer makes itself";
  if (names_what_is_not_here(move)) return "it names something that is not at this table";
  if (state.phase() == Phase::OVER) return "the round is over";
  if (move.type != MoveType::ROUND_OVER && state.phase() != Phase::OPEN)
    return "the seats have not all been dealt yet";
  if (!is_seat(move.seat) && !is_forced_end(move)) return "it names no seat of this table";
  switch (move.type) {
    case MoveType::PILE_MOVE:
      return refuse_pile_move(state, move);
    case MoveType::CENTER_ZERO:
      return refuse_center_zero(state, move);
    case MoveType::DEAL:
      return refuse_turn(move);
    case MoveType::REV_DEAL:
      return refuse_turn_over(state, move);
    case MoveType::POP_TOP:
      return refuse_pop_top(move);
    case MoveType::ROUND_OVER:
      return refuse_round_over(state, move);
    case MoveType::NONE:
    case MoveType::REVERSE:
      break;
  }
  return "no move is of that kind";
}

// Only a seat's latest move can be taken back, so its moves unwind in the reverse of the order
// they were made.
Refusal refuse_reverse(const TableState& state, const TableMove& move) {
  if (state.phase() == Phase::OVER) return "the round is over";
  const TableMove* undone = state.last_move(move.seat);
  if (!undone) return "the seat has no move to take back";
  if (!same_move(move, *undone)) return "it is not the seat's last move";
  switch (move.type) {
    case MoveType::PILE_MOVE:
    case MoveType::CENTER_ZERO:
      if (!is_card(move.card) || !is_pile(move.from) || !is_pile(move.to))
        return "it names no card, source or destination";
      // Another seat may have built on it: once a 5 lies on the 4 this seat put on a zero pile,
      // the 4 stays.
      if (state.top(move.to) != move.card) return "the card is no longer on top where it went";
      return std::nullopt;
    case MoveType::DEAL:
      if (!is_pile(move.from) || !is_pile(move.to)) return "it names no deal pile or active pile";
      // If the turn took 3 cards and the active pile now holds 2, the deal cannot be restored.
      if (std::ssize(state.cards(move.to)) < move.taken) return "the turned cards are gone";
      return std::nullopt;
    case MoveType::REV_DEAL:
    case MoveType::POP_TOP:
      if (!is_pile(move.to) || !is_pile(move.from)) return "it names no deal pile or active pile";
      return std::nullopt;
    case MoveType::ROUND_OVER:
      return "the round's end is not taken back";
    case MoveType::NONE:
    case MoveType::REVERSE:
      break;
  }
  return "no move of that kind is taken back";
}

// The judging finishes before anything is written, so a refused move leaves both the table and the
// record unchanged.
Refusal apply_move(TableState& state, TableMove& move) {
  if (move.reverse) {
    if (Refusal reason = refuse_reverse(state, move)) return reason;
    apply_reverse(state, move);
  } else {
    if (Refusal reason = refuse_forward(state, move)) return reason;
    apply_forward(state, move);
  }
  return std::nullopt;
}

// Neither the laying rule nor the phase is consulted, and no history is written. Stacking slips
// each card under the pile face down; any other opening record lays its card on top face up.
Refusal apply_opening(TableState& state, const TableMove& move) {
  if (!is_card(move.card) || !is_pile(move.to)) return "an opening record names no card or pile";
  StateWriter write(state);
  if (move.type == MoveType::NONE)
    write.insert_bottom(move.card, move.to, Face::DOWN);
  else
    write.push_top(move.card, move.to, Face::UP);
  return std::nullopt;
}

// Sets a card down without asking whose it is or whether the laying rule allows it. Without a pile
// the card leaves the table.
Refusal lay_out(TableState& state, CardId card, std::optional<PileId> pile) {
  if (!is_card(card)) return "it names no card";
  StateWriter write(state);
  if (!pile) {
    write.take_off(card);
    return std::nullopt;
  }
  if (!is_pile(*pile)) return "it names no pile";
  if (is_zero_pile(*pile) && !state.is_open(*pile)) {
    // Opening a later pile would leave a gap: while pile 26 is next, 27 is refused and 26 is
    // opened on the spot.
    if (state.next_zero_pile() != *pile) return "zero piles open only in their opening order";
    write.open_next_zero_pile();
  }
  write.push_top(card, *pile, Face::UP);
  return std::nullopt;
}

void open_play(TableState& state) {
  // Calling this again, or after the round is over, changes nothing, so a finished round cannot
  // reopen.
  if (state.phase() == Phase::DEALING) StateWriter(state).set_phase(Phase::OPEN);
}

// Says nothing about who may pick the card up, since no seat is asked for; it must be the top of a
// pile that cards are played from, while play is open.
bool is_pickable(const TableState& state, CardId card) {
  if (!is_card(card) || state.phase() != Phase::OPEN) return false;
  const std::optional<PileId> pile = state.pile_of(card);
  if (!pile || state.top(*pile) != card) return false;
  return is_played_from(kind_of(*pile));
}

}  // namespace vorlin::model
