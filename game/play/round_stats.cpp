/*
 * Condenses a round's scores and the match's standing into one record for the local seat.
 */
#include "game/play/round_stats.hpp"

#include <array>
#include <vector>

#include "game/play/match_tally.hpp"

namespace vorlin {

RoundRecord round_record(const RoundScores& scores, size_t you, CpuSpeed level, double seconds,
                         const MatchTally* tally) {
  std::array<int, SEAT_COUNT> totals{};
  for (size_t i = 0; i < scores.size(); ++i) totals[i] = scores[i].total();
  const std::vector<size_t> top = leaders(totals);
  RoundRecord record;
  record.level = level;
  // A shared best total is no win, even with `you` among the leaders.
  record.won = top.size() == 1 && top.front() == you;
  record.seconds = seconds;
  // An index outside the seat list counts no cards instead of reading past the array.
  record.cards_to_centre = you < scores.size() ? scores[you].played : 0;
  if (tally) {
    const std::optional<size_t> winner = tally->match_winner();
    record.match_over = winner.has_value();
    // An undecided match leaves `winner` empty, which equals no seat.
    record.match_won = winner == you;
  }
  return record;
}

}  // namespace vorlin
