/*
 * Judges whether a move record fits the table and answers with a refusal in words, or nullopt when
 * nothing stands against it. refuse_forward screens out opening records and moves made too early,
 * then hands the record to the check for its kind; refuse_reverse first matches the record against
 * the seat's last move, then looks whether its result still stands. The checks read piles and
 * cards and change nothing. Within a check the order matters: tests for null and kind come first,
 * because later ones dereference the same pointers.
 */
#include "game/moves/move_rules.hpp"

#include "game/table/card_body.hpp"
#include "game/table/card_identity.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/move_stamp.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

using Refusal = std::optional<std::string>;

// Ownership is read from the tree: the parent's name has to equal the record's client id. A null
// node, or one without a parent, counts as not owned.
bool owned(const Node* node, const MoveStamp& record) {
  return node && node->parent() && node->parent()->name() == record.client;
}

// A DEAL record stands for two things, told apart by its card path: with a card it deals that card
// out at the opening, without one it turns the deal pile during play.
bool is_opening(const MoveStamp& record) {
  return record.is_beginning || record.move_type == MoveType::NONE ||
         (record.move_type == MoveType::DEAL && !record.card_path.empty());
}

// The seat's own pile of the kind, or why not.
Refusal refuse_unless_own(const Pile* pile, PILE_TYPE kind, const MoveStamp& record,
                          const char* role) {
  if (!pile) return std::string("it names no ") + role + " pile";
  if (pile->pile_type != kind)
    return std::string("its ") + role + " pile is a " + std::string(to_string(pile->pile_type)) +
           " pile, not a " + std::string(to_string(kind)) + " pile";
  if (!owned(pile, record)) return std::string("its ") + role + " pile is another seat's";
  return std::nullopt;
}

// The card leaves the top of one of its seat's piles that cards are played from.
Refusal refuse_played_card(const MoveStamp& record, const MoveTargets& at) {
  if (!at.card) return "it names no card";
  if (!owned(at.card, record)) return "the card is another seat's";
  if (!at.from) return "it names no source pile";
  if (!owned(at.from, record)) return "its source pile is another seat's";
  const PILE_TYPE kind = at.from->pile_type;
  if (kind != PILE_TYPE::PLAY && kind != PILE_TYPE::WOOD && kind != PILE_TYPE::SCORE)
    return "no card is played from a " + std::string(to_string(kind)) + " pile";
  if (at.from->top_card() != at.card) return "the card is not on top of its source pile";
  return std::nullopt;
}

bool takes_by_rule(const CardBody& card, const Pile& pile) {
  // For an empty pile top stays unset, and can_lay decides from the card and the kind of pile
  // alone.
  std::optional<CardIdentity> top;
  if (const CardBody* under = pile.top_card()) top = under->identity();
  return can_lay(card.identity(), pile.pile_type, top, false);
}

Refusal refuse_pile_move(const MoveStamp& record, const MoveTargets& at, const CenterPlayMat* mat) {
  if (Refusal played = refuse_played_card(record, at)) return played;
  if (!at.to) return "it names no destination pile";
  if (at.to == at.from) return "its source and destination are one pile";
  const bool own_wood = at.to->pile_type == PILE_TYPE::WOOD && owned(at.to, record);
  // Without a mat no zero pile counts as open, so just the seat's own wood piles remain as
  // destinations.
  const bool open_zero = at.to->pile_type == PILE_TYPE::ZERO && mat && mat->is_open(*at.to);
  if (!own_wood && !open_zero)
    return "its destination is neither its own wood pile nor an open zero pile";
  if (!takes_by_rule(*at.card, *at.to)) return "the laying rule refuses the card there";
  return std::nullopt;
}

Refusal refuse_center_zero(const MoveStamp& record, const MoveTargets& at,
                           const CenterPlayMat* mat) {
  if (Refusal played = refuse_played_card(record, at)) return played;
  if (!at.card->is_zero()) return "only a 0 opens a zero pile";
  const Pile* next = mat ? mat->next_pile() : nullptr;
  // This test has to precede the comparison: with no pile left and no destination named, both
  // pointers would be null and compare equal.
  if (!next) return "no zero pile is left to open";
  if (at.to != next) return "the next zero pile to open is another one";
  return std::nullopt;
}

Refusal refuse_turn(const MoveStamp& record, const MoveTargets& at) {
  if (Refusal deal = refuse_unless_own(at.from, PILE_TYPE::DEAL, record, "source")) return deal;
  // The null test is needed as well as the comparison, since a deal pile without an active pile
  // would otherwise match a record without a destination.
  if (!at.to || at.to != at.from->deal_pile_active)
    return "its destination is not the deal pile's active pile";
  return std::nullopt;
}

