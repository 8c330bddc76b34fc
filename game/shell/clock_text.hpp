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
// What a running Elapsed clock shows: the whole seconds gone, in the same form ("Elapsed: 3.00"
// from 3 to just under 4 seconds). Its text then changes once a second, and a window that
// draws only frames that differ is not made to draw one every frame for the hundredths.
std::string running_elapsed_text(double seconds);

}  // namespace vorlin
