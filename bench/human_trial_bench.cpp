// A simulated new player (the near seat at a person's pace, 1.5-3 s a move) against each level
// of the computer's seats: the share of rounds it wins, per level. The figure to compare is
// the share; the wall time only says how long the trial took.
// Arguments: [rounds [level [seed]]], level one of learning, easy, normal, hard (all when left
// out), so that the levels can run side by side in separate processes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/play/simulated_human.hpp"

using namespace vorlin;

namespace {

constexpr int ROUNDS = 1000;
constexpr const char* SEED = "newcomer";

struct Level {
  std::string_view word;
  CpuSpeed speed;
};
constexpr Level LEVELS[] = {{"learning", CpuSpeed::LEARNING},
                            {"easy", CpuSpeed::EASY},
                            {"normal", CpuSpeed::NORMAL},
                            {"hard", CpuSpeed::HARD}};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : ROUNDS;
  const std::string_view only = argc > 2 ? argv[2] : "";
  const std::string seed = argc > 3 ? argv[3] : SEED;
  setenv("VORLIN_RESOURCES", VORLIN_BENCH_RESOURCES, 0);
  std::vector<Level> chosen;
  for (const Level& level : LEVELS)
    if (only.empty() || only == level.word) chosen.push_back(level);
  if (chosen.empty()) {
    std::fprintf(stderr, "human_trial_bench: no level \"%.*s\"\n", static_cast<int>(only.size()),
                 only.data());
    return 2;
  }
  for (const Level& level : chosen) {
    const auto started = std::chrono::steady_clock::now();
    const HumanShare share = play_human_rounds(level.speed, rounds, seed);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "%-8s %d rounds: won %d (%.1f %%), called Vorlin! %d, stalled %d, %.0f s a round, "
        "%.0f wall s\n",
        std::string(level.word).c_str(), share.rounds, share.won, 100.0 * share.share(),
        share.called, share.stalled, share.rounds ? share.seconds / share.rounds : 0.0, wall);
    std::fflush(stdout);
  }
  return 0;
}
