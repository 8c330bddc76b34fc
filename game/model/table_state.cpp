/*
 * Holds the table and the primitive changes to it. TableState answers questions, while StateWriter
 * makes the changes and keeps each pile's list, the card-to-pile index and the faces in step. The
 * end of a pile's list is its top and the front its bottom. No rule of play is judged here, so
 * callers must do that first.
 */
#include "game/model/table_state.hpp"

#include <algorithm>

namespace vorlin::model {

std::string_view to_string(Phase phase) {
  switch (phase) {
    case Phase::DEALING:
      return "dealing";
    case Phase::OPEN:
      return "open";
    case Phase::OVER:
      return "over";
  }
  return "?";
}

TableState::TableState() {
  faces_.fill(Face::DOWN);
  pile_of_.fill(NO_ID);
}

std::optional<CardId> TableState::top(PileId pile) const {
  const std::vector<CardId>& list = piles_.at(pile);
  if (list.empty()) return std::nullopt;
  return list.back();
}

std::optional<PileId> TableState::pile_of(CardId card) const {
  const PileId pile = pile_of_.at(card);
  if (pile == NO_ID) return std::nullopt;
  return pile;
}

bool TableState::is_open(PileId zero) const {
  return std::find(open_zero_.begin(), open_zero_.end(), zero) != open_zero_.end();
}

// Gives the lowest pile not open, not the one after the last opened: with the first and third open
// it is the second.
std::optional<PileId> TableState::next_zero_pile() const {
  for (int nth = 0; nth < ZERO_PILE_COUNT; ++nth)
    if (!is_open(zero_pile(nth))) return zero_pile(nth);
  return std::nullopt;
}

// The pointer goes stale once that seat's history gains or loses a move.
const TableMove* TableState::last_move(SeatIndex seat) const {
  if (!is_seat(seat) || histories_[seat].empty()) return nullptr;
  return &histories_[seat].back();
}

// ---------------------------------------------------------------- the writer

void StateWriter::unlist(CardId card) {
  const PileId was = s_.pile_of_.at(card);
  if (was == NO_ID) return;
  std::erase(s_.piles_[was], card);
  s_.pile_of_[card] = NO_ID;
}

// Unlisting first keeps a card on one pile at most.
void StateWriter::push_top(CardId card, PileId pile, Face face) {
  unlist(card);
  s_.piles_.at(pile).push_back(card);
  s_.pile_of_[card] = pile;
  s_.faces_[card] = face;
}

void StateWriter::insert_bottom(CardId card, PileId pile, Face face) {
  unlist(card);
  std::vector<CardId>& list = s_.piles_.at(pile);
  list.insert(list.begin(), card);
  s_.pile_of_[card] = pile;
  s_.faces_[card] = face;
}

// Cards go over one by one, so their order flips: 7, 8, 9 with 9 on top arrive with 7 on top.
// Asking for 3 from a pile of 2 returns 2.
int StateWriter::move_top(int count, PileId from, PileId onto, Face face) {
  int moved = 0;
  while (moved < count && !s_.piles_.at(from).empty()) {
    push_top(s_.piles_[from].back(), onto, face);
    ++moved;
  }
  return moved;
}

void StateWriter::turn_over_onto(PileId from, PileId onto, Face face) {
  // A copy, because insert_bottom erases from the source pile during the loop. Each card goes
  // beneath the one before, so 1, 2, 3 from the bottom becomes 3, 2, 1 under whatever `onto` held.
  const std::vector<CardId> block = s_.piles_.at(from);
  for (CardId card : block) insert_bottom(card, onto, face);
}

void StateWriter::open_next_zero_pile() {
  if (const std::optional<PileId> next = s_.next_zero_pile()) s_.open_zero_.push_back(*next);
}

void StateWriter::open_zero_pile(PileId zero) {
  if (is_zero_pile(zero) && !s_.is_open(zero)) s_.open_zero_.push_back(zero);
}

void StateWriter::close_zero_pile(PileId zero) {
  std::erase(s_.open_zero_, zero);
}

void StateWriter::push_history(const TableMove& move) {
  s_.histories_.at(move.seat).push_back(move);
}

void StateWriter::pop_history(SeatIndex seat) {
  std::vector<TableMove>& history = s_.histories_.at(seat);
  if (!history.empty()) history.pop_back();
}

void StateWriter::set_phase(Phase phase, std::optional<SeatIndex> caller) {
  s_.phase_ = phase;
  s_.caller_ = phase == Phase::OVER ? caller : std::nullopt;
}

}  // namespace vorlin::model
