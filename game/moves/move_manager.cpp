#include "game/moves/move_manager.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/time/task.hpp"
#include "game/moves/round_over_listener.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

constexpr size_t cards_per_deal = 3;

}  // namespace

MoveManager::MoveManager() : Node("MoveManager") {
  // The step stands still while the game is paused; records wait in the queue meanwhile.
  set_process_mode(ProcessMode::PAUSABLE);
}

void MoveManager::ready() {
  set_process(true);
}

void MoveManager::process(double /*dt*/) {
  step();
}

std::int64_t MoveManager::utc_seconds_of_day() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  return (now - floor<days>(now)).count();
}

CenterPlayMat* MoveManager::center_mat() const {
  if (!is_inside_tree()) return nullptr;
  return dynamic_cast<CenterPlayMat*>(get_tree().get_first_node_in_group(group_center_mat));
}

OnlineMatch* MoveManager::online_match() const {
  return is_inside_tree() ? get_tree().find_singleton<OnlineMatch>() : nullptr;
}

bool MoveManager::is_online() const {
  const OnlineMatch* match = online_match();
  return match && match->is_online();
}

// ---------------------------------------------------------------- handing over and receiving

void MoveManager::add_to_process(MoveStampRef move_stamp, bool local_only) {
  if (!move_stamp) return;
  move_stamp->timestamp = clock_ ? clock_() : utc_seconds_of_day();
  if (!local_only && is_online())
    online_match()->custom_rpc(*this, "add_online_process",
                               nlohmann::json::array({move_stamp->to_dict()}));
  move_queue.push_back(std::move(move_stamp));
}

void MoveManager::add_online_process(const nlohmann::json& move_stamp) {
  MoveStampRef stamp = MoveStamp::from_dict(move_stamp);
  if (stamp) move_queue.push_back(std::move(stamp));
}

std::vector<std::string> MoveManager::_get_custom_rpc_methods() const {
  return {"add_online_process", "reverse_process"};
}

bool MoveManager::call_custom_rpc(std::string_view method, const nlohmann::json& args) {
  if (!args.is_array() || args.size() != 1) {
    log_error("MoveManager: ", method, " wants one argument, got ", args.dump());
    return false;
  }
  if (method == "add_online_process") {
    add_online_process(args[0]);
    return true;
  }
  if (method == "reverse_process") {
    reverse_process(args[0]);
    return true;
  }
  return false;
}

void MoveManager::clear() {
  move_queue.clear();
  processed_moves.clear();
}

// ---------------------------------------------------------------- the step

void MoveManager::step() {
  if (move_queue.empty()) return;
  MoveStampRef stamp = std::move(move_queue.back());
  move_queue.pop_back();
  Done join = [this, stamp] { add_to_history(stamp); };
  if (stamp->is_reverse)
    apply_reverse(stamp, std::move(join));
  else
    apply_forward(stamp, std::move(join));
}

void MoveManager::add_to_history(const MoveStampRef& stamp) {
  processed_moves[stamp->client].push_back(stamp);
}

MoveManager::Lookup MoveManager::look_up(const MoveStamp& stamp) const {
  Lookup found;
  if (!is_inside_tree()) return found;
  const Node& root = get_tree().root();
  if (!stamp.card_path.empty()) found.card = root.get_node_as<CardBody>(stamp.card_path);
  if (!stamp.from_pile_path.empty()) found.from = root.get_node_as<Pile>(stamp.from_pile_path);
  if (!stamp.to_pile_path.empty()) found.to = root.get_node_as<Pile>(stamp.to_pile_path);
  return found;
}

bool MoveManager::move_stamp_move(const MoveStampRef& move_stamp) {
  return move_stamp && apply_forward(move_stamp, nullptr);
}

bool MoveManager::inner_reverse_process(const MoveStampRef& move_stamp) {
  return move_stamp && apply_reverse(move_stamp, nullptr);
}

// ---------------------------------------------------------------- forward

