/*
 * Reduces a table to a short text that peers can compare. table_digest takes the model's
 * fingerprint while the model is in step with the table, and otherwise hashes table_state_text,
 * which walks the scene's piles. The two ways hash different things, so digests compare only when
 * both tables took the same way.
 */
#include "game/play/table_digest.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/model/table_reading.hpp"
#include "game/moves/move_manager.hpp"
#include "game/play/play_game.hpp"
#include "game/play/table_invariants.hpp"
#include "game/seat/hand.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

// Sorted by path, so the text does not depend on the order in which table_piles lists them.
std::vector<const Pile*> piles_by_path(const PlayGame& table) {
  std::vector<const Pile*> piles = table_piles(table);
  std::sort(piles.begin(), piles.end(),
            [](const Pile* a, const Pile* b) { return a->get_path() < b->get_path(); });
  return piles;
}

}  // namespace

std::string table_state_text(const PlayGame& table) {
  std::string text;
  for (const Pile* pile : piles_by_path(table)) {
    text += pile->get_path();
    // The deal pile's cards lie face down, every other pile's face up.
    text += pile->pile_type == PILE_TYPE::DEAL ? " down:" : " up:";
    // Cards go in pile order, unsorted: the same cards stacked differently must give a different
    // text.
    for (const CardBody* card : pile->cards) text += " " + card->get_path();
    text += '\n';
  }
  const CenterPlayMat& mat = table.center_mat();
  text += "next zero pile " + std::to_string(mat.pile_idx) + "; open:";
  for (const Pile* open : mat.can_enter_piles) text += " " + open->get_path();
  text += '\n';
  // The line appears only once a seat has ended the round, so an otherwise equal table still in
  // play reads differently.
  if (const auto& caller = table.round_caller())
    text += "ended for " + table.hand_nodes[*caller]->get_path() + '\n';
  return text;
}

std::string table_digest(const PlayGame& table) {
  // A table outside the tree has no manager to ask and falls through to the scene's text.
  const MoveManager* manager =
      table.is_inside_tree() ? table.get_tree().find_singleton<MoveManager>() : nullptr;
  if (manager && manager->model_in_step())
    return model::fingerprint(manager->table_model().state());
  // A table its model does not follow (laid out by hand) is told by what the scene shows.
  char digits[17];
  // Sixteen digits and the closing null fill the 17 characters. Leading zeros are kept, so a hash
  // of 255 ends in "ff" after fourteen zeros.
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(hash_text(table_state_text(table))));
  return digits;
}

}  // namespace vorlin
