// The table's cards, piles and seats as small numbers. Every peer numbers them alike, whatever
// the seats' client ids, so the model never needs a name: the names stay at the door, where move
// records arrive and are made.
#pragma once

#include <array>
#include <optional>

#include "game/model/deck_size.hpp"
#include "game/model/enums.hpp"

namespace vorlin::model {

// 0 to 159: seat by seat (the seat number's order), each deck in its grid order, column by column.
using CardId = int;
// 0 to 39: each seat's six piles in PileSlot order, seat by seat, then the sixteen zero piles in
// the order in which they open.
using PileId = int;
// 0 to 3: seat number - 1.
using SeatIndex = int;

inline constexpr int NO_ID = -1;

// A seat's piles, in the order their ids run.
enum class PileSlot : int { DEAL = 0, ACTIVE = 1, WOOD1 = 2, WOOD2 = 3, WOOD3 = 4, SCORE = 5 };
inline constexpr int PILES_PER_SEAT = 6;
inline constexpr int WOOD_PILES_PER_SEAT = 3;
inline constexpr int ZERO_PILE_COUNT = SEAT_COUNT * ZEROS_PER_DECK;
inline constexpr int SEAT_PILE_COUNT = SEAT_COUNT * PILES_PER_SEAT;
inline constexpr int PILE_COUNT = SEAT_PILE_COUNT + ZERO_PILE_COUNT;

constexpr bool is_card(CardId card) {
  return card >= 0 && card < TABLE_CARD_COUNT;
}
constexpr bool is_pile(PileId pile) {
  return pile >= 0 && pile < PILE_COUNT;
}
constexpr bool is_seat(SeatIndex seat) {
  return seat >= 0 && seat < SEAT_COUNT;
}

// --- Cards ---
constexpr CardId card_id(SeatIndex seat, int column, int row) {
  return seat * CARDS_PER_DECK + column * DECK_ROWS + row;
}
constexpr SeatIndex owner_of(CardId card) {
  return card / CARDS_PER_DECK;
}
// The card's place in its deck's grid, 0 to 39.
constexpr int deck_place(CardId card) {
  return card % CARDS_PER_DECK;
}
constexpr int value_of(CardId card) {
  return deck_place(card) % VALUES_PER_COLOR;
}
// 0 blue, 1 green, 2 red, 3 yellow.
constexpr int colour_of(CardId card) {
  return deck_place(card) / VALUES_PER_COLOR;
}
// 0 dog (blue, red), 1 cat (green, yellow).
constexpr int animal_of(CardId card) {
  return colour_of(card) % 2;
}

// --- Piles ---
constexpr PileId seat_pile(SeatIndex seat, PileSlot slot) {
  return seat * PILES_PER_SEAT + static_cast<int>(slot);
}
constexpr PileId wood_pile(SeatIndex seat, int nth) {
  return seat_pile(seat, PileSlot::WOOD1) + nth;
}
// The nth zero pile to open, 0 to 15.
constexpr PileId zero_pile(int nth) {
  return SEAT_PILE_COUNT + nth;
}
constexpr bool is_zero_pile(PileId pile) {
  return pile >= SEAT_PILE_COUNT && pile < PILE_COUNT;
}
constexpr int zero_place(PileId pile) {
  return pile - SEAT_PILE_COUNT;
}
// The seat whose pile it is; none for a zero pile.
constexpr std::optional<SeatIndex> seat_of_pile(PileId pile) {
  if (pile < 0 || pile >= SEAT_PILE_COUNT) return std::nullopt;
  return pile / PILES_PER_SEAT;
}
constexpr PileSlot slot_of(PileId pile) {
  return static_cast<PileSlot>(pile % PILES_PER_SEAT);
}
constexpr PILE_TYPE kind_of(PileId pile) {
  if (is_zero_pile(pile)) return PILE_TYPE::ZERO;
  switch (slot_of(pile)) {
    case PileSlot::DEAL:
      return PILE_TYPE::DEAL;
    case PileSlot::ACTIVE:
      return PILE_TYPE::PLAY;
    case PileSlot::SCORE:
      return PILE_TYPE::SCORE;
    case PileSlot::WOOD1:
    case PileSlot::WOOD2:
    case PileSlot::WOOD3:
      break;
  }
  return PILE_TYPE::WOOD;
}

}  // namespace vorlin::model
