// The headless simulator at full speed: one fixed seed played for a fixed number of rounds, five
// times over. Prints simulated seconds per wall second (median of the runs) and the peak resident
// memory of the process. Run it pinned to one core (`taskset -c 2 bench/autoplay_bench`) so the
// figure does not depend on the scheduler. Arguments: [rounds [runs [seed]]].
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/log.hpp"
#include "game/play/autoplay.hpp"

using namespace vorlin;

namespace {

constexpr int ROUNDS = 3, RUNS = 5;
constexpr const char* SEED = "bench";

struct RunFigures {
  double simulated = 0.0;
  double wall = 0.0;
  double cpu = 0.0;  // on a busy machine the process's own time is the steadier figure
  double ratio() const { return wall > 0.0 ? simulated / wall : 0.0; }
  double cpu_ratio() const { return cpu > 0.0 ? simulated / cpu : 0.0; }
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <class Figure>
double median_of(std::vector<RunFigures> figures, Figure figure) {
  std::sort(figures.begin(), figures.end(), [&](const RunFigures& a, const RunFigures& b) {
    return (a.*figure)() < (b.*figure)();
  });
  return (figures[figures.size() / 2].*figure)();
}

RunFigures play_once(const std::string& seed, int rounds) {
  const auto started = std::chrono::steady_clock::now();
  const double cpu_started = cpu_seconds();
  TableSimulator simulator(seed);
  for (int number = 1; number <= rounds; ++number) {
    const SimulatedRound round = simulator.play_round(number);
    if (!round.problems.empty()) {
      log_error("autoplay_bench: round ", number, " broke the table: ", round.problems.front());
      std::exit(1);
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return {simulator.simulated_seconds(), wall, cpu_seconds() - cpu_started};
}

// Linux reports the high-water mark in kilobytes.
double peak_resident_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : ROUNDS;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : RUNS;
  const std::string seed = argc > 3 ? argv[3] : SEED;
  setenv("VORLIN_RESOURCES", VORLIN_BENCH_RESOURCES, 0);
  std::vector<RunFigures> figures;
  for (int i = 0; i < runs; ++i) {
    figures.push_back(play_once(seed, rounds));
    const RunFigures& run = figures.back();
    std::printf("run %d: %.2f simulated s in %.3f wall s (%.3f CPU s), ratio %.0f\n", i + 1,
                run.simulated, run.wall, run.cpu, run.ratio());
  }
  std::printf(
      "autoplay seed \"%s\", %d round(s): median %.0f simulated s per wall s "
      "(%.0f per CPU s)\n",
      seed.c_str(), rounds, median_of(figures, &RunFigures::ratio),
      median_of(figures, &RunFigures::cpu_ratio));
  std::printf("peak resident memory: %.1f MB\n", peak_resident_mb());
  return 0;
}
