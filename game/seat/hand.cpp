#include "game/seat/hand.hpp"

#include <memory>
#include <span>

#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/waits.hpp"
#include "game/moves/move_manager.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/runs_on.hpp"
#include "game/seat/player_pointer.hpp"
#include "game/seat/seat_label.hpp"
#include "game/seed_text.hpp"
#include "game/table/card_body.hpp"
#include "game/table/deck_size.hpp"
#include "game/table/move_stamp.hpp"
#include "game/table/pile.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

// Where the seat's parts lie along its x axis (the seat faces the centre along its -z).
constexpr double DEAL_X = -2.4;
constexpr double ACTIVE_X = -1.6;
constexpr double FIRST_WOOD_X = -0.4;
constexpr double WOOD_STEP_X = 0.8;
constexpr double SCORE_X = 2.4;
constexpr double PORTRAIT_X = 3.75;
// The labels lie in a row in front of the piles, on the player's side.
constexpr double LABEL_Z = 0.85;
constexpr double LABEL_Y = 0.01;

constexpr std::string_view CHART_GROUP = "Play";

// Waits that count physics steps, which run at a fixed rate whatever the frame rate.
TimerAwait wait_steps_of(Node& node, double seconds) {
  return wait_seconds(node, seconds, false, true);
}

}  // namespace

Hand::Hand(std::string name, int seat_number) : Node3D(std::move(name)), seat_number(seat_number) {
  build_parts();
  build_chart();
}

Hand::~Hand() = default;

void Hand::build_parts() {
  deal_pile = &add<Pile>("CardPile", PILE_TYPE::DEAL);
  deal_pile_active = &add<Pile>("CardPileActive", PILE_TYPE::PLAY);
  deal_pile->deal_pile_active = deal_pile_active;
  // The undo of a turn-over brings the cards back onto the deal pile through this link.
  deal_pile_active->deal_pile_active = deal_pile;
  const char* wood_names[] = {"Woodpile", "Woodpile2", "Woodpile3"};
  for (size_t i = 0; i < wood_piles.size(); ++i) {
    wood_piles[i] = &add<Pile>(wood_names[i], PILE_TYPE::WOOD);
    wood_piles[i]->set_position(Vec3(FIRST_WOOD_X + WOOD_STEP_X * static_cast<double>(i), 0, 0));
  }
  score_pile = &add<Pile>("ScorePile", PILE_TYPE::SCORE);
  for (Pile* pile :
       {deal_pile, deal_pile_active, wood_piles[0], wood_piles[1], wood_piles[2], score_pile})
    pile->seat_number = seat_number;
  deal_pile->set_position(Vec3(DEAL_X, 0.0, 0.0));
  deal_pile_active->set_position(Vec3(ACTIVE_X, 0.0, 0.0));
  score_pile->set_position(Vec3(SCORE_X, 0.0, 0.0));
  deal_pile->label_shown = true;
  score_pile->label_shown = true;

  portrait = &add<Portrait>("Portrait");
  portrait->set_position(Vec3(PORTRAIT_X, 0.0, 0.0));

  pop_top_label = &add<SeatLabel>("PopTopLabel", "Pop top");
  pop_top_label->set_position(Vec3(DEAL_X, LABEL_Y, LABEL_Z));
  reverse_label = &add<SeatLabel>("ReverseLabel", "Undo");
  reverse_label->set_position(Vec3(ACTIVE_X, LABEL_Y, LABEL_Z));
  vorlin_label = &add<SeatLabel>("VorlinLabel", "Vorlin!");
  vorlin_label->set_position(Vec3(SCORE_X, LABEL_Y, LABEL_Z));

  // A click on a label acts only for the seat whose pointer made it: a computer's seat or
  // another person's shows its offers, but they are not this player's to take.
  pop_top_label->pressed.connect(*this, [this] {
    if (cursor) _on_pop_top_label_pressed();
  });
  reverse_label->pressed.connect(*this, [this] {
    if (cursor) _on_reverse_label_pressed();
  });
  vorlin_label->pressed.connect(*this, [this] {
    if (cursor) _on_vorlin_label_pressed();
  });
}