namespace {

std::vector<CardBody*> top_down(const Pile& pile, size_t most) {
  std::vector<CardBody*> taken;
  for (auto it = pile.cards.rbegin(); it != pile.cards.rend() && taken.size() < most; ++it)
    taken.push_back(*it);
  return taken;
}

void take_out(Pile* pile, CardBody* card) {
  if (pile) std::erase(pile->cards, card);
}

void recalculate(Pile* first, Pile* second) {
  if (first) first->recalculate_pickable();
  if (second) second->recalculate_pickable();
}

// Lands the card on `onto` without waiting for the landing.
void land(Pile& onto, const CardBody& card, const MoveStamp& stamp) {
  Task landing = onto._move_card(card.get_path(), stamp.taken_amt, stamp.is_beginning);
}

// The top three cards (fewer if fewer), from the top down, go onto the active pile, so that the
// deepest of them ends on top. Gives the number moved.
int turn_deal_pile(Pile& deal_pile, Pile& active) {
  if (deal_pile.cards.empty()) return 0;
  deal_pile.toggle_pop_top.emit(false);
  const std::vector<CardBody*> taken = top_down(deal_pile, cards_per_deal);
  int moved = 0;
  for (CardBody* card : taken) {
    take_out(&deal_pile, card);
    active.cards.push_back(card);
    card->deal(moved++);
  }
  return moved;
}

// The reversal of a turn: the active pile's top `count` cards go back in their former order.
void take_back_turn(Pile& deal_pile, Pile& active, int count) {
  const auto most = static_cast<size_t>(std::clamp(count, 0, static_cast<int>(cards_per_deal)));
  const std::vector<CardBody*> taken = top_down(active, most);
  int height = static_cast<int>(deal_pile.cards.size());
  for (CardBody* card : taken) {
    take_out(&active, card);
    deal_pile.cards.push_back(card);
    Task flight = card->reverse_deal(deal_pile, height++);
  }
}

using Done = MoveManager::Done;

void finish(const Done& done) {
  if (done) done();
}

// The handlings that wait for a pile's motion belong to the pile: when the table goes, they go
// with it instead of waiting for ever.
Task finish_pop_top(Pile& pile, Done done) {
  TaskOf<CardBody*> popping = pile.pop_top();
  CardBody* popped = co_await popping;
  if (popped) pile.cards.insert(pile.cards.begin(), popped);
  pile.toggle_pop_top.emit(false);
  pile.recalculate_pickable();
  finish(done);
}

Task finish_rev_pop_top(Pile& pile, Done done) {
  TaskOf<CardBody*> popping = pile.rev_pop_top();
  CardBody* card = co_await popping;
  if (card) pile.cards.push_back(card);
  pile.toggle_pop_top.emit(true);
  pile.recalculate_pickable();
  finish(done);
}

}  // namespace

bool MoveManager::apply_forward(const MoveStampRef& stamp, Done done) {
  const Lookup at = look_up(*stamp);
  bool applied = false;
  switch (stamp->move_type) {
    case MoveType::PILE_MOVE:
      if (at.card && at.to && at.to->try_add_check(at.card)) {
        land(*at.to, *at.card, *stamp);
        if (at.from != at.to) take_out(at.from, at.card);
        applied = true;
      }
      break;
    case MoveType::CENTER_ZERO: {
      CenterPlayMat* mat = center_mat();
      Pile* next = (mat && at.card) ? mat->find_next_on_mat(at.card) : nullptr;
      if (next && next->get_path() == stamp->to_pile_path) {
        land(*next, *at.card, *stamp);
        mat->increment_value(1);
        if (at.from != next) take_out(at.from, at.card);
        applied = true;
      }
      break;
    }
    case MoveType::DEAL:
      if (!stamp->card_path.empty()) {
        if (at.card && at.to) {
          take_out(at.from, at.card);
          land(*at.to, *at.card, *stamp);
          applied = true;
        }
      } else if (at.from && at.to) {
        // Undo takes back exactly what this turn moved, which may be fewer than it asked for.
        stamp->taken_amt = turn_deal_pile(*at.from, *at.to);
        applied = true;
      }
      break;
    case MoveType::REV_DEAL:
      if (at.from && at.to && at.to->cards.empty()) {
        at.to->reverse_flip();
        applied = true;
      }
      break;
    case MoveType::NONE:
      if (at.card && at.to) {
        at.card->last_pile = at.to;
        at.to->cards.insert(at.to->cards.begin(), at.card);
        applied = true;
      }
      break;
    case MoveType::POP_TOP:
      if (at.to && at.to->pile_type == PILE_TYPE::DEAL) {
        Task waiting = finish_pop_top(*at.to, std::move(done));
        return true;
      }
      break;
    case MoveType::ROUND_OVER:
      end_round(at.from ? at.from->parent() : nullptr);
      applied = true;
      break;
    case MoveType::REVERSE:
      break;
  }
  recalculate(at.from, at.to);
  if (!applied) {
    reject(*stamp);
    return false;
  }
  finish(done);
  return true;
}

