// What a tallied round adds to the player's statistics: the local seat's share of it, read from
// the scores the tally showed and from the match those scores were counted into.
#pragma once

#include <cstddef>
#include <optional>

#include "game/play/round_end.hpp"
#include "game/profile/game_settings.hpp"
#include "game/stats/player_stats.hpp"

namespace vorlin {

class MatchTally;

// The local seat (seat-list index `you`) wins the round only when it alone has the highest
// total. `tally`, when there is one, has already counted the round; without one no match ends.
RoundRecord round_record(const RoundScores& scores, size_t you, CpuSpeed level, double seconds,
                         const MatchTally* tally);

}  // namespace vorlin
