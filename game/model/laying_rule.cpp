/*
 * Judges one card against the top of a pile by the pile's kind alone; whose pile it is plays no
 * part.
 */
#include "game/model/laying_rule.hpp"

#include <cassert>

namespace vorlin::model {

bool lays_on(CardFace card, PILE_TYPE kind, std::optional<CardFace> top) {
  switch (kind) {
    case PILE_TYPE::WOOD:
      if (!top) return true;
      // A dog 7 takes a cat 6, and nothing goes onto a 0.
      return top->value - 1 == card.value && top->animal != card.animal;
    case PILE_TYPE::ZERO:
      if (!top) return card.value == 0;
      return top->value + 1 == card.value && top->colour == card.colour;
    case PILE_TYPE::SCORE:
    case PILE_TYPE::DEAL:
    case PILE_TYPE::PLAY:
      return true;
  }
  assert(!"PILE_TYPE not implemented");
  return false;
}

}  // namespace vorlin::model
