// The texts of the two clocks that the 3D screens show in a corner.
#pragma once

#include <chrono>
#include <string>

namespace vorlin {

// The local time of day as "HH:MM:SS".
std::string time_of_day_text(std::chrono::system_clock::time_point now);
std::string time_of_day_text();
// "Elapsed: 3.50" for 3.5 seconds.
std::string elapsed_text(double seconds);

}  // namespace vorlin
