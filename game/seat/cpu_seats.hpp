// The table's computer players: one controller per seat, free until a seat is given to the
// computer, and the pace every one of them plays at. A seat is handed to the computer only here,
// at the opening deal or later when its player has gone, so every controller plays at the pace
// the player chose.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "engine/core/signal.hpp"
#include "game/profile/game_settings.hpp"
#include "game/seats.hpp"

namespace vorlin {

class CpuOpponent;
class Hand;

class CpuSeats : public Lifetime {
 public:
  CpuSeats(const std::array<CpuOpponent*, SEAT_COUNT>& controllers, CpuPause pace);

  // A free controller (the `preferred` one when it is free, else the first) starts playing
  // `seat` at the current pace; a seat the computer already plays keeps its controller. False,
  // with a line on standard error, when none is free.
  bool take(Hand& seat, std::optional<size_t> preferred = std::nullopt);
  // The controller playing `seat` stops (a step under way makes no further move) and is free to
  // take a seat again; nothing when the computer does not play it.
  void release(const Hand& seat);
  // Whether a controller plays `seat`.
  bool plays(const Hand& seat) const;
  // Every controller, playing or free, takes `pace` from its next pause on.
  void set_pace(CpuPause pace);
  CpuPause pace() const { return pace_; }

 private:
  void start(CpuOpponent& cpu, Hand& seat) const;

  std::array<CpuOpponent*, SEAT_COUNT> controllers_;
  CpuPause pace_;
};

}  // namespace vorlin