Refusal refuse_turn_over(const MoveStamp& record, const MoveTargets& at) {
  if (Refusal deal = refuse_unless_own(at.to, PILE_TYPE::DEAL, record, "destination")) return deal;
  if (!at.from || at.from != at.to->deal_pile_active)
    return "its source is not the deal pile's active pile";
  if (!at.to->cards.empty()) return "the deal pile still holds cards";
  return std::nullopt;
}

Refusal refuse_round_over(const MoveStamp& record, const MoveTargets& at, bool play_open) {
  // A forced end names no source pile, so it has to pass before refuse_unless_own would refuse it
  // for that.
  if (is_forced_end(record)) return std::nullopt;
  if (Refusal score = refuse_unless_own(at.from, PILE_TYPE::SCORE, record, "source")) return score;
  if (!play_open) return "the seats have not all been dealt yet";
  if (!at.from->cards.empty()) return "the seat's score pile still holds cards";
  return std::nullopt;
}

bool same_move(const MoveStamp& a, const MoveStamp& b) {
  // The amount taken counts for a DEAL alone: turns of 3 and of 2 cards between the same piles
  // differ, while for other kinds taken_amt is ignored. The reverse mark is left out, so a
  // reversal can match the forward move it undoes.
  return a.move_type == b.move_type && a.card_path == b.card_path &&
         a.from_pile_path == b.from_pile_path && a.to_pile_path == b.to_pile_path &&
         (a.move_type != MoveType::DEAL || a.taken_amt == b.taken_amt);
}

}  // namespace

bool is_forced_end(const MoveStamp& record) {
  return record.move_type == MoveType::ROUND_OVER && record.from_pile_path.empty();
}

bool belongs_to_seat(const MoveStamp& record, const CardBody* card, const Pile* pile) {
  return (!card || owned(card, record)) && (!pile || owned(pile, record));
}

std::optional<std::string> refuse_forward(const MoveStamp& record, const MoveTargets& at,
                                          const CenterPlayMat* mat, bool play_open) {
  if (is_opening(record)) return "it is an opening record, which every peer makes itself";
  // A round's end is let through because refuse_round_over tests play_open itself, after it has
  // accepted a forced end.
  if (record.move_type != MoveType::ROUND_OVER && !play_open)
    return "the seats have not all been dealt yet";
  switch (record.move_type) {
    case MoveType::PILE_MOVE:
      return refuse_pile_move(record, at, mat);
    case MoveType::CENTER_ZERO:
      return refuse_center_zero(record, at, mat);
    case MoveType::DEAL:
      return refuse_turn(record, at);
    case MoveType::REV_DEAL:
      return refuse_turn_over(record, at);
    case MoveType::POP_TOP:
      return refuse_unless_own(at.to, PILE_TYPE::DEAL, record, "destination");
    case MoveType::ROUND_OVER:
      return refuse_round_over(record, at, play_open);
    case MoveType::NONE:
    case MoveType::REVERSE:
      break;
  }
  return "no move is of that kind";
}

std::optional<std::string> refuse_reverse(const MoveStamp& record, const MoveTargets& at,
                                          const MoveStamp* undone) {
  if (!undone) return "the seat has no move to take back";
  // Past this point the record's kind and paths are those of the move in the history, so the cases
  // below look at the table and do not apply the laying rule again.
  if (!same_move(record, *undone)) return "it is not the seat's last move";
  switch (record.move_type) {
    case MoveType::PILE_MOVE:
    case MoveType::CENTER_ZERO:
      if (!at.card || !at.from || !at.to) return "it names no card, source or destination";
      if (at.to->top_card() != at.card) return "the card is no longer on top where it went";
      return std::nullopt;
    case MoveType::DEAL:
      if (!at.from || !at.to) return "it names no deal pile or active pile";
      // Compares the number of cards, not which ones: after a turn of 3, an active pile holding 2
      // is refused and one holding 3 or more passes.
      if (std::ssize(at.to->cards) < record.taken_amt) return "the turned cards are gone";
      return std::nullopt;
    case MoveType::REV_DEAL:
    case MoveType::POP_TOP:
      if (!at.to || !at.from) return "it names no deal pile or active pile";
      return std::nullopt;
    case MoveType::ROUND_OVER:
      return "the round's end is not taken back";
    case MoveType::NONE:
    case MoveType::REVERSE:
      break;
  }
  return "no move of that kind is taken back";
}

}  // namespace vorlin
