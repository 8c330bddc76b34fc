/*
 * Casts the group's first node to MoveSink; another type gives null.
 */
#include "game/table/move_sink.hpp"

#include "engine/core/scene_tree.hpp"

namespace vorlin {

MoveSink* find_move_sink(const SceneTree& tree) {
  return dynamic_cast<MoveSink*>(tree.get_first_node_in_group(MoveSink::GROUP));
}

}  // namespace vorlin
