/*
 * Plays whole rounds headless, frame by frame, with one seat at a person's pace, and adds up the
 * outcomes. play_human_rounds keeps one HumanTrial for all its rounds; play_round opens a table by
 * number, steps it until the totals exist and turns them into a HumanRound. Time is read from the
 * scene tree, so the seconds and the cap are simulated ones.
 */
#include "game/play/simulated_human.hpp"

#include <utility>

#include "engine/io/log.hpp"
#include "game/play/play_game.hpp"
#include "game/play/round_stats.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"

namespace vorlin {

HumanTrial::HumanTrial(std::string seed, CpuPause human)
    : human_(human), tables_(std::move(seed)) {}

// Controllers are told apart by the hand they steer: the one on hand_nodes[0] gets human_, the
// others the level's range.
void HumanTrial::set_paces(PlayGame& table, CpuPause level) const {
  for (CpuOpponent* cpu : table.hand_cpus) {
    const CpuPause pace = cpu->hand == table.hand_nodes[0] ? human_ : level;
    cpu->process_min = pace.min;
    cpu->process_max = pace.max;
  }
}

HumanRound HumanTrial::play_round(CpuSpeed level, int number) {
  HumanRound round;
  SceneTree& tree = tables_.tree();
  PlayGame* table = tables_.open_table(number);
  if (!table) {
    log_error("Simulated player: the table scene did not open");
    return round;
  }
  const CpuPause pace = cpu_pause_range(level);
  const double opened = tree.time();
  // The opponents' running commentary is dropped; warnings and errors still show.
  LogCapture chatter;
  while (!table->round_scores()) {
    // The table hands a seat to its controller when it deals, at the table's own pace: the
    // paces are set again on every frame until the round is over.
    if (!table->round_end_started()) set_paces(*table, pace);
    // The cap counts from this table's opening. Reaching it starts the round's end, and the loop
    // then goes on stepping until the totals are there.
    if (!table->round_end_started() && tree.time() - opened >= ROUND_CAP) {
      round.stalled = true;
      table->round_over(table->hand_nodes[0]);
    }
    tree.step(FRAME);
    // Passed on and cleared after each step, so a warning shows once and in its turn.
    for (const LogCapture::Line& line : chatter.lines())
      if (line.level != LogLevel::INFO) chatter.pass_on(line.level, line.text);
    chatter.clear();
  }
  round.seconds = tree.time() - opened;
  const RoundRecord record = round_record(*table->round_scores(), 0, level, round.seconds, nullptr);
  round.won = record.won;
  round.cards_to_centre = record.cards_to_centre;
  // A forced end is made in the near seat's name, so a stalled round must not count as one that
  // seat called.
  round.called = !round.stalled && table->round_caller() == 0u;
  return round;
}

HumanShare play_human_rounds(CpuSpeed level, int rounds, const std::string& seed, CpuPause human) {
  HumanTrial trial(seed, human);
  HumanShare share;
  share.level = level;
  for (int number = 1; number <= rounds; ++number) {
    const HumanRound round = trial.play_round(level, number);
    ++share.rounds;
    share.won += round.won ? 1 : 0;
    share.called += round.called ? 1 : 0;
    share.stalled += round.stalled ? 1 : 0;
    share.seconds += round.seconds;
  }
  return share;
}

}  // namespace vorlin