void MoveManager::end_round(Node* seat) {
  Node* map = is_inside_tree() ? get_tree().get_first_node_in_group(group_game_map) : nullptr;
  if (auto* table = dynamic_cast<RoundOverListener*>(map))
    table->round_over(seat);
  else
    log_error("MoveManager: no table in group \"", group_game_map, "\" to end the round");
}

void MoveManager::reject(const MoveStamp& stamp) {
  if (!is_online() || !online_match()->is_network_server()) return;
  log_info("reverse process");
  online_match()->custom_rpc(*this, "reverse_process", nlohmann::json::array({stamp.to_dict()}));
}

// ---------------------------------------------------------------- reverse

bool MoveManager::apply_reverse(const MoveStampRef& stamp, Done done) {
  const Lookup at = look_up(*stamp);
  // Given back to the move's source, taken from its destination.
  Pile* give_to = at.from;
  Pile* take_from = at.to;
  switch (stamp->move_type) {
    case MoveType::PILE_MOVE:
    case MoveType::CENTER_ZERO:
      if (at.card && give_to) {
        land(*give_to, *at.card, *stamp);
        if (take_from != give_to) take_out(take_from, at.card);
      }
      if (stamp->move_type == MoveType::CENTER_ZERO) {
        if (CenterPlayMat* mat = center_mat()) mat->increment_value(-1, take_from);
      }
      break;
    case MoveType::DEAL:
      if (!stamp->card_path.empty()) {
        if (at.card && give_to) {
          land(*give_to, *at.card, *stamp);
          if (take_from != give_to) take_out(take_from, at.card);
        }
      } else if (give_to && take_from) {
        take_back_turn(*give_to, *take_from, stamp->taken_amt);
      }
      break;
    case MoveType::REV_DEAL:
      if (give_to) give_to->reverse_flip(false);
      break;
    case MoveType::POP_TOP:
      if (give_to && give_to->pile_type == PILE_TYPE::DEAL) {
        Task waiting = finish_rev_pop_top(*give_to, std::move(done));
        return true;
      }
      break;
    case MoveType::NONE:
    case MoveType::ROUND_OVER:
    case MoveType::REVERSE:
      break;
  }
  recalculate(give_to, take_from);
  finish(done);
  return true;
}

// ---------------------------------------------------------------- histories, undo, rejection

std::vector<MoveStampRef> MoveManager::get_processed_after(const MoveStampRef& move_stamp) const {
  std::vector<MoveStampRef> after;
  if (!move_stamp) return after;
  if (auto it = processed_moves.find(move_stamp->client); it != processed_moves.end()) {
    for (auto rec = it->second.rbegin(); rec != it->second.rend(); ++rec)
      if ((*rec)->timestamp >= move_stamp->timestamp) after.push_back(*rec);
  }
  after.push_back(move_stamp);
  return after;
}

std::vector<MoveStampRef> MoveManager::take_processed_after(const MoveStampRef& move_stamp) {
  std::vector<MoveStampRef> after = get_processed_after(move_stamp);
  if (auto it = processed_moves.find(move_stamp->client); it != processed_moves.end()) {
    std::erase_if(it->second,
                  [&](const MoveStampRef& rec) { return rec->timestamp >= move_stamp->timestamp; });
  }
  return after;
}

void MoveManager::undo_last_move(const std::string& client_id) {
  auto it = processed_moves.find(client_id);
  if (it == processed_moves.end() || it->second.empty()) return;
  MoveStampRef last = it->second.back();
  it->second.pop_back();
  for (const MoveStampRef& rec : take_processed_after(last)) {
    rec->is_reverse = !rec->is_reverse;
    add_to_process(rec);
  }
}

void MoveManager::reverse_process(const nlohmann::json& stamp) {
  MoveStampRef rejected = MoveStamp::from_dict(stamp);
  if (!rejected) return;
  std::vector<MoveStampRef> undone = take_processed_after(rejected);
  // The rebuilt record is a stranger; only this peer's own records of the moves are reversed.
  undone.pop_back();
  for (const MoveStampRef& rec : undone) {
    if (rec->is_reverse)
      move_stamp_move(rec);
    else
      inner_reverse_process(rec);
  }
}

}  // namespace vorlin
