/*
 * Carries the model's changes over to the card and pile nodes of the scene. follow sorts a change
 * by kind and hands its move to forward, reverse, opening or laid_out, which ask the door for the
 * nodes behind the numbers. No laying rules are checked here; a node the door has not met comes
 * back null, and the step that needs it is skipped. After a move the piles involved work out anew
 * which cards can be picked up, so that comes last.
 */
#include "game/moves/table_follower.hpp"

#include <algorithm>
#include <utility>

#include "engine/io/log.hpp"
#include "game/moves/record_door.hpp"
#include "game/runs_on.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/deck_size.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

// Lands the card on `onto` without waiting for the landing; the pile lists it at once.
void land(Pile& onto, const CardBody& card, bool opening) {
  runs_on_by_itself(onto._move_card(card.get_path(), 0, opening));
}

void recalculate(Pile* first, Pile* second) {
  if (first) first->recalculate_pickable();
  if (second && second != first) second->recalculate_pickable();
}

// The top three cards (fewer if fewer), from the top down, go onto the active pile, so that the
// deepest of them ends on top, as the model moved them.
void turn_deal_pile(Pile& deal_pile, Pile& active) {
  // An empty pile returns before the signal, so toggle_pop_top is not emitted for a turn that
  // moves nothing.
  if (deal_pile.cards.empty()) return;
  deal_pile.toggle_pop_top.emit(false);
  const std::vector<CardBody*> moved = deal_pile.move_top(CARDS_PER_DEAL, active);
  for (size_t n = 0; n < moved.size(); ++n) moved[n]->deal(static_cast<int>(n));
}

// The reversal of a turn: exactly the cards it moved go back, in their former order.
void take_back_turn(Pile& deal_pile, Pile& active, int count) {
  // Read before any card comes back: with 10 cards in the deal pile, three returning cards get
  // heights 10, 11 and 12.
  int height = static_cast<int>(deal_pile.cards.size());
  // The clamp comes before the cast, because a negative count would turn into a huge size_t; -1
  // gives 0, and 7 gives CARDS_PER_DEAL.
  const auto most = static_cast<size_t>(std::clamp(count, 0, CARDS_PER_DEAL));
  for (CardBody* card : active.move_top(most, deal_pile)) {
    runs_on_by_itself(card->reverse_deal(deal_pile, height++));
  }
}

}  // namespace

TableFollower::TableFollower(const RecordDoor& door, std::function<CenterPlayMat*()> mat)
    : door_(door), mat_(std::move(mat)) {}

void TableFollower::follow(const model::TableChange& change) {
  // Cards become pickable when play opens.
  if (change.kind == model::TableChange::Kind::PLAY_OPENED) refresh_every_pile();
  if (!change.move) return;
  switch (change.kind) {
    case model::TableChange::Kind::APPLIED:
      if (change.move->reverse)
        reverse(*change.move);
      else
        forward(*change.move);
      return;
    case model::TableChange::Kind::OPENING:
      opening(*change.move);
      return;
    case model::TableChange::Kind::LAID_OUT:
      laid_out(*change.move);
      return;
    case model::TableChange::Kind::PLAY_OPENED:
    case model::TableChange::Kind::RESET:
      return;
  }
}

// Numbers the door has not met hold null and are skipped.
void TableFollower::refresh_every_pile() {
  for (Pile* pile : door_.piles())
    if (pile) pile->recalculate_pickable();
}

void TableFollower::forward(const model::TableMove& move) {
  CardBody* card = door_.card_node(move.card);
  Pile* from = door_.pile_node(move.from);
  Pile* to = door_.pile_node(move.to);
  switch (move.type) {
    case MoveType::PILE_MOVE:
      if (to && card) land(*to, *card, false);
      break;
    case MoveType::CENTER_ZERO:
      if (to && card) land(*to, *card, false);
      if (CenterPlayMat* mat = mat_()) mat->open_next_zero_pile();
      break;
    case MoveType::DEAL:
      if (from && to) turn_deal_pile(*from, *to);
      break;
    case MoveType::REV_DEAL:
      if (to) to->reverse_flip();
      break;
    case MoveType::POP_TOP:
      if (to) {
        to->pop_top();
        to->toggle_pop_top.emit(false);
      }
      break;
    case MoveType::ROUND_OVER:
    case MoveType::NONE:
    case MoveType::REVERSE:
      // Returns instead of breaking, so no pile is recalculated for a kind that moved nothing.
      return;
  }
  recalculate(from, to);
}

void TableFollower::reverse(const model::TableMove& move) {
  CardBody* card = door_.card_node(move.card);
  Pile* from = door_.pile_node(move.from);
  Pile* to = door_.pile_node(move.to);
  // Given back to the move's source, taken from its destination.
  switch (move.type) {
    case MoveType::PILE_MOVE:
      if (from && card) land(*from, *card, false);
      break;
    case MoveType::CENTER_ZERO:
      if (from && card) land(*from, *card, false);
      // Here `to` is the zero pile the card was played to; the mat gets it after the card has been
      // sent back.
      if (CenterPlayMat* mat = mat_()) mat->close_after_undo(to);
      break;
    case MoveType::DEAL:
      if (from && to) take_back_turn(*from, *to, move.taken);
      break;
    case MoveType::REV_DEAL:
      // For a REV_DEAL the source is the active pile, so the flip back is called on that one,
      // whereas forward calls reverse_flip on the deal pile.
      if (from) from->reverse_flip(false);
      break;
    case MoveType::POP_TOP:
      if (to) {
        to->rev_pop_top();
        to->toggle_pop_top.emit(true);
      }
      break;
    case MoveType::NONE:
    case MoveType::ROUND_OVER:
    case MoveType::REVERSE:
      return;
  }
  recalculate(from, to);
}

void TableFollower::opening(const model::TableMove& move) {
  CardBody* card = door_.card_node(move.card);
  Pile* from = door_.pile_node(move.from);
  Pile* to = door_.pile_node(move.to);
  if (!card || !to) {
    log_error("TableFollower: the model's opening move names a card or pile not on this table");
    return;
  }
  // A NONE record slips its card in at the bottom of the pile, while the other opening kinds go
  // through land with the opening flag set.
  if (move.type == MoveType::NONE)
    to->insert_bottom(*card);
  else
    land(*to, *card, true);
  recalculate(from, to);
}

void TableFollower::laid_out(const model::TableMove& move) {
  CardBody* card = door_.card_node(move.card);
  if (!card) return;
  // Read before the card moves, so that the pile it leaves can still be recalculated at the end.
  Pile* was = card->last_pile;
  Pile* to = door_.pile_node(move.to);
  if (to) {
    CenterPlayMat* mat = mat_();
    // A card may be laid out on a zero pile that is not yet open; the mat then opens its next pile
    // before the card goes on.
    if (to->pile_type == PILE_TYPE::ZERO && mat && !mat->is_open(*to)) mat->open_next_zero_pile();
    to->push_top(*card);
  } else if (was) {
    was->take(*card);
  }
  recalculate(was, to);
}

}  // namespace vorlin
