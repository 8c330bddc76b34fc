/*
 * Hands seats to computer controllers and takes them back, using each controller's `hand` pointer
 * as the record of who plays what: a null `hand` marks a free one. The pace is kept here as well
 * and copied into the controllers.
 */
#include "game/seat/cpu_seats.hpp"

#include "engine/io/log.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"

namespace vorlin {

CpuSeats::CpuSeats(const std::array<CpuOpponent*, SEAT_COUNT>& controllers, CpuPause pace)
    : controllers_(controllers), pace_(pace) {
  set_pace(pace);
}

bool CpuSeats::take(Hand& seat, std::optional<size_t> preferred) {
  if (plays(seat)) return true;
  // A preferred index that is out of range or already busy is no failure: the search below then
  // takes the first free controller.
  if (preferred && *preferred < controllers_.size() && !controllers_[*preferred]->hand) {
    start(*controllers_[*preferred], seat);
    return true;
  }
  for (CpuOpponent* cpu : controllers_) {
    if (cpu->hand) continue;
    start(*cpu, seat);
    return true;
  }
  log_error("Table: no computer player is free to take ", seat.name(), "'s seat");
  return false;
}

void CpuSeats::start(CpuOpponent& cpu, Hand& seat) const {
  // The seat and pace go in before add_cpu, which starts only a controller that has a seat.
  cpu.hand = &seat;
  cpu.process_min = pace_.min;
  cpu.process_max = pace_.max;
  cpu.add_cpu();
}

void CpuSeats::release(const Hand& seat) {
  for (CpuOpponent* cpu : controllers_)
    if (cpu->hand == &seat) cpu->stop();
}

bool CpuSeats::plays(const Hand& seat) const {
  for (const CpuOpponent* cpu : controllers_)
    if (cpu->hand == &seat) return true;
  return false;
}

void CpuSeats::set_pace(CpuPause pace) {
  pace_ = pace;
  for (CpuOpponent* cpu : controllers_) {
    cpu->process_min = pace.min;
    cpu->process_max = pace.max;
  }
}

}  // namespace vorlin
