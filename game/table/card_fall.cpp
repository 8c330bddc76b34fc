// What a card does by itself every physics step: falling until it settles, and the endless spin
// of the entry screen's cards.
#include "engine/core/scene_tree.hpp"
#include "game/table/card_body.hpp"

namespace vorlin {

namespace {

// Below this height an entry-screen card starts again from its spawn point.
constexpr double RESPAWN_HEIGHT = -20.0;
// Steps of 1/60 s add up to a hair under the settling time; that hair is not a missing step.
constexpr double TIME_EPSILON = 1e-9;

}  // namespace

void CardBody::_on_idle_state_entered() {
  tweening = false;
}

void CardBody::_on_fall_state_entered() {
  tweening = false;
  // A fall cut short by a new flight must not count towards the next fall's settling time.
  fall_elapsed_time = 0.0;
}

void CardBody::_on_fall_state_physics_processing(double dt) {
  if (ignore_forever && global_position().y <= RESPAWN_HEIGHT) {
    fall_elapsed_time = 0.0;
    place_at(initial_global_position);
    chosen_spin = Vec3(0.0);
    return;
  }
  const bool collided = move_and_collide(Vec3(0.0, -FALL_SPEED * dt, 0.0)).has_value();
  fall_elapsed_time += dt;
  if (!collided) return;
  if (ignore_card || ignore_forever) {
    // After a flight the card keeps pressing down for a while, so that it settles on the
    // stack below instead of resting on the first edge it touches.
    if (fall_elapsed_time >= FALL_COLLIDE_TIMEOUT / 2.0 - TIME_EPSILON) {
      fall_elapsed_time = 0.0;
      ignore_card = false;
    }
    return;
  }
  fall_elapsed_time = 0.0;
  send_event("idle");
}

void CardBody::_on_constantly_flipping_state_physics_processing(double dt) {
  if (chosen_spin == Vec3(0.0)) choose_spin();
  set_rotation(rotation() + chosen_spin * spin_speed * dt);
}

// The draws come in a fixed order from the tree's one generator, so a seeded tree spins its
// cards the same way every time.
void CardBody::choose_spin() {
  RandomNumberGenerator& rng = get_tree().rng();
  chosen_spin = spin_cycles[static_cast<size_t>(rng.randi_range(0, 9))];
  spin_speed = rng.randf_range(1.0, 2.0);
  if (rng.randi_range(0, 1) == 0) spin_speed = -spin_speed;
  Vec3 r = rotation();
  r.x = rng.randf_range(0.0, 255.0);
  r.y = rng.randf_range(0.0, 255.0);
  r.z = rng.randi_range(0, 1) == 0 ? ROTATION_BACK : ROTATION_FACE;
  set_rotation(r);
}

}  // namespace vorlin
