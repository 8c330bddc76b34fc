// A new player stood in for by the computer: the near seat makes the same choices as a CPU
// seat, but takes as long as a person does to see each move and make it, against three CPU
// seats at one of the levels. Played headless over many rounds, it tells whether a newcomer can
// win at the gentlest level and how rarely at the quickest.
#pragma once

#include <string>

#include "engine/core/scene_tree.hpp"
#include "game/play/autoplay.hpp"
#include "game/profile/game_settings.hpp"

namespace vorlin {

class PlayGame;

// A person's time to see a move on the table and make it.
inline constexpr CpuPause HUMAN_PACE{1.5, 3.0};

struct HumanRound {
  bool won = false;      // the near seat alone on the highest total
  bool called = false;   // the near seat ended the round
  bool stalled = false;  // nobody finished within the cap; the round was ended by force
  double seconds = 0.0;  // simulated, from the opening to the totals
  int cards_to_centre = 0;
};

struct HumanShare {
  CpuSpeed level = CpuSpeed::NORMAL;
  int rounds = 0;
  int won = 0;
  int called = 0;
  int stalled = 0;
  double seconds = 0.0;  // all rounds together
  double share() const { return rounds > 0 ? static_cast<double>(won) / rounds : 0.0; }
};

class HumanTrial {
 public:
  static constexpr double FRAME = SceneTree::PHYSICS_DT;
  static constexpr double ROUND_CAP = 900.0;

  // The same seed text deals the same rounds, at every level.
  explicit HumanTrial(std::string seed, CpuPause human = HUMAN_PACE);

  // Opens a fresh table, plays it to its totals, and reads the near seat's share.
  HumanRound play_round(CpuSpeed level, int number);

 private:
  // Every seat's controller at its pace: the near seat's at the person's.
  void set_paces(PlayGame& table, CpuPause level) const;

  CpuPause human_;
  // Deals and opens the tables as the headless simulator does.
  TableSimulator tables_;
};

// `rounds` rounds at `level`, numbered from 1.
HumanShare play_human_rounds(CpuSpeed level, int rounds, const std::string& seed,
                             CpuPause human = HUMAN_PACE);

}  // namespace vorlin
