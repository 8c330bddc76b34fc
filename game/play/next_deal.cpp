/*
 * Turns the next table's deal into JSON and back, and works out who sits at that table. Reading
 * checks one field after another and gives up at the first bad one with a logged reason, so the
 * caller gets a whole deal or none. The new seat list starts as a copy of the current one: seats
 * of departed players pass to the computer first, then every seat gets a new seed.
 */
#include "game/play/next_deal.hpp"

#include <limits>

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "game/play/seat_draw.hpp"
#include "game/seats.hpp"
#include "game/seed_text.hpp"

namespace vorlin {

namespace {

// Far beyond what a match reaches; keeps a hostile total from overflowing a later sum.
constexpr std::int64_t MOST_POINTS = 1'000'000;
constexpr std::int64_t MOST_ROUNDS = 1'000'000;

std::optional<NextDeal> refuse(const char* why) {
  log_error("Next deal: ", why, "; the deal is ignored");
  return std::nullopt;
}

}  // namespace

nlohmann::json NextDeal::to_json() const {
  return {{"after", after},
          {"round", standing.round},
          {"totals", standing.totals},
          {"hands", seat_list_json(seats)}};
}

std::optional<NextDeal> NextDeal::from_json(const nlohmann::json& d) {
  NextDeal deal;
  const auto after = json_integer(d, "after", 1, std::numeric_limits<std::int64_t>::max());
  if (!after) return refuse("\"after\" must name the deal it follows");
  deal.after = *after;
  const auto round = json_integer(d, "round", 1, MOST_ROUNDS);
  if (!round) return refuse("\"round\" must be a round number from 1");
  // MOST_ROUNDS fits in a 32-bit int, so the narrowing loses nothing.
  deal.standing.round = static_cast<int>(*round);
  const nlohmann::json* totals = json_member(d, "totals");
  if (!totals || !totals->is_array() || totals->size() != deal.standing.totals.size())
    return refuse("\"totals\" must list four whole numbers");
  for (size_t i = 0; i < deal.standing.totals.size(); ++i) {
    // A total may be negative, down to -MOST_POINTS.
    const auto total = json_integer_value((*totals)[i], -MOST_POINTS, MOST_POINTS);
    if (!total) return refuse("\"totals\" must list four whole numbers");
    deal.standing.totals[i] = static_cast<int>(*total);
  }
  const nlohmann::json* hands = json_member(d, "hands");
  if (!hands) return refuse("it holds no seats (\"hands\")");
  std::optional<SeatList> seats = read_seat_list({{"hands", *hands}});
  if (!seats) return refuse("its seats are not a list of four");
  deal.seats = std::move(*seats);
  return deal;
}

SeatList next_seat_list(const SeatList& current,
                        const std::function<bool(const std::string&)>& still_playing,
                        RandomNumberGenerator& rng) {
  SeatList next = current;
  // Searches the list being changed, not `current`, so an id given to an earlier seat in this pass
  // counts as taken.
  auto id_taken = [&next](const std::string& id) {
    for (const SeatEntry& seat : next)
      if (seat.id == id) return true;
    return false;
  };
  for (SeatEntry& seat : next) {
    if (!seat.is_cpu() && !still_playing(seat.id)) {
      // The count restarts at 1 for each empty seat: with number 1 already seated and two players
      // gone, their seats get 2 and 3.
      int number = 1;
      while (id_taken(cpu_seat_id(number))) ++number;
      seat.id = cpu_seat_id(number);
    }
  }
  // All four seeds drawn in seat order, whoever sits where.
  for (SeatEntry& seat : next) seat.seed = random_seed_text(rng);
  return next;
}

}  // namespace vorlin
