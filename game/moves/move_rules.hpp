// Whether a move record may be applied to the table as it stands. Only the table's bookkeeping
// counts (which pile lists which card, which zero piles are open), never how far a card's flight
// has got, so that every peer, whatever its frame rate, gives the same answer for the same record.
#pragma once

#include <optional>
#include <string>

namespace vorlin {

class CardBody;
class CenterPlayMat;
class Pile;
struct MoveStamp;

// What the record's paths name on this table; none where a path is empty or names nothing.
struct MoveTargets {
  CardBody* card = nullptr;
  Pile* from = nullptr;
  Pile* to = nullptr;
};

// Why the record may not be applied forward, or nullopt when it may. `play_open` tells whether
// every seat has been dealt. Opening records are refused here: every peer makes them itself.
std::optional<std::string> refuse_forward(const MoveStamp& record, const MoveTargets& at,
                                          const CenterPlayMat* mat, bool play_open);

// Why the reversal may not be applied, or nullopt when it may. Only the seat's last applied
// move can be taken back (`undone`, none when its history is empty), and only while what it
// did still stands on the table.
std::optional<std::string> refuse_reverse(const MoveStamp& record, const MoveTargets& at,
                                          const MoveStamp* undone);

// A round's end that names no calling seat (no source pile): the round ended by force. Online
// only the host makes one, in its own order of moves.
bool is_forced_end(const MoveStamp& record);

// A record for the seat that plays it on this table: the seat's piles and cards are children of
// the seat object, whose name is the record's client id.
bool belongs_to_seat(const MoveStamp& record, const CardBody* card, const Pile* pile);

}  // namespace vorlin
