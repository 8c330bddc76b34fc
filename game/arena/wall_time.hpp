// The wall clock the arena paces and times its runs by.
#pragma once

#include <chrono>

namespace vorlin {

using WallClock = std::chrono::steady_clock;

inline double seconds_between(WallClock::time_point from, WallClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace vorlin
