/*
 * Formats a clock time or a length in seconds as display text; the running form floors its value
 * and then shares the plain one.
 */
#include "game/shell/clock_text.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/io/translate.hpp"

namespace vorlin {

std::string time_of_day_text(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Eight characters and the terminator need nine bytes.
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::string time_of_day_text() {
  return time_of_day_text(std::chrono::system_clock::now());
}

std::string elapsed_text(double seconds) {
  char number[32];
  std::snprintf(number, sizeof number, "%0.2f", seconds);
  // The number goes in after translation, so one translated sentence serves every value.
  return fill_in(tr("Elapsed: {seconds}"), "{seconds}", number);
}

std::string running_elapsed_text(double seconds) {
  // Rounded down first: printf would round 3.999 up to 4.00 a hundredth early.
  return elapsed_text(std::floor(seconds));
}

}  // namespace vorlin
