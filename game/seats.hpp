// How many seats a table has, and how the seat list names the seats the computer plays. The
// table's layout, the deck backs, the lobby's seat list, the matchmaker's largest match and the
// tally all count seats from here.
#pragma once

#include <string>
#include <string_view>

namespace vorlin {

inline constexpr int SEAT_COUNT = 4;

// A CPU seat's client id in the seat list: "_CPU_1", "_CPU_2", ...
inline constexpr std::string_view CPU_SEAT_PREFIX = "_CPU_";

inline bool is_cpu_seat_id(std::string_view client_id) {
  return client_id.starts_with(CPU_SEAT_PREFIX);
}

inline std::string cpu_seat_id(int number) {
  return std::string(CPU_SEAT_PREFIX) + std::to_string(number);
}

}  // namespace vorlin
