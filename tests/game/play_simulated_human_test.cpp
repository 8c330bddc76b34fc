// The simulated new player: a seat at a person's pace wins often against the gentlest level
// and rarely against the quickest, on the same deals.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/play/simulated_human.hpp"

namespace vorlin {
namespace {

TEST(SimulatedHuman, APersonsPaceWinsAtLearningAndRarelyAtHard) {
  ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  constexpr int ROUNDS = 24;
  const HumanShare learning = play_human_rounds(CpuSpeed::LEARNING, ROUNDS, "coach");
  const HumanShare hard = play_human_rounds(CpuSpeed::HARD, ROUNDS, "coach");
  EXPECT_EQ(learning.rounds, ROUNDS);
  EXPECT_GE(learning.share(), 0.25);
  EXPECT_LT(hard.won, learning.won);
  EXPECT_LE(hard.share(), 0.15);
  // The opponents at Hard finish sooner than a person at Learning's table.
  EXPECT_LT(hard.seconds, learning.seconds);
  // At the person's own pace the seat is an even match for its three opponents.
  const HumanShare even = play_human_rounds(CpuSpeed::LEARNING, ROUNDS, "coach",
                                            cpu_pause_range(CpuSpeed::LEARNING));
  EXPECT_LT(even.won, learning.won);
}

}  // namespace
}  // namespace vorlin
