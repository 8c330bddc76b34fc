// One physical card on the table: its identity and laying rule, its state chart (which side
// shows, whether it may be picked up, how it moves) and its motions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/kinematic_body.hpp"
#include "engine/time/task.hpp"
#include "game/table/card_identity.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

class Label3D;
class Material;
class MeshInstance3D;
class StateChart;
class Tween;

class CardBody : public KinematicBody3D {
 public:
  // --- Fixed values of every card ---
  static constexpr double HEIGHT_SIZE = 0.011;   // thickness: the height step of a stack
  static constexpr double TWEEN_TIME = 0.5;      // deal, pile, home and reverse flights, flip
  static constexpr double LIFT_DURATION = 0.15;  // lift and hop
  static constexpr double FALL_SPEED = 5.0;      // table units per second, no acceleration
  static constexpr double FALL_COLLIDE_TIMEOUT = TWEEN_TIME;
  static constexpr double ROTATION_FACE = 0.0;  // own z rotation with the face up
  static constexpr double ROTATION_BACK = -std::numbers::pi;
  // Axes of the endless spin; repeated axes are likelier.
  static const std::array<Vec3, 10> spin_cycles;

  explicit CardBody(std::string name = "CardBody");
  ~CardBody() override;

  // --- Identity: set by whoever creates the card, before it enters the table ---
  int curr_idx_x = 0;  // column in the deck grid, 0 to 4
  int curr_idx_y = 0;  // row in the deck grid, 0 to 7
  int back_idx = 1;    // seat number whose back the card carries, 1 to 4

  // --- Set by whoever creates the card ---
  // The pointer marker of the card's seat; only the local player's seat has one.
  Node3D* cursor = nullptr;
  // The card's seat's active pile, where deals send it.
  Pile* deal_pile_active = nullptr;
  // Entry-screen cards fall and spin for ever.
  bool ignore_forever = false;

  // --- Motion state ---
  bool pickable = false;
  // Set while a deal or pile flight is under way.
  bool tweening = false;
  // Held by a pointer that lays the card where it is let go: the piles it passes over on the
  // way leave it alone.
  bool laid_on_release = false;
  // The pile that lists the card, set only by the piles' verbs; piles read it as the source of
  // the card's next move.
  Pile* last_pile = nullptr;
  Vec3 pile_coords{0.0};     // world slot of the latest pile destination
  Vec3 pile_rot{0.0};        // world rotation of the latest pile destination
  Vec3 drag_start_pos{0.0};  // home: where the latest lift or hop started
  Vec3 target_pos{0.0};      // where the latest lift or hop goes
  double elapsed_lift_time = 0.0;
  double deal_height = 0.0;
  // Keeps a card pressing down for a while after a flight before it may rest.
  bool ignore_card = false;
  double fall_elapsed_time = 0.0;
  Vec3 initial_global_position{0.0};
  Vec3 chosen_spin{0.0};  // zero while no spin is chosen
  double spin_speed = 0.0;

  // Raised when a pile flight starts moving (after any earlier motion has ended).
  Signal<> finished_move;

  // --- Identity and laying rule ---
  CardIdentity identity() const { return {curr_idx_x, curr_idx_y, back_idx}; }
  // Computed on the first call, then kept unchanged for the card's life.
  const CardValue& get_card_value();
  bool is_zero() const { return identity().is_zero(); }
  // May this card go onto `pile` now? Refused everywhere while in its own running flight.
  bool can_lay(const Pile& pile) const;

  // --- Motions ---
  // Deal flight onto the seat's active pile, as the card_num-th (0, 1, 2) card of a deal.
  void deal(int card_num);
  // Reverse flight onto `pile` to the world height 0.011 × amount + 0.01, face down (face up
  // when flip_back is false). Callers need not wait for it.
  Task reverse_deal(Pile& pile, int amount, bool flip_back = true);
  // Pile flight onto `pile`, which has already listed the card. Returns about 0.5 s after the
  // flight starts; a card already in a deal or pile flight only records the destination.
  Task get_to_pile(Pile& pile, double offset = 0.0, bool is_beginning = false);
  // The local pointer lifts the card, which then follows the pointer marker.
  void lift();
  // After 0.1 s, sends a held card back to where it was lifted.
  Task return_home();
  // On its way back to where it was lifted: no pile it crosses takes it.
  bool flying_home() const;
  void drop_card();
  // drop_card(), then at the end of the frame falls again and spins for ever.
  void drop_card_deferred_flip();
  void set_pickable(bool is_pickable);
  // A card of a seat without a pointer marker is never pickable.
  void check_cpu();

  // --- The current motion interpolation: each new motion waits for it to finish ---
  const std::shared_ptr<Tween>& current_motion() const { return current_motion_; }
  // Installs a motion made elsewhere (a pile's pop-top) as the card's current one.
  void set_current_motion(std::shared_ptr<Tween> motion) { current_motion_ = std::move(motion); }
  // The current motion while it still runs, otherwise none.
  std::shared_ptr<Tween> running_motion() const;

  // --- Parts ---
  StateChart& state_chart() const { return *chart_; }
  MeshInstance3D& mesh() const { return *mesh_; }
  Label3D& label() const { return *label_; }
  std::shared_ptr<Material> face_material() const;
  std::shared_ptr<Material> back_material() const;
  // Draws the face from `palette`'s pictures (the palette preference's at the card's start).
  void show_palette(CardPalette palette);

  // Sends an event to the card's state chart.
  void send_event(std::string_view event);

  void ready() override;

 private:
  void build_chart();

  // Side
  void _on_back_shown_state_entered();
  void _on_face_shown_state_entered();
  void _on_flipping_state_entered();
  void _on_constantly_flipping_state_physics_processing(double dt);
  void choose_spin();
  // Pickability
  void _on_pickable_state_entered();
  void _on_not_pickable_state_entered();
  void _on_cpu_state_entered();
  // Motion
  void _on_idle_state_entered();
  void _on_fall_state_entered();
  void _on_fall_state_physics_processing(double dt);
  Task _on_tween_deal_state_entered();
  Task _on_tween_pile_state_entered();
  void _on_tween_pile_state_exited();
  Task _on_tween_home_state_entered();
  Task _on_lift_state_entered();
  void _on_lift_state_processing(double dt);
  void _on_follow_state_entered();
  void _on_picked_state_entered();
  void _on_picked_state_processing(double dt);

  Task hop();
  Task start_pile_flight();
  // A fresh interpolation on physics steps, bound to the card, made the current motion.
  std::shared_ptr<Tween> begin_motion();
  // A flight ends by letting the card fall, unless a later motion has taken over meanwhile
  // (that one ends the card's way itself).
  void end_flight(std::uint64_t serial, bool press_down);
  // A deal or pile flight that was given a new pile on its way goes on there instead of
  // landing where the piles no longer list it.
  void end_carrying_flight(std::uint64_t serial);
  // Every new motion supersedes a destination handed to the one before it.
  std::uint64_t next_motion_serial() {
    new_destination_ = false;
    return ++motion_serial_;
  }

  // World placement that leaves the Euler angles as they are (the flip compares them exactly).
  void place_at(const Vec3& world_position);
  void set_z_rotation(double angle);

  StateChart* chart_ = nullptr;
  MeshInstance3D* mesh_ = nullptr;
  Label3D* label_ = nullptr;
  std::shared_ptr<Tween> current_motion_;
  std::optional<CardValue> card_value_;
  std::uint64_t motion_serial_ = 0;
  // A pile flight was asked for while a deal or pile flight was already moving.
  bool new_destination_ = false;
};

}  // namespace vorlin
