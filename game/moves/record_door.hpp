// Where move records meet the model: a record names its cards, piles and seat by object path and
// client id, as every peer and saved log knows them; the model knows them by number. The door
// turns the one into the other once, when a record enters the model.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>

#include "game/model/table_move.hpp"

namespace vorlin {

class CardBody;
class CenterPlayMat;
class Node;
class Pile;
class SceneTree;
struct MoveStamp;

// What a record's paths name on this table; none where a path is empty or names nothing.
struct MoveTargets {
  CardBody* card = nullptr;
  Pile* from = nullptr;
  Pile* to = nullptr;
};

// A round's end that names no calling seat (no source pile): the round ended by force. Online
// only the host makes one, in its own order of moves.
bool is_forced_end(const MoveStamp& record);

class RecordDoor {
 public:
  // A new table: every name is learnt afresh.
  void forget();

  // The record's move on this table; paths that name nothing here read UNKNOWN_ID, empty ones
  // NO_ID.
  model::TableMove resolve(const MoveStamp& record, const SceneTree& tree);

  static model::CardId card_id(const CardBody& card);
  model::PileId pile_id(const Pile& pile, const CenterPlayMat* mat);
  // The same, and from now on the card or pile is the one that number names here.
  model::CardId learn(CardBody& card);
  model::PileId learn(Pile& pile, const CenterPlayMat* mat);

  // The card or pile of this table that the number names: the last one the door turned into
  // it, which is the one the model's latest change names. None for a number it never met.
  CardBody* card_node(model::CardId card) const;
  Pile* pile_node(model::PileId pile) const;
  // Every pile met so far, by number; none where the door met none.
  std::span<Pile* const> piles() const { return piles_; }
  // The seat the node is (the parent of its cards and piles), by its piles' seat number (or, for
  // a seat without piles, its cards').
  model::SeatIndex seat_index(const Node& seat);

 private:
  std::array<CardBody*, TABLE_CARD_COUNT> cards_{};
  std::array<Pile*, model::PILE_COUNT> piles_{};
  std::map<const Node*, model::SeatIndex> seats_;
  std::map<std::string, model::SeatIndex, std::less<>> seat_names_;
};

}  // namespace vorlin
