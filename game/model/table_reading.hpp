// What the rest of the game asks of the model: the moves a seat could make now, the round's
// score, the table's fingerprint and whether its bookkeeping holds.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/model/table_move.hpp"
#include "game/model/table_state.hpp"

namespace vorlin::model {

// Every move the seat could make on the table as it stands, each of which refuse_forward
// passes: each top card of its active, wood and score piles to every pile that takes it (the
// next zero pile as the opening of a pile, the open zero piles, its own wood piles), the turn of
// its deal pile or, once that is empty, the turn back, the pop-top, and the round's end.
std::vector<TableMove> legal_moves(const TableState& state, SeatIndex seat);
// Of those, the moves of this one card (none when it is not on top of one of its seat's piles).
std::vector<TableMove> legal_moves_of(const TableState& state, CardId card);

// One seat's count at the round's end.
struct SeatScore {
  int played = 0;  // the seat's cards on the open zero piles
  int left = 0;    // cards left in its score pile
  int total() const { return played - left; }
  bool operator==(const SeatScore&) const = default;
};
using RoundScore = std::array<SeatScore, SEAT_COUNT>;

// Each seat's played, left and total, by seat number order.
RoundScore score_round(const TableState& state);

// The state as one text: every pile's cards in order with the side each shows, the zero piles'
// opening, the phase and caller, and every seat's history. Equal tables give equal texts.
std::string fingerprint_text(const TableState& state);
// A 64-bit hash of that text, as sixteen hexadecimal digits.
std::string fingerprint(const TableState& state);

// One line per broken rule of the bookkeeping, empty when it holds: every card on at most one
// pile (and on exactly one once the decks are stacked), the card-to-pile index in step with the
// lists, a card face down exactly when it lies on a deal pile, closed zero piles empty and the
// open ones listed once, and every history holding only its own seat's moves.
std::vector<std::string> check_bookkeeping(const TableState& state, bool every_card_stacked);

}  // namespace vorlin::model
