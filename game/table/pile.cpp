/*
 * Holds a stack of cards, bottom first, and turns pointer input into move records. A card dragged
 * in or a click on the deal pile leads to hand_over(), which passes a MoveStamp to the tree's move
 * sink; the lists themselves change in other calls, such as _move_card, reverse_flip and pop_top.
 * Those do not wait for the animation before relisting a card, so the list can be ahead of what is
 * seen. Each change of a list runs recalculate_pickable(), which leaves at most the top card
 * pickable. _move_card and deal_cards share a busy counter while they wait.
 */
#include "game/table/pile.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/tween.hpp"
#include "game/model/table_moves.hpp"
#include "game/runs_on.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_look.hpp"
#include "game/table/deck_size.hpp"
#include "game/table/move_sink.hpp"
#include "game/table/move_stamp.hpp"
#include "game/table/pile_view.hpp"

namespace vorlin {

namespace {

// The volume reaches above the pointer's drag plane (0.5 up), so a card dragged over the pile
// is seen; cards in flight pass through it without being offered, as the laying rule refuses them.
constexpr double VOLUME_HALF_HEIGHT = 0.3;

struct KindDefaults {
  bool can_enter;
  bool can_click;
  double lay_offset;
  bool last_pickable;
};

// Only wood piles start open to dragged cards, and only deal piles answer clicks. Whether the top
// card may be picked up comes from the model's rule for the kind.
constexpr KindDefaults defaults_of(PILE_TYPE type) {
  const bool played_from = model::is_played_from(type);
  switch (type) {
    case PILE_TYPE::WOOD:
      return {true, false, 0.1, played_from};
    case PILE_TYPE::DEAL:
      return {false, true, 0.0, played_from};
    case PILE_TYPE::SCORE:
    case PILE_TYPE::ZERO:
    case PILE_TYPE::PLAY:
      break;
  }
  return {false, false, 0.0, played_from};
}

bool contains(const std::vector<CardBody*>& cards, const CardBody* card) {
  return std::find(cards.begin(), cards.end(), card) != cards.end();
}

}  // namespace

Pile::Pile(std::string name, PILE_TYPE type) : Area3D(std::move(name)), pile_type(type) {
  apply_kind_defaults();
  build_parts();
}

Pile::~Pile() = default;

void Pile::apply_kind_defaults() {
  const KindDefaults d = defaults_of(pile_type);
  can_enter = d.can_enter;
  can_click = d.can_click;
  lay_offset = d.lay_offset;
  last_pickable = d.last_pickable;
}

void Pile::build_parts() {
  add_box(Vec3(CardLook::WIDTH, 2.0 * VOLUME_HALF_HEIGHT, CardLook::LENGTH) * 0.5,
          Vec3(0.0, VOLUME_HALF_HEIGHT, 0.0));

  view_ = &add<PileView>("View");
}

void Pile::ready() {
  Area3D::ready();
  // Applied a second time after the constructor, so values given to these four fields before
  // ready() are overwritten; change them afterwards.
  apply_kind_defaults();
  view_->show_count(0);
  view_->set_count_visible(label_shown);
  check_set_up();
  body_entered.connect(*this, [this](Node* body) { _on_body_entered(body); });
  input_event.connect(*this, [this](Camera3D* camera, InputEvent& event, Vec3 at, Vec3 normal) {
    _on_input_event(camera, event, at, normal);
  });
}

// A deal pile needs deal_pile_active set before ready() runs. The check is an assert, so it
// vanishes in builds with NDEBUG.
void Pile::check_set_up() const {
  assert((pile_type != PILE_TYPE::DEAL || deal_pile_active) &&
         "must have deal_pile for deal type.");
}

bool Pile::spinner_shown() const {
  return view_->busy();
}

void Pile::busy_begin() {
  // Counted, because activities overlap: with two cards landing the count goes 1, 2, 1, 0, and the
  // busy sign goes off only at the last step.
  ++busy_;
  view_->set_busy(true);
}

void Pile::busy_end() {
  busy_ = std::max(busy_ - 1, 0);
  if (busy_ == 0) view_->set_busy(false);
}

void Pile::show_count(size_t count) {
  view_->show_count(count);
}

// ---------------------------------------------------------------- adding cards

bool Pile::try_add_check(const CardBody* card) const {
  // Covers the rules that hold for any way of laying a card. can_enter is left to
  // takes_from_pointer(), so a pile closed to dragging can still be asked here.
  if (!card) return false;
  if (card->tweening) return false;
  if (!can_lay) return false;
  if (!card->can_lay(*this)) return false;
  return !contains(cards, card);
}

// A result of true means that the checks passed and a record was handed over, not that the card
// has landed; this method does not touch the card list.
bool Pile::try_add_card(CardBody* card, MoveType move_type, bool is_beginning) {
  if (!try_add_check(card)) return false;
  // A card already on its way somewhere is not offered twice while its record waits.
  const MoveSink* moves = is_inside_tree() ? find_move_sink(get_tree()) : nullptr;
  if (moves && moves->is_pending(*card)) return false;
  auto stamp = std::make_shared<MoveStamp>(MoveStamp{
      .client = card->parent() ? card->parent()->name() : std::string(),
      .card_path = card->get_path(),
      .from_pile_path = card->last_pile ? card->last_pile->get_path() : std::string(),
      .to_pile_path = get_path(),
      .move_type = move_type,
      .is_beginning = is_beginning,
  });
  hand_over(std::move(stamp), is_beginning);
  return true;
}

void Pile::hand_over(std::shared_ptr<MoveStamp> stamp, bool local_only) {
  MoveSink* moves = is_inside_tree() ? find_move_sink(get_tree()) : nullptr;
  // Without a sink the record is logged and dropped, and the table stays as it was.
  if (!moves) {
    log_error("Pile ", get_path(), ": no move manager to take the ", to_string(stamp->move_type),
              " move");
    return;
  }
  moves->add_to_process(std::move(stamp), local_only);
}

// Carries out a move on this pile: lists the card at once, then waits for its flight unless it is
// dealt. The path is taken by value, so the coroutine owns its copy.
Task Pile::_move_card(std::string card_path, int taken_amt, bool is_beginning) {
  auto* card = is_inside_tree() ? get_tree().root().get_node_as<CardBody>(card_path) : nullptr;
  if (!card) {
    log_error("Pile ", get_path(), ": no card at ", card_path);
    co_return;
  }
  busy_begin();
  // Outside the opening deal the pile refuses other cards until this one has landed; the
  // opening deal lands ten cards on the score pile in quick succession.
  const bool blocks = !is_beginning;
  if (blocks) ++blocking_landings_;
  // The pile takes cards again only when no blocking landing is left. If two overlap, the first to
  // finish brings the count from 2 to 1 and the pile stays shut.
  can_lay = blocking_landings_ == 0;

  // Listed before the flight, so that anything run while this coroutine waits already finds the
  // card here and gone from its former pile.
  push_top(*card);
  if (taken_amt > 0) {
    // Not awaited: the busy sign and the block on laying are lifted straight away.
    card->deal(taken_amt);
  } else {
    Task landing = card->get_to_pile(*this, lay_offset, is_beginning);
    co_await landing;
  }

  busy_end();
  if (blocks) --blocking_landings_;
  can_lay = blocking_landings_ == 0;
}

CardBody* Pile::top_card() const {
  return cards.empty() ? nullptr : cards.back();
}

CardBody* Pile::remove_card(CardBody* card) {
  // Null stands for the top card. take() recalculates by itself when it removes something, so the
  // call below covers only the case where nothing was removed. The card is returned even if it was
  // not in this pile.
  if (!card && !cards_.empty()) card = cards_.back();
  if (!card || !take(*card)) recalculate_pickable();
  return card;
}

// ---------------------------------------------------------------- the verbs

void Pile::list_at(CardBody& card, std::vector<CardBody*>::iterator at) {
  cards_.insert(at, &card);
  card.last_pile = this;
  recalculate_pickable();
}

void Pile::push_top(CardBody& card) {
  // The card leaves its old pile first, which may be this one; the end of the list is read only
  // afterwards, since the erase would make an earlier iterator invalid.
  if (card.last_pile) card.last_pile->take(card);
  list_at(card, cards_.end());
}

void Pile::insert_bottom(CardBody& card) {
  if (card.last_pile) card.last_pile->take(card);
  list_at(card, cards_.begin());
}

// Leaves the card's last_pile as it was; list_at() sets it when the card is listed again.
bool Pile::take(CardBody& card) {
  if (std::erase(cards_, &card) == 0) return false;
  recalculate_pickable();
  return true;
}

std::vector<CardBody*> Pile::move_top(size_t count, Pile& onto) {
  std::vector<CardBody*> moved;
  // Cards go over one at a time, so their order turns round: from A, B, C with C on top, moving
  // two puts C and then B on the other pile. Each card's last_pile must name this pile, since
  // push_top() uses it to take the card out.
  while (moved.size() < count && !cards_.empty()) {
    moved.push_back(cards_.back());
    onto.push_top(*cards_.back());
  }
  return moved;
}

void Pile::recalculate_pickable() {
  card_count = static_cast<int>(cards.size());
  for (CardBody* card : cards) card->set_pickable(false);
  // On a table with a move manager its model decides; a bare pile goes by its kind.
  if (!cards.empty()) {
    const MoveSink* moves = is_inside_tree() ? find_move_sink(get_tree()) : nullptr;
    cards.back()->set_pickable(moves ? moves->may_pick_up(*cards.back()) : last_pickable);
  }
  if (label_shown) show_count(cards.size());
  // Emitted on every recalculation that finds a score pile empty, so listeners may hear it more
  // than once.
  if (pile_type == PILE_TYPE::SCORE && cards.empty()) out_of_cards.emit();
}

// ---------------------------------------------------------------- the deal pile

TaskOf<CardBody*> Pile::deal_cards() {
  if (dealing_cards || !deal_pile_active) co_return nullptr;
  // A turn still on its way (or a card played from the active pile) has not reached this table
  // yet: turning again from the pile as it shows would make a record that is stale on arrival.
  if (is_inside_tree()) {
    const MoveSink* moves = find_move_sink(get_tree());
    if (moves && (moves->names_pile_on_its_way(get_path()) ||
                  moves->names_pile_on_its_way(deal_pile_active->get_path())))
      co_return nullptr;
  }
  // Set before the first wait and cleared at the very end, so further presses are ignored for the
  // whole turn.
  dealing_cards = true;
  busy_begin();
  Pile& active = *deal_pile_active;

  std::vector<CardBody*> taken;
  // Only reads the cards, from the top down; they stay listed here until the record is applied. A
  // pile with fewer than CARDS_PER_DEAL gives what it has.
  for (auto it = cards.rbegin(); it != cards.rend() && taken.size() < size_t{CARDS_PER_DEAL}; ++it)
    taken.push_back(*it);

  const std::string client = parent() ? parent()->name() : std::string();
  // An empty deal pile asks for the active pile to come back, so source and destination are
  // swapped compared with a normal deal.
  if (taken.empty()) {
    hand_over(std::make_shared<MoveStamp>(MoveStamp{
                  .client = client,
                  .from_pile_path = active.get_path(),
                  .to_pile_path = get_path(),
                  .move_type = MoveType::REV_DEAL,
              }),
              false);
    TimerAwait offer_delay = wait(REVERSE_OFFER_DELAY);
    co_await offer_delay;
    toggle_reverse.emit(false);
  } else {
    toggle_pop_top.emit(false);
    // Asked before the hand-over, because applying the record can put cards on the active pile.
    if (!active.cards.empty()) toggle_reverse.emit(true);
    hand_over(std::make_shared<MoveStamp>(MoveStamp{
                  .client = client,
                  .from_pile_path = get_path(),
                  .to_pile_path = active.get_path(),
                  .move_type = MoveType::DEAL,
                  .taken_amt = static_cast<int>(taken.size()),
              }),
              false);
  }
  if (label_shown) show_count(cards.size());

  TimerAwait settle = wait(DEAL_SETTLE_TIME);
  co_await settle;
  busy_end();
  active.recalculate_pickable();
  recalculate_pickable();
  dealing_cards = false;
  co_return taken.empty() ? nullptr : taken.back();
}

void Pile::reverse_flip(bool flip_back) {
  if (!deal_pile_active) return;
  toggle_pop_top.emit(true);
  Pile& other = *deal_pile_active;
  // Bottom first, each to the bottom here: the block lands turned over, the other pile's bottom
  // card on top.
  const std::vector<CardBody*> block = other.cards;
  const int n = static_cast<int>(block.size());
  for (int k = 0; k < n; ++k) {
    // The bottom card gets the highest number: with three cards the calls pass 3, 2, 1.
    runs_on_by_itself(block[k]->reverse_deal(*this, n - k, flip_back));
    insert_bottom(*block[k]);
  }
  other.recalculate_pickable();
  recalculate_pickable();
}

CardBody* Pile::pop_top() {
  // With a single card, top and bottom would be the same and there is nothing to turn.
  if (cards_.size() < 2) return nullptr;
  CardBody& popped = *cards_.back();
  CardBody& bottom = *cards_.front();
  // Both cards were looked up beforehand, as this changes the ends of the list: A, B, C becomes C,
  // A, B.
  insert_bottom(popped);
  runs_on_by_itself(slide_under(popped, bottom));
  return &popped;
}

// Undoes pop_top() in the list: C, A, B becomes A, B, C again, and the card is told that two
// others lie below it.
CardBody* Pile::rev_pop_top() {
  if (cards_.size() < 2) return nullptr;
  CardBody& card = *cards_.front();
  push_top(card);
  runs_on_by_itself(slide_over(card, cards_.size() - 1));
  return &card;
}

// The card is listed at the bottom already; what the eye sees waits for its earlier motion, and
// the positions are read only then.
Task Pile::slide_under(CardBody& popped_card, CardBody& bottom_card) {
  // The coroutine ends without awaiting the new tween, so the lambdas hold copies of these
  // pointers and not references to its locals.
  CardBody* popped = &popped_card;
  CardBody* bottom = &bottom_card;
  if (std::shared_ptr<Tween> running = popped->running_motion()) co_await *running;
  const Vec3 seat_pos = popped->position();
  const Vec3 world_pos = popped->global_position();
  const Vec3 base = global_position();
  std::shared_ptr<Tween> motion = popped->create_tween();
  auto place_popped = [popped](Vec3 p) { popped->set_global_position(p); };
  auto popped_at = [popped] { return popped->global_position(); };
  motion->tween_vec3([popped](Vec3 p) { popped->set_position(p); },
                     [popped] { return popped->position(); },
                     Vec3(seat_pos.x, seat_pos.y, seat_pos.z - POP_SLIDE), POP_STEP_TIME);
  // world_pos was read before the slide, so this step returns to the old x and z while sinking to
  // the pile's base. The former bottom card then rises by one card height to make room underneath.
  motion->tween_vec3(place_popped, popped_at, Vec3(world_pos.x, base.y, world_pos.z),
                     POP_STEP_TIME);
  motion->tween_vec3([bottom](Vec3 p) { bottom->set_global_position(p); },
                     [bottom] { return bottom->global_position(); },
                     Vec3(base.x, base.y + CardBody::HEIGHT_SIZE, base.z), POP_STEP_TIME);
  motion->tween_vec3(place_popped, popped_at, base, POP_STEP_TIME);
  popped->set_current_motion(motion);
}

Task Pile::slide_over(CardBody& moved, size_t below) {
  CardBody* card = &moved;
  if (std::shared_ptr<Tween> running = card->running_motion()) co_await *running;
  const double m = static_cast<double>(below);
  const Vec3 seat_pos = card->position();
  const Vec3 world_pos = card->global_position();
  const Vec3 base = global_position();
  std::shared_ptr<Tween> motion = card->create_tween();
  auto place = [card](Vec3 p) { card->set_global_position(p); };
  auto at = [card] { return card->global_position(); };
  motion->tween_vec3([card](Vec3 p) { card->set_position(p); }, [card] { return card->position(); },
                     Vec3(seat_pos.x, seat_pos.y, seat_pos.z - POP_SLIDE), POP_STEP_TIME);
  motion->tween_vec3(place, at, world_pos, POP_STEP_TIME);
  // The height uses the count passed in by the caller, since the pile may have changed during the
  // wait. Two cards below give twice HEIGHT_SIZE plus 0.01.
  motion->tween_vec3(place, at, Vec3(base.x, base.y + CardBody::HEIGHT_SIZE * m + 0.01, base.z),
                     POP_STEP_TIME);
  card->set_current_motion(motion);
}

// ---------------------------------------------------------------- the pointer

bool Pile::takes_from_pointer(const CardBody* card) const {
  if (!can_enter || !pointer_enabled || !card || !card->pickable) return false;
  return try_add_check(card);
}

void Pile::_on_body_entered(Node* body) {
  auto* card = dynamic_cast<CardBody*>(body);
  // A body that is not a card arrives as null and is refused by the first test, before the card is
  // read.
  if (!takes_from_pointer(card) || card->laid_on_release || card->flying_home()) return;
  try_add_card(card, MoveType::PILE_MOVE);
}

void Pile::_on_input_event(Camera3D* /*camera*/, InputEvent& event, Vec3 /*position*/,
                           Vec3 /*normal*/) {
  if (!can_click || !pointer_enabled || dealing_cards) return;
  const auto* press = event.as<MouseButtonEvent>();
  // Only the press counts; the release of the same button would otherwise ask for a second turn.
  if (!press || !press->pressed) return;
  runs_on_by_itself(deal_cards());
}

}  // namespace vorlin
