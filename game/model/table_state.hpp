// The table's truth as plain data: which pile lists which card, bottom first, which side each
// card shows, which zero piles are open and which opens next, each seat's history of applied
// moves, and where the round stands. Everything on screen is drawn from this; it changes only
// through the verbs of table_moves.hpp (and a checked snapshot), so it always holds together.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/model/table_ids.hpp"
#include "game/model/table_move.hpp"

namespace vorlin::model {

enum class Face : std::uint8_t { DOWN, UP };

// Dealing: the seats stack and deal their decks, nobody plays yet. Open: every seat has been
// dealt and plays. Over: a seat called the round, or it was ended by force.
enum class Phase : std::uint8_t { DEALING, OPEN, OVER };

std::string_view to_string(Phase phase);

class TableState {
 public:
  // A new table: no card listed anywhere yet, every card face down, no zero pile open.
  TableState();

  // Bottom first, top last.
  std::span<const CardId> cards(PileId pile) const { return piles_.at(pile); }
  std::optional<CardId> top(PileId pile) const;
  // The pile that lists the card, or none before the card is stacked.
  std::optional<PileId> pile_of(CardId card) const;
  Face face(CardId card) const { return faces_.at(card); }

  // The open zero piles, in the order in which they were opened.
  std::span<const PileId> open_zero_piles() const { return open_zero_; }
  bool is_open(PileId zero) const;
  // The zero pile the next 0 opens: the first one in opening order that is not open; none when
  // every one is.
  std::optional<PileId> next_zero_pile() const;

  // The seat's applied moves, oldest first; an undo takes the last one out again.
  std::span<const TableMove> history(SeatIndex seat) const { return histories_.at(seat); }
  const TableMove* last_move(SeatIndex seat) const;

  Phase phase() const { return phase_; }
  // Over: the seat that called the round, or none when it was ended by force.
  std::optional<SeatIndex> caller() const { return caller_; }

  bool operator==(const TableState&) const = default;

 private:
  friend class StateWriter;

  std::array<std::vector<CardId>, PILE_COUNT> piles_{};
  std::array<Face, TABLE_CARD_COUNT> faces_{};
  // Kept beside the lists so that a card is found without a search; always agrees with them.
  std::array<PileId, TABLE_CARD_COUNT> pile_of_{};
  std::vector<PileId> open_zero_;
  std::array<std::vector<TableMove>, SEAT_COUNT> histories_{};
  Phase phase_ = Phase::DEALING;
  std::optional<SeatIndex> caller_;
};

// The few verbs that change a state, for the move functions and the snapshot reader alone. Each
// keeps the lists and the card-to-pile index in step.
class StateWriter {
 public:
  explicit StateWriter(TableState& state) : s_(state) {}

  // The card is listed on top (or at the bottom) of `pile`, and no longer where it was.
  void push_top(CardId card, PileId pile, Face face);
  void insert_bottom(CardId card, PileId pile, Face face);
  // The card is listed nowhere any more (a table laid out directly takes it off).
  void take_off(CardId card) { unlist(card); }
  // The top `count` cards (fewer when fewer), from the top down, each pushed onto `onto`, so
  // that the deepest of them ends on top there. Gives how many moved.
  int move_top(int count, PileId from, PileId onto, Face face);
  // Every card of `from`, bottom first, each put at the bottom of `onto`: the block lands
  // turned over, its bottom card on top.
  void turn_over_onto(PileId from, PileId onto, Face face);
  void open_next_zero_pile();
  // Opens this zero pile next in the opening order (a snapshot's own order).
  void open_zero_pile(PileId zero);
  // A zero pile emptied by an undo closes again; the next 0 goes to the first closed pile.
  void close_zero_pile(PileId zero);
  void push_history(const TableMove& move);
  void pop_history(SeatIndex seat);
  void set_phase(Phase phase, std::optional<SeatIndex> caller = std::nullopt);

 private:
  void unlist(CardId card);
  TableState& s_;
};

}  // namespace vorlin::model
