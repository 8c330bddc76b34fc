/*
 * Checks a table and reports what is wrong as sentences, changing nothing on it; an empty list
 * means no problem was found. check_table_invariants compares the piles with the seats' own decks,
 * and check_model_matches_table compares the same piles with the table's model. Both walk the list
 * that table_piles gathers, so a new kind of pile must be added there to be checked.
 */
#include "game/play/table_invariants.hpp"

#include <algorithm>
#include <map>

#include "game/model/table_reading.hpp"
#include "game/moves/record_door.hpp"
#include "game/play/play_game.hpp"
#include "game/seat/hand.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/deck_size.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

std::vector<const Pile*> table_piles(const PlayGame& table) {
  std::vector<const Pile*> piles;
  for (const Hand* seat : table.hand_nodes) {
    piles.push_back(seat->deal_pile);
    piles.push_back(seat->deal_pile_active);
    for (const Pile* wood : seat->wood_piles) piles.push_back(wood);
    piles.push_back(seat->score_pile);
  }
  for (const Pile* zero : table.center_mat().piles) piles.push_back(zero);
  return piles;
}

std::vector<std::string> check_table_invariants(const PlayGame& table) {
  std::vector<std::string> problems;
  std::map<const CardBody*, int> listed;
  for (const Pile* pile : table_piles(table)) {
    std::map<const CardBody*, int> on_this_pile;
    for (const CardBody* card : pile->cards) {
      ++listed[card];
      // Comparing with exactly 2 reports a card once for a pile, even when the pile lists it three
      // times.
      if (++on_this_pile[card] == 2)
        problems.push_back("pile " + pile->get_path() + " lists card " + card->name() + " twice");
    }
  }
  size_t deck_cards = 0;
  for (const Hand* seat : table.hand_nodes) {
    deck_cards += seat->cards.size();
    for (const CardBody* card : seat->cards) {
      const auto it = listed.find(card);
      const int count = it == listed.end() ? 0 : it->second;
      if (count != 1)
        problems.push_back("card " + card->get_path() + " is listed by " + std::to_string(count) +
                           " piles");
      // Cards claimed by a deck are struck off, so what is left afterwards belongs to no deck. A
      // card held in two decks is found the first time and reported as listed by 0 piles the
      // second.
      if (it != listed.end()) listed.erase(it);
    }
  }
  static_assert(std::tuple_size_v<decltype(table.hand_nodes)> * CARDS_PER_DECK == TABLE_CARD_COUNT);
  // The total is counted from the decks, not the piles, so a card missing from its pile does not
  // change it.
  if (deck_cards != TABLE_CARD_COUNT)
    problems.push_back("the table holds " + std::to_string(deck_cards) + " cards, not " +
                       std::to_string(TABLE_CARD_COUNT));
  for (const auto& [card, count] : listed)
    problems.push_back("a pile lists a card of no seat's deck (" + std::to_string(count) +
                       " time(s))");
  return problems;
}

std::vector<std::string> check_model_matches_table(const PlayGame& table,
                                                   const model::TableState& state) {
  std::vector<std::string> problems;
  RecordDoor door;
  for (const Pile* pile : table_piles(table)) {
    const model::PileId id = door.pile_id(*pile, &table.center_mat());
    // Without a model pile there is nothing to compare, so the id is not passed on to state.cards.
    if (!model::is_pile(id)) {
      problems.push_back("pile " + pile->get_path() + " is no pile of the table's model");
      continue;
    }
    std::vector<model::CardId> shown;
    for (const CardBody* card : pile->cards) shown.push_back(door.card_id(*card));
    const std::span<const model::CardId> held = state.cards(id);
    // Order and length both count: cards 1, 2 shown against 2, 1 or against 1, 2, 3 held are a
    // mismatch.
    if (!std::equal(shown.begin(), shown.end(), held.begin(), held.end()))
      problems.push_back("pile " + pile->get_path() + " shows other cards than the table's model");
  }
  for (std::string& problem :
       model::check_bookkeeping(state, state.phase() != model::Phase::DEALING))
    problems.push_back("the table's model: " + std::move(problem));
  return problems;
}

}  // namespace vorlin
