/*
 * Turns the object paths and client id of a move record into the numbers the model works with, and
 * keeps the way back from number to node. resolve looks up the named nodes and passes them to
 * learn, which works out a number and stores the pointer under it; card_node and pile_node later
 * read those tables. Seats are found through the parents of cards and piles and remembered by node
 * and by name. The stored pointers are not owned, so forget has to run before another table is
 * used.
 */
#include "game/moves/record_door.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/move_stamp.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

using model::NO_ID;
using model::UNKNOWN_ID;

// The order counts: a name's place is added to WOOD1, so "Woodpile2" at place 1 gives the slot
// after WOOD1. The wood slots in PileSlot have to follow one another in the same order.
constexpr std::string_view WOOD_NAMES[] = {"Woodpile", "Woodpile2", "Woodpile3"};

std::optional<model::PileSlot> slot_of(const Pile& pile) {
  switch (pile.pile_type) {
    case PILE_TYPE::DEAL:
      return model::PileSlot::DEAL;
    case PILE_TYPE::PLAY:
      return model::PileSlot::ACTIVE;
    case PILE_TYPE::SCORE:
      return model::PileSlot::SCORE;
    case PILE_TYPE::WOOD:
      for (int nth = 0; nth < model::WOOD_PILES_PER_SEAT; ++nth)
        if (pile.name() == WOOD_NAMES[nth])
          return static_cast<model::PileSlot>(static_cast<int>(model::PileSlot::WOOD1) + nth);
      return std::nullopt;
    case PILE_TYPE::ZERO:
      break;
  }
  return std::nullopt;
}

}  // namespace

bool is_forced_end(const MoveStamp& record) {
  return record.move_type == MoveType::ROUND_OVER && record.from_pile_path.empty();
}

void RecordDoor::forget() {
  cards_.fill(nullptr);
  piles_.fill(nullptr);
  seats_.clear();
  seat_names_.clear();
}

// Seat numbers on nodes start at 1 and model indexes at 0, so a pile with seat_number 3 gives
// index 2. The first child with a number other than 0 decides.
model::SeatIndex RecordDoor::seat_index(const Node& seat) {
  if (auto known = seats_.find(&seat); known != seats_.end()) return known->second;
  // The seat's piles say whose they are; a seat without them is known by its cards' backs.
  for (const auto& child : seat.children()) {
    int number = 0;
    if (const auto* pile = dynamic_cast<const Pile*>(child.get()))
      number = pile->seat_number;
    else if (const auto* card = dynamic_cast<const CardBody*>(child.get()))
      number = card->back_idx;
    if (number == 0) continue;
    const model::SeatIndex index = number - 1;
    // A failure is not remembered, so the seat is examined afresh at the next call.
    if (!model::is_seat(index)) return UNKNOWN_ID;
    seats_.emplace(&seat, index);
    seat_names_.insert_or_assign(seat.name(), index);
    return index;
  }
  return UNKNOWN_ID;
}

model::CardId RecordDoor::card_id(const CardBody& card) {
  const CardIdentity identity = card.identity();
  if (!identity.is_valid()) return UNKNOWN_ID;
  return model::card_id(identity.back_idx - 1, identity.curr_idx_x, identity.curr_idx_y);
}

model::PileId RecordDoor::pile_id(const Pile& pile, const CenterPlayMat* mat) {
  if (pile.pile_type == PILE_TYPE::ZERO) {
    if (!mat) return UNKNOWN_ID;
    // A zero pile is numbered by its place in the mat's list, the third one as zero_pile(2), so
    // reordering the list would change the numbers.
    const auto it = std::find(mat->piles.begin(), mat->piles.end(), &pile);
    if (it == mat->piles.end() || it - mat->piles.begin() >= model::ZERO_PILE_COUNT)
      return UNKNOWN_ID;
    return model::zero_pile(static_cast<int>(it - mat->piles.begin()));
  }
  const std::optional<model::PileSlot> slot = slot_of(pile);
  if (!slot || !pile.parent()) return UNKNOWN_ID;
  const model::SeatIndex seat = seat_index(*pile.parent());
  return model::is_seat(seat) ? model::seat_pile(seat, *slot) : UNKNOWN_ID;
}

model::CardId RecordDoor::learn(CardBody& card) {
  const model::CardId id = card_id(card);
  // A later node with the same number replaces the earlier one.
  if (model::is_card(id)) cards_[static_cast<size_t>(id)] = &card;
  return id;
}

model::PileId RecordDoor::learn(Pile& pile, const CenterPlayMat* mat) {
  const model::PileId id = pile_id(pile, mat);
  if (model::is_pile(id)) piles_[static_cast<size_t>(id)] = &pile;
  return id;
}

CardBody* RecordDoor::card_node(model::CardId card) const {
  return model::is_card(card) ? cards_[static_cast<size_t>(card)] : nullptr;
}

Pile* RecordDoor::pile_node(model::PileId pile) const {
  return model::is_pile(pile) ? piles_[static_cast<size_t>(pile)] : nullptr;
}

model::TableMove RecordDoor::resolve(const MoveStamp& record, const SceneTree& tree) {
  model::TableMove move{.type = record.move_type,
                        .taken = record.taken_amt,
                        .reverse = record.is_reverse,
                        .opening = record.is_beginning};
  const Node& root = tree.root();
  const auto* mat =
      dynamic_cast<const CenterPlayMat*>(tree.get_first_node_in_group(CenterPlayMat::GROUP));
  const Node* named_seat = nullptr;
  // A parent counts as the seat only if its name is the client id, so a pile under another parent
  // does not decide who moved.
  auto note_seat = [&](const Node* node) {
    const Node* seat = node ? node->parent() : nullptr;
    if (seat && seat->name() == record.client) named_seat = seat;
  };
  if (!record.card_path.empty()) {
    auto* card = root.get_node_as<CardBody>(record.card_path);
    move.card = card ? learn(*card) : UNKNOWN_ID;
    note_seat(card);
  }
  auto pile_at = [&](const std::string& path) -> model::PileId {
    if (path.empty()) return NO_ID;
    auto* pile = root.get_node_as<Pile>(path);
    note_seat(pile);
    return pile ? learn(*pile, mat) : UNKNOWN_ID;
  };
  move.from = pile_at(record.from_pile_path);
  move.to = pile_at(record.to_pile_path);
  if (named_seat) {
    move.seat = seat_index(*named_seat);
  } else {
    // A record may name no node under its seat, as when a round's end comes without piles. The
    // client is then found by name, provided seat_index has met that seat since the last forget.
    const auto known = seat_names_.find(record.client);
    move.seat = known == seat_names_.end() ? UNKNOWN_ID : known->second;
  }
  return move;
}

}  // namespace vorlin