// Four states in one group, each entered by the event of its name from wherever the seat is:
// set-up, then dealing and at once play_locked (the pointer stopped), then playing and at once
// play_open (the pointer and the seat's piles enabled).
void Hand::build_chart() {
  chart_ = &add<StateChart>("StateChart");
  StateChart& chart = *chart_;
  const std::string group(CHART_GROUP);
  chart.add_group(group, "set_up");
  chart.add_state(group, "set_up");
  chart.add_state(group, "dealing", {.on_enter = [this] { _on_dealing_state_entered(); }});
  chart.add_state(group, "play_locked", {.on_enter = [this] { _on_play_locked_entered(); }});
  chart.add_state(group, "playing", {.on_enter = [this] { _on_playing_state_entered(); }});
  chart.add_state(group, "play_open", {.on_enter = [this] { _on_play_open_entered(); }});
  for (const char* state : {"dealing", "play_locked", "playing", "play_open"})
    chart.add_transition(group, StateChart::ANY, state, state);
  chart.start();
}

std::array<Pile*, 5> Hand::all_piles() const {
  return {deal_pile_active, deal_pile, wood_piles[0], wood_piles[1], wood_piles[2]};
}

bool Hand::can_pop_top() const {
  return pop_top_label->shown();
}

// ---------------------------------------------------------------- set-up

Task Hand::after_ready() {
  set_up_portrait();
  subscribe();
  create_deck();
  seed();
  get_tree().rng().shuffle(std::span<CardBody*>(cards));
  stack_deck();
  TimerAwait before_deal = wait_steps_of(*this, DEAL_DELAY);
  co_await before_deal;
  call_deferred([this] { chart_->send_event("dealing"); });
}

void Hand::set_up_portrait() {
  player_name = "Player ";
  player_name += std::to_string(seat_number);
  portrait->set_player_name(player_name);
  const size_t seat = static_cast<size_t>(seat_number - 1);
  if (seat >= HAND_COLORS.size()) {
    log_error("Hand ", name(), ": seat number ", seat_number, " is not 1 to 4; no colours");
  } else {
    portrait->set_room_color(HAND_COLORS[seat], DARK_COLORS[seat]);
  }
  // Only the local player's seat shows the avatar; every other seat its seat's CPU picture.
  const std::string picture =
      cursor ? PlayerPrefs::avatar_path().string()
             : std::string(CPU_PICTURE_PREFIX) + std::to_string(seat_number) + ".png";
  portrait->set_image_text(picture);
}

void Hand::subscribe() {
  score_pile->out_of_cards.connect(*this, [this] { vorlin_label->set_shown(true); });
  deal_pile->toggle_pop_top.connect(*this, [this](bool vis) { connected_pop_top(vis); });
  deal_pile->toggle_reverse.connect(*this, [this](bool vis) { connected_reverse(vis); });
}

void Hand::create_deck() {
  cards.clear();
  const Vec3 home = deal_pile->global_position();
  for (int x = 0; x < DECK_COLUMNS; ++x) {
    for (int y = 0; y < DECK_ROWS; ++y) {
      auto card = std::make_unique<CardBody>(std::to_string(x) + std::to_string(y) +
                                             std::to_string(seat_number));
      card->deal_pile_active = deal_pile_active;
      card->curr_idx_x = x;
      card->curr_idx_y = y;
      card->back_idx = seat_number;
      card->cursor = cursor;
      auto& placed = static_cast<CardBody&>(add_child(std::move(card)));
      placed.set_global_position(home);
      cards.push_back(&placed);
    }
  }
}

void Hand::seed() {
  RandomNumberGenerator& rng = get_tree().rng();
  if (!listed) {
    seed_text = random_seed_text(rng);
    rng.seed_from_text(seed_text);
    return;
  }
  seed_text = listed->seed;
  // A seat named by nothing would clash with no seat of another peer's table: it keeps its own.
  if (listed->id.empty()) {
    log_error("Hand ", name(), ": the seat's client id is empty; keeping its name");
  } else {
    set_name(listed->id);
  }
  rng.seed_from_text(seed_text);
}

void Hand::stack_deck() {
  MoveManager* manager = get_tree().expect_singleton<MoveManager>();
  if (!manager) return;
  const std::string client = name();
  const std::string from = deal_pile_active->get_path();
  const std::string to = deal_pile->get_path();
  for (size_t idx = 0; idx < cards.size(); ++idx) {
    CardBody& card = *cards[idx];
    card.set_position(card.position() +
                      Vec3(0.0, CardBody::HEIGHT_SIZE * static_cast<double>(idx), 0.0));
    card.finished_move.connect(*this, [this] { disallow_reverse(); });
    card.check_cpu();
  }
  // Each record puts its card at the bottom, so the top card goes first and the deck ends in
  // its shuffled order, the first card at the bottom.
  for (auto card = cards.rbegin(); card != cards.rend(); ++card) {
    manager->add_to_process(std::make_shared<MoveStamp>(MoveStamp{
                                .client = client,
                                .card_path = (*card)->get_path(),
                                .from_pile_path = from,
                                .to_pile_path = to,
                                .move_type = MoveType::NONE,
                                .is_beginning = true,
                            }),
                            true);
  }
}

