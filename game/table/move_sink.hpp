// Where the table's piles hand the moves they accept. The move manager, a layer above the table,
// takes them; the piles know it only through this interface and find it by its group.
#pragma once

#include <string_view>

#include "game/table/move_stamp.hpp"

namespace vorlin {

class CardBody;
class SceneTree;

class MoveSink {
 public:
  static constexpr std::string_view GROUP = "move_sink";

  virtual ~MoveSink() = default;
  // A record made at this table, to be applied (opening records, `local_only`, at once).
  virtual void add_to_process(MoveStampRef move_stamp, bool local_only = false) = 0;
  // A record of this card, or of the pile it lies on, is on its way and not yet applied or
  // refused: the card may not be where this table shows it by the time the record arrives.
  virtual bool is_pending(const CardBody& card) const = 0;
  // A record on its way names this pile (its path) as its source or destination.
  virtual bool names_pile_on_its_way(std::string_view pile_path) const = 0;
  // Whether the card may be picked up, by the table's model: the one rule the piles show.
  virtual bool may_pick_up(const CardBody& card) const = 0;
};

// The tree's move sink, or none.
MoveSink* find_move_sink(const SceneTree& tree);

}  // namespace vorlin
