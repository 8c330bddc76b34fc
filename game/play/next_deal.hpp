// The host's deal of the table that follows an online round: which deal it follows, where the
// match stands, and the seats with fresh seeds. It travels to every peer in one remote call, so
// that every peer opens the same next table with the same round number and totals.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/random.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/seating.hpp"

namespace vorlin {

struct NextDeal {
  std::int64_t after = 0;  // table_id_of the deal whose round has ended
  MatchTally::Standing standing;
  SeatList seats;

  // {"after", "round", "totals", "hands"}, the seats in the match data's "hands" form.
  nlohmann::json to_json() const;
  // None, with a line on standard error saying what is wrong, unless `d` is of that form with
  // a round from 1 and four seats. Never throws.
  static std::optional<NextDeal> from_json(const nlohmann::json& d);
};

// The seats of the next deal, in the same order: a player still in the match keeps their seat,
// a seat whose player has gone is the computer's (a CPU id that no other seat has), and every
// seat gets a fresh seed from `rng`.
SeatList next_seat_list(const SeatList& current,
                        const std::function<bool(const std::string&)>& still_playing,
                        RandomNumberGenerator& rng);

}  // namespace vorlin
