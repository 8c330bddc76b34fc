// A pile on the table: a trigger volume holding an ordered list of cards, bottom first and top
// last. It checks the laying rules, turns accepted cards into move records, lands the cards the
// move manager sends it, decides which card may be picked up, and as a deal pile turns cards over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/time/task.hpp"
#include "game/table/enums.hpp"
#include "game/table/pile_view.hpp"

namespace vorlin {

class Camera3D;
class CardBody;
class InputEvent;
struct MoveStamp;

class Pile : public Area3D {
  // Bottom first, top last. Declared first: `cards` below is a view of it.
  std::vector<CardBody*> cards_;

 public:
  // How long a deal keeps the pile busy, so no seat takes a card still landing on the active pile.
  static constexpr double DEAL_SETTLE_TIME = 0.5;
  // How long after an empty deal pile asks for the turn-over the reverse offer is withdrawn.
  static constexpr double REVERSE_OFFER_DELAY = 0.3;
  // Each pop-top step, and how far the moving card slides out towards the seat's -z.
  static constexpr double POP_STEP_TIME = 0.35;
  static constexpr double POP_SLIDE = 1.3;

  explicit Pile(std::string name = "Pile", PILE_TYPE type = PILE_TYPE::WOOD);
  ~Pile() override;

  // --- Settings, given by the scene description before set-up ---
  PILE_TYPE pile_type = PILE_TYPE::WOOD;
  // A deal pile names its seat's active pile here. An active pile names its seat's deal pile,
  // so that the undo of a turn-over can bring the cards back onto it.
  Pile* deal_pile_active = nullptr;
  bool label_shown = false;
  // The number (1 to 4) of the seat whose pile this is; 0 for the mat's piles.
  int seat_number = 0;

  // --- State ---
  // Bottom first, top last, read-only. Cards are owned by their seat, not by the pile. A card's
  // place changes only through the verbs below, so that it is always listed by exactly one pile
  // (its last_pile) and the pile's pickability and count label follow at once.
  const std::vector<CardBody*>& cards = cards_;
  // The number on the count label; set to the list's length on every recalculation.
  int card_count = 0;
  // A card whose body enters the volume is offered to the pile.
  bool can_enter = true;
  // A pointer press on the volume deals.
  bool can_click = false;
  // How far each card is fanned out from the one below it.
  double lay_offset = 0.1;
  // The top card of a bare pile (one on no table with a move manager) may be picked up.
  bool last_pickable = true;
  // Master switch for everything the pointer does to the pile.
  bool pointer_enabled = false;
  // Clear while a card lands on the pile outside the opening deal.
  bool can_lay = true;
  // Set while a deal of this pile runs.
  bool dealing_cards = false;

  // --- Notifications ---
  Signal<> out_of_cards;        // a score pile has no cards left
  Signal<bool> toggle_pop_top;  // show or hide the seat's pop-top offer
  Signal<bool> toggle_reverse;  // show or hide the seat's reverse (undo) offer

  // The settings of each kind: can_enter, can_click, lay_offset, last_pickable.
  void apply_kind_defaults();

  // --- The verbs that change which cards the pile lists ---
  // Lists the card on top, taking it off the pile that listed it before (this one included).
  void push_top(CardBody& card);
  // The same, at the bottom.
  void insert_bottom(CardBody& card);
  // The card is no longer listed here; false when it was not.
  bool take(CardBody& card);
  // The top `count` cards (fewer when fewer), taken from the top down and each pushed onto
  // `onto`, so that the deepest of them ends on top there. Gives them in that order.
  std::vector<CardBody*> move_top(size_t count, Pile& onto);

  // --- Operations ---
  // May this card be added now (by anyone: the pointer, the opening deal, the CPU, the manager)?
  bool try_add_check(const CardBody* card) const;
  // Would the pile take this card, held by the local pointer, were it dragged in now?
  bool takes_from_pointer(const CardBody* card) const;
  // Checks, and when the card may be added hands a move record to the move manager. True when a
  // record was queued.
  bool try_add_card(CardBody* card, MoveType move_type, bool is_beginning = false);
  // Lands a card on this pile (the move manager applying a move): lists it on top and sends it
  // here. Returns to its caller at its first wait; ends when the card's flight call returned.
  Task _move_card(std::string card_path, int taken_amt, bool is_beginning);
  CardBody* top_card() const;
  // Takes `card` (the top card when none is given) out of the list. Returns the card, or none
  // when no card was given and the pile was empty.
  CardBody* remove_card(CardBody* card = nullptr);
  // Only the top card may be picked up, when the table's model says so (none on deal and zero
  // piles, none before play opens); refreshes the label and reports an empty score pile.
  void recalculate_pickable();
  // A deal pile turns up to three cards onto its active pile, or asks for the active pile to be
  // turned back when it is empty itself. Gives the card that ends on top of the active pile.
  TaskOf<CardBody*> deal_cards();
  // Moves every card of the pile named by deal_pile_active back onto this pile as one block.
  void reverse_flip(bool flip_back = true);
  // A deal pile's top card goes to the bottom at once, and back; the card's slide follows once
  // its earlier motion has ended. Gives the card moved, or none when fewer than two are listed.
  CardBody* pop_top();
  CardBody* rev_pop_top();

  // --- Handlers ---
  void _on_body_entered(Node* body);
  void _on_input_event(Camera3D* camera, InputEvent& event, Vec3 position, Vec3 normal);

  // --- Parts ---
  // The outline, count label and spinner, in a child of their own.
  PileView& view() const { return *view_; }
  Label3D& count_label() const { return view_->count_label(); }
  Sprite3D& spinner() const { return view_->spinner(); }
  MeshInstance3D& outline() const { return view_->outline(); }
  bool spinner_shown() const;

  void ready() override;

 private:
  void build_parts();
  void hand_over(std::shared_ptr<MoveStamp> stamp, bool local_only);
  void show_count(size_t count);
  // Lists the card at `at` here after taking it off its former pile.
  void list_at(CardBody& card, std::vector<CardBody*>::iterator at);
  // The slides of a pop-top and of its undo, each after the card's earlier motion.
  Task slide_under(CardBody& popped, CardBody& bottom);
  Task slide_over(CardBody& card, size_t below);
  // The spinner shows while any landing or deal runs.
  void busy_begin();
  void busy_end();
  void check_set_up() const;

  PileView* view_ = nullptr;
  int busy_ = 0;
  int blocking_landings_ = 0;
};

}  // namespace vorlin
