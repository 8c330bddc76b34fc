// A CPU opponent that plays one seat by itself, one step at a time with a random pause between
// steps: each step runs the oldest pending follow-up check, or else the next of three checks in
// a fixed cycle (score pile, wood piles, deal pile), and moves cards the way the piles do.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/time/task.hpp"
#include "game/model/table_ids.hpp"
#include "game/moves/pile_movement.hpp"

namespace vorlin {

class CardBody;
class CenterPlayMat;
class Hand;
class Timer;

class CpuOpponent : public Node {
 public:
  using Check = TaskOf<bool> (CpuOpponent::*)();
  // A running deal of the deal pile is given this long before the active pile is looked at.
  static constexpr double RUNNING_DEAL_WAIT = 1.2;
  // Around a pop-top: before the record, and after it before the deal.
  static constexpr double POP_TOP_LEAD = 1.0;
  static constexpr double POP_TOP_SETTLE = 1.5;

  explicit CpuOpponent(std::string name = "HandCPU");
  ~CpuOpponent() override;

  // --- Settings ---
  Hand* hand = nullptr;  // set by the table before add_cpu
  CenterPlayMat* center_mat = nullptr;

  // --- State ---
  const std::array<Check, 3> process_order{&CpuOpponent::check_score_pile,
                                           &CpuOpponent::check_wood_piles,
                                           &CpuOpponent::check_deal_situation};
  int current_process_index = 0;
  // Pending follow-up checks, first in first out: check_score_pile, check_top_if_move.
  std::deque<Check> subsequent_moves;
  double process_min = 0.55;
  double process_max = 1.35;
  // Whether the step timer has been started (it never stops once it has).
  bool is_started() const { return started_; }
  // Seconds until the next step, while one is scheduled and no step is running.
  std::optional<double> time_to_next_step() const;

  // Starts the opponent: the first step `delay` seconds from now. Only once, and only with a seat.
  void add_cpu(double delay = 3.0);
  // Stops playing the seat: no step starts, a step under way makes no further move, and the
  // opponent may be started again, for this seat or another.
  void stop();
  // One step; scheduled by the step timer.
  Task run_ai();

  // The checks answer whether they moved a card (or turned the deal pile).
  TaskOf<bool> check_score_pile();
  TaskOf<bool> check_wood_piles();
  TaskOf<bool> check_deal_situation();
  TaskOf<bool> check_top_if_move();
  // Where this card can go by the table's model, first match wins: the mat's next zero pile, an
  // open zero pile, the seat's own wood piles in order; only a pile free to take it now.
  std::optional<PileMovement> check_piles(const CardBody* card) const;
  Task pop_top();

 private:
  void schedule_step(double seconds);
  // The table's pile the model's number names: a zero pile or one of this seat's wood piles.
  Pile* scene_pile(model::PileId pile, const CenterPlayMat* mat) const;
  // The seat is watched from the start on; a seat freed before its opponent ends the steps.
  bool hand_alive() const { return hand && (!started_ || !hand_life_.expired()); }

  bool started_ = false;
  std::shared_ptr<Timer> step_timer_;
  std::weak_ptr<const void> hand_life_;
};

}  // namespace vorlin
