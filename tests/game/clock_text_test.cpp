/*
 * Checks that the running clock drops the fraction of a second while the plain elapsed text keeps
 * it, on fixed times and then over ten simulated seconds.
 */
#include "game/shell/clock_text.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorlin {
namespace {

TEST(ClockText, RunningElapsedClockShowsWholeSecondsInTheClocksOwnForm) {
  // Times just under a second tell cutting from rounding: 3.999 must give 3.00, where rounding to
  // two decimals would give 4.00.
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {
      {0.0, "Elapsed: 0.00"},       {0.999, "Elapsed: 0.00"}, {3.5, "Elapsed: 3.00"},
      {3.999, "Elapsed: 3.00"},     {4.0, "Elapsed: 4.00"},   {59.995, "Elapsed: 59.00"},
      {3600.5, "Elapsed: 3600.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(running_elapsed_text(c.seconds), c.shown) << c.seconds;
  EXPECT_EQ(elapsed_text(3.5), "Elapsed: 3.50");
}

// Whatever the frame rate, the running clock's text changes once a second.
TEST(ClockText, RunningElapsedClockChangesItsTextOncePerSecondAtAnyFrameRate) {
  for (const double fps : {15.0, 60.0, 144.0}) {
    std::set<std::string> shown;
    int changes = 0;
    std::string last = running_elapsed_text(0.0);
    for (double t = 0.0; t < 10.0; t += 1.0 / fps) {
      const std::string text = running_elapsed_text(t);
      changes += text != last;
      last = text;
      shown.insert(text);
    }
    // `last` starts as the text for 0 s, so 0.00 to 9.00 make nine changes; a flicker back would
    // raise this count but not the set's size.
    EXPECT_EQ(changes, 9) << fps;
    EXPECT_EQ(shown.size(), 10u) << fps;
  }
}

}  // namespace
}  // namespace vorlin
