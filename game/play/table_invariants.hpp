// The bookkeeping that must hold on a table at all times: every one of its cards lies in
// exactly one pile's list, and no pile lists a card twice.
#pragma once

#include <string>
#include <vector>

#include "game/model/table_state.hpp"

namespace vorlin {

class PlayGame;
class Pile;

// Every pile of the table: each seat's six, seat by seat, then the centre mat's.
std::vector<const Pile*> table_piles(const PlayGame& table);

// One line per broken rule, naming the card or pile; empty when the table is sound.
std::vector<std::string> check_table_invariants(const PlayGame& table);

// One line per pile whose cards on the table are not the model's, and per broken rule of the
// model's own bookkeeping; empty when the scene shows exactly the model's table.
std::vector<std::string> check_model_matches_table(const PlayGame& table,
                                                   const model::TableState& state);

}  // namespace vorlin
