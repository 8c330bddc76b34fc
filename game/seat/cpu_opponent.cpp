#include "game/seat/cpu_opponent.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/time/timer.hpp"
#include "game/model/table_reading.hpp"
#include "game/moves/move_manager.hpp"
#include "game/runs_on.hpp"
#include "game/seat/hand.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/move_stamp.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

CpuOpponent::CpuOpponent(std::string name) : Node(std::move(name)) {}

CpuOpponent::~CpuOpponent() = default;

std::optional<double> CpuOpponent::time_to_next_step() const {
  if (!step_timer_ || step_timer_->is_stopped()) return std::nullopt;
  return step_timer_->time_left();
}

// ---------------------------------------------------------------- the steps

void CpuOpponent::add_cpu(double delay) {
  if (started_ || !hand || !is_inside_tree()) return;
  started_ = true;
  hand_life_ = hand->watch();
  schedule_step(delay);
}

void CpuOpponent::stop() {
  if (step_timer_) step_timer_->stop();
  step_timer_.reset();
  hand = nullptr;
  started_ = false;
  hand_life_.reset();
  subsequent_moves.clear();
}

// The timer follows this node's pause behaviour, so no step starts while the game is paused.
void CpuOpponent::schedule_step(double seconds) {
  step_timer_ = std::make_shared<Timer>(seconds, false, false, this);
  get_tree().adopt_timer(step_timer_);
  step_timer_->timeout.connect_once(*this, [this] { runs_on_by_itself(run_ai()); });
}

// A step's own waits count into the step: the pause is drawn only when it has ended, so one
// opponent never runs two steps at once. Waits inside a step stand still while the game is
// paused, like everything else on the table.
Task CpuOpponent::run_ai() {
  if (!hand_alive()) co_return;
  if (hand->is_playing) {
    if (!subsequent_moves.empty()) {
      const Check follow = subsequent_moves.front();
      subsequent_moves.pop_front();
      TaskOf<bool> follow_up = (this->*follow)();
      co_await follow_up;
    } else {
      TaskOf<bool> check = (this->*process_order[current_process_index])();
      co_await check;
      current_process_index = (current_process_index + 1) % static_cast<int>(process_order.size());
    }
  }
  if (!hand_alive()) co_return;
  schedule_step(get_tree().rng().randf_range(process_min, process_max));
}

// ---------------------------------------------------------------- where a card can go

Pile* CpuOpponent::scene_pile(model::PileId pile, const CenterPlayMat* mat) const {
  if (model::is_zero_pile(pile)) {
    const auto place = static_cast<size_t>(model::zero_place(pile));
    return mat && place < mat->piles.size() ? mat->piles[place] : nullptr;
  }
  const int wood =
      static_cast<int>(model::slot_of(pile)) - static_cast<int>(model::PileSlot::WOOD1);
  if (wood < 0 || wood >= model::WOOD_PILES_PER_SEAT) return nullptr;
  return hand->wood_piles[static_cast<size_t>(wood)];
}

// The model says where the card may go, in the order the opponent prefers (the next zero pile,
// the open zero piles oldest first, its own wood piles); the first pile free to take it now
// (no card still landing there, the card not in flight) is the one.
std::optional<PileMovement> CpuOpponent::check_piles(const CardBody* card) const {
  const MoveManager* moves = is_inside_tree() ? get_tree().find_singleton<MoveManager>() : nullptr;
  if (!card || !moves) return std::nullopt;
  const CenterPlayMat* mat = center_mat;
  if (!mat)
    mat = dynamic_cast<CenterPlayMat*>(get_tree().get_first_node_in_group(CenterPlayMat::GROUP));
  const model::CardId id = RecordDoor::card_id(*card);
  // An open zero pile closed to cards closes the rest of the mat to this look.
  bool mat_closed = false;
  for (const model::TableMove& move : model::legal_moves_of(moves->table_model().state(), id)) {
    Pile* pile = scene_pile(move.to, mat);
    if (!pile) continue;
    if (move.type == MoveType::PILE_MOVE && pile->pile_type == PILE_TYPE::ZERO) {
      mat_closed = mat_closed || !pile->can_enter;
      if (mat_closed) continue;
    }
    if (pile->try_add_check(card)) return PileMovement{pile, move.type};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- the checks

TaskOf<bool> CpuOpponent::check_score_pile() {
  bool moved = false;
  CardBody* card = hand->get_top_of_scorepile();
  if (!card) {
    log_info("Player ", hand->seat_number, " declares victory!");
    hand->announce_game_over();
    moved = true;
  } else if (const std::optional<PileMovement> target = check_piles(card)) {
    moved = target->pile->try_add_card(card, target->move_type);
  } else {
    log_info("Cant move card from score_pile, skipping");
  }
  if (moved) subsequent_moves.emplace_back(&CpuOpponent::check_score_pile);
  co_return moved;
}

TaskOf<bool> CpuOpponent::check_wood_piles() {
  for (Pile* wood : hand->wood_piles) {
    CardBody* card = wood->top_card();
    if (!card) {
      log_info("nuffin in pile");
      continue;
    }
    const std::optional<PileMovement> target = check_piles(card);
    if (!target) {
      log_info("Cant move card from wood_pile, skipping");
      continue;
    }
    if (target->pile->try_add_card(card, target->move_type)) {
      subsequent_moves.emplace_back(&CpuOpponent::check_score_pile);
      co_return true;
    }
  }
  co_return false;
}

TaskOf<bool> CpuOpponent::check_deal_situation() {
  TaskOf<bool> top = check_top_if_move();
  const bool moved = co_await top;
  if (moved && hand_alive()) {
    subsequent_moves.emplace_back(&CpuOpponent::check_top_if_move);
    subsequent_moves.emplace_back(&CpuOpponent::check_score_pile);
  }
  co_return moved;
}

TaskOf<bool> CpuOpponent::check_top_if_move() {
  Pile& deal_pile = *hand->deal_pile;
  if (deal_pile.dealing_cards) {
    TimerAwait running_deal = wait(RUNNING_DEAL_WAIT);
    co_await running_deal;
    if (!hand_alive()) co_return false;
  }
  CardBody* card = hand->deal_pile_active->top_card();
  if (!card) {
    Task pop = pop_top();
    co_await pop;
    if (!hand_alive()) co_return false;
    TaskOf<CardBody*> turn = deal_pile.deal_cards();
    co_await turn;
    co_return true;
  }
  const std::optional<PileMovement> target = check_piles(card);
  if (!target) {
    log_info("Can't move deal pile active, deal.");
    TaskOf<CardBody*> turn = deal_pile.deal_cards();
    CardBody* dealt = co_await turn;
    co_return dealt != nullptr;
  }
  const bool moved = target->pile->try_add_card(card, target->move_type);
  if (moved) {
    subsequent_moves.emplace_back(&CpuOpponent::check_top_if_move);
    subsequent_moves.emplace_back(&CpuOpponent::check_score_pile);
  }
  co_return moved;
}

Task CpuOpponent::pop_top() {
  if (!hand->can_pop_top()) co_return;
  TimerAwait lead = wait(POP_TOP_LEAD);
  co_await lead;
  if (!hand_alive()) co_return;
  hand->send_pop_top();
  TimerAwait settle = wait(POP_TOP_SETTLE);
  co_await settle;
}

}  // namespace vorlin
