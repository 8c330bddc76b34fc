// A fingerprint of what a round left on the table: every pile's cards in order, which side
// they show, the centre mat's open piles and the seat that ended the round. Peers that applied
// the same moves in the same order get the same fingerprint, whatever their frame rates.
#pragma once

#include <cstdint>
#include <string>

namespace vorlin {

class PlayGame;

// The table's bookkeeping as one text, piles in the order of their object paths (the same on
// every peer, whichever seat sits nearest).
std::string table_state_text(const PlayGame& table);

// The fingerprint of the table's model (model::fingerprint: the piles, each card's own side, the
// zero piles, the phase and every seat's history), sixteen hexadecimal digits; for a table the
// model does not follow, a hash of table_state_text.
std::string table_digest(const PlayGame& table);

}  // namespace vorlin