// ---------------------------------------------------------------- the opening deal

Task Hand::deal() {
  for (Pile* wood : wood_piles) {
    wood->try_add_card(deal_pile->remove_card(), MoveType::DEAL, true);
    TimerAwait next = wait_steps_of(*this, WOOD_DEAL_INTERVAL);
    co_await next;
  }
  // The first card taken from the deal pile ends on top of the score pile.
  std::vector<CardBody*> ten;
  for (int i = 0; i < SCORE_PILE_SIZE; ++i) ten.push_back(deal_pile->remove_card());
  for (auto card = ten.rbegin(); card != ten.rend(); ++card)
    score_pile->try_add_card(*card, MoveType::DEAL, true);
  dealt_ = true;
  dealt.emit();
  if (opens_play_itself) open_play();
}

void Hand::open_play() {
  if (!play_ended_ && dealt_) chart_->send_event("playing");
}

void Hand::_on_dealing_state_entered() {
  chart_->send_event("play_locked");
  runs_on_by_itself(deal());
}

void Hand::_on_play_locked_entered() {
  is_playing = false;
  if (cursor) cursor->set_process_mode(ProcessMode::DISABLED);
}

void Hand::_on_playing_state_entered() {
  chart_->send_event("play_open");
}

void Hand::_on_play_open_entered() {
  if (cursor) {
    cursor->set_process_mode(ProcessMode::PAUSABLE);
    for (Pile* pile : all_piles()) pile->pointer_enabled = true;
  }
  is_playing = true;
}

// ---------------------------------------------------------------- the offers

void Hand::connected_pop_top(bool vis) {
  if (vis) reverse_label->set_shown(false);
  pop_top_label->set_shown(vis);
}

void Hand::connected_reverse(bool vis) {
  if (vis) pop_top_label->set_shown(false);
  reverse_label->set_shown(vis);
}

void Hand::disallow_reverse() {
  reverse_label->set_shown(false);
}

void Hand::_on_pop_top_label_pressed() {
  if (!pop_top_label->shown()) return;
  pop_top_label->set_shown(false);
  send_pop_top();
}

void Hand::send_pop_top() {
  MoveManager* manager = get_tree().expect_singleton<MoveManager>();
  if (!manager) return;
  const std::string deal_path = deal_pile->get_path();
  manager->add_to_process(std::make_shared<MoveStamp>(MoveStamp{.client = name(),
                                                                .from_pile_path = deal_path,
                                                                .to_pile_path = deal_path,
                                                                .move_type = MoveType::POP_TOP}));
}

void Hand::_on_reverse_label_pressed() {
  if (!reverse_label->shown()) return;
  if (auto* manager = get_tree().expect_singleton<MoveManager>()) manager->undo_last_move(name());
  reverse_label->set_shown(false);
}

void Hand::_on_vorlin_label_pressed() {
  announce_game_over();
}

// ---------------------------------------------------------------- the round's end

CardBody* Hand::get_top_of_scorepile() const {
  return score_pile->top_card();
}

void Hand::announce_game_over() {
  if (!score_pile->cards.empty()) return;
  auto stamp = std::make_shared<MoveStamp>();
  stamp->client = name();
  stamp->from_pile_path = score_pile->get_path();
  stamp->move_type = MoveType::ROUND_OVER;
  if (auto* manager = get_tree().expect_singleton<MoveManager>())
    manager->add_to_process(std::move(stamp));
}

// The CPU opponent finds the seat no longer playing and stands idle; the pointer lets go of a
// held card and is switched off; the piles take no more cards or clicks; the offers are
// withdrawn and the pile counts, which the tally's flights leave behind, are hidden.
void Hand::end_play() {
  play_ended_ = true;
  if (auto* pointer = dynamic_cast<PlayerPointer*>(cursor)) pointer->let_go();
  chart_->send_event("play_locked");
  for (Pile* pile : all_piles()) {
    pile->pointer_enabled = false;
    pile->count_label().set_visible(false);
  }
  score_pile->count_label().set_visible(false);
  pop_top_label->set_shown(false);
  reverse_label->set_shown(false);
}

}  // namespace vorlin
