// The headless simulator: whole rounds on a table without a window, all four seats played by
// CPU opponents, the clock stepped by hand at 1/60 s a frame as fast as the machine goes. After
// each round it checks that the table's card bookkeeping still holds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/model/round_log.hpp"
#include "game/play/round_end.hpp"

namespace vorlin {

class MoveManager;
class PlayGame;

struct SimulatedRound {
  int number = 0;
  RoundScores scores{};
  std::string caller;    // the display name of the seat that ended the round
  double seconds = 0.0;  // simulated time from the table's opening to the totals
  // No seat could finish within the cap; the round was ended as the force-end button does.
  bool stalled = false;
  std::vector<std::string> problems;  // broken table invariants
  // The round as its model took it: seats, seeds and every move, and its fingerprint.
  model::RoundLog log;
};

class TableSimulator {
 public:
  static constexpr double FRAME = SceneTree::PHYSICS_DT;
  // Simulated seconds after which a round that no seat has finished is ended by force.
  static constexpr double ROUND_CAP = 900.0;

  // The same seed text plays the same rounds.
  explicit TableSimulator(std::string seed);
  ~TableSimulator();

  // Opens a fresh table and plays it to the end of its tally; a round still running after
  // `cap` simulated seconds is ended by force.
  SimulatedRound play_round(int number, double cap = ROUND_CAP);

  double simulated_seconds() const { return tree_.time(); }
  SceneTree& tree() { return tree_; }
  // Opens round `number`'s table, dealt from the seed and that number, and steps one frame;
  // nullptr when the table scene did not open.
  PlayGame* open_table(int number);

 private:
  void record(const PlayGame& table, const MoveManager& manager, SimulatedRound& round) const;
  void run_until_tallied(PlayGame& table, double cap, SimulatedRound& round);

  std::string seed_;
  SceneTree tree_;
};

// One line with a round's four seats: played, left and total counts.
std::string round_report(const SimulatedRound& round);

// The run's first line, "autoplay: seed "<seed>", N round(s)". The seed is written as a JSON
// string, so that a quote, a newline or any other control character in it cannot break the line.
std::string autoplay_header(const std::string& seed, int rounds);

// `--headless --autoplay [--seed TEXT] [--rounds N] [--record DIR]`: plays the rounds, prints
// each round's counts and a summary, and gives the exit code (non-zero when an invariant broke
// or a log could not be written). With a folder to record in, each round's log is written there
// as round-<n>.json and its fingerprint printed after its counts.
int run_autoplay(const std::string& seed, int rounds, const std::filesystem::path& record_dir = {});

}  // namespace vorlin
