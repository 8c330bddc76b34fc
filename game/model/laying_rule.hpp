// The laying rule: which card may go onto which kind of pile, by what the cards show. Wood piles
// build down by one with the other animal, zero piles up by one in one colour; score, deal and
// active piles take any card here, since whether a player may put one there is their own switch.
#pragma once

#include <optional>

#include "game/model/enums.hpp"
#include "game/model/table_ids.hpp"

namespace vorlin::model {

// What a card shows: its value 0 to 9, its colour 0 to 3 and its animal 0 (dog) or 1 (cat).
struct CardFace {
  int value = 0;
  int colour = 0;
  int animal = 0;
};

constexpr CardFace face_of(CardId card) {
  return {value_of(card), colour_of(card), animal_of(card)};
}

// May `card` go onto a pile of `kind` whose top card is `top` (none for an empty pile)? A kind
// outside PILE_TYPE is a programming error (asserted); where assertions are off the answer is no.
bool lays_on(CardFace card, PILE_TYPE kind, std::optional<CardFace> top);

}  // namespace vorlin::model
