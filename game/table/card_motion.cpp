// The card's motions: pile flight with its hop, deal flight, reverse flight, lift and follow,
// the flight home, and the flip. Each flight waits for the card's current motion to finish,
// then starts its own interpolation and makes it the current one.
#include <algorithm>
#include <cmath>

#include "engine/time/timer.hpp"
#include "engine/time/tween.hpp"
#include "game/runs_on.hpp"
#include "game/table/card_body.hpp"

namespace vorlin {

namespace {

// Turns are read back from a world transform, so a pile set at 90 degrees reads 90 plus a
// rounding error; only that error is forgiven.
constexpr double TURN_TOLERANCE_DEGREES = 1e-6;
// The same for the card's own z rotation, which a world rotation written through the seat's
// transform leaves a rounding error away from the exact angle.
constexpr double SIDE_TOLERANCE = 1e-9;

bool near(double a, double b, double tolerance) {
  return std::abs(a - b) <= tolerance;
}

// The world direction along which a pile fans its cards out, chosen by its turn about the
// vertical axis; piles at any other angle do not fan.
Vec3 fan_direction(const Node3D& pile) {
  const double turn = glm::degrees(pile.global_rotation().y);
  if (near(turn, 0.0, TURN_TOLERANCE_DEGREES)) return {0.0, 0.0, 1.0};
  if (near(std::abs(turn), 180.0, TURN_TOLERANCE_DEGREES)) return {0.0, 0.0, -1.0};
  if (near(turn, -90.0, TURN_TOLERANCE_DEGREES)) return {-1.0, 0.0, 0.0};
  if (near(turn, 90.0, TURN_TOLERANCE_DEGREES)) return {1.0, 0.0, 0.0};
  return Vec3(0.0);
}

}  // namespace

std::shared_ptr<Tween> CardBody::begin_motion() {
  std::shared_ptr<Tween> motion = create_tween();
  motion->set_process_physics(true);
  current_motion_ = motion;
  return motion;
}

void CardBody::end_flight(std::uint64_t serial, bool press_down) {
  if (serial != motion_serial_) return;
  if (press_down) ignore_card = true;
  send_event("fall");
}

void CardBody::end_carrying_flight(std::uint64_t serial) {
  if (serial != motion_serial_) return;
  if (!new_destination_) {
    end_flight(serial, true);
    return;
  }
  new_destination_ = false;
  runs_on_by_itself(start_pile_flight());
}

// ---------------------------------------------------------------- pile flight

Task CardBody::get_to_pile(Pile& pile, double offset, bool is_beginning) {
  const double n = static_cast<double>(pile.cards.size());
  pile_coords = pile.global_position() + fan_direction(pile) * (std::max(n - 1.0, 0.0) * offset);
  // The pile's own height, not its world height: piles stand on the seat's level.
  pile_coords.y = pile.position().y + n * HEIGHT_SIZE + 0.01;
  pile_rot = pile.global_rotation();
  // Already on its way: a flight still waiting picks up the new destination when it starts
  // moving, one already moving goes on there when it arrives.
  if (tweening) {
    new_destination_ = true;
    co_return;
  }
  if (cursor || is_beginning) {
    Task flight = start_pile_flight();
    co_await flight;
  } else {
    Task hopping = hop();
    co_await hopping;
  }
}

Task CardBody::hop() {
  drag_start_pos = global_position();
  target_pos = pile_coords + Vec3(0.0, 0.5, 0.0);
  if (auto running = running_motion()) co_await *running;
  std::shared_ptr<Tween> rise = begin_motion();
  rise->tween_vec3([this](Vec3 p) { place_at(p); }, [this] { return global_position(); },
                   target_pos, LIFT_DURATION);
  // The flight waits for the rise, so the card goes up first and then down onto its slot.
  if (!tweening) {
    Task flight = start_pile_flight();
    co_await flight;
  }
}

Task CardBody::start_pile_flight() {
  send_event("tween_pile");
  send_event("flipping");
  send_event("not_pickable");
  TimerAwait flight_time = wait(TWEEN_TIME);
  co_await flight_time;
}

Task CardBody::_on_tween_pile_state_entered() {
  tweening = true;
  const std::uint64_t serial = next_motion_serial();
  if (auto running = running_motion()) co_await *running;
  if (serial != motion_serial_) co_return;
  // The slot read below is the latest one asked for.
  new_destination_ = false;
  finished_move.emit();
  std::shared_ptr<Tween> flight = begin_motion();
  flight->set_parallel(true);
  flight->tween_vec3([this](Vec3 p) { place_at(p); }, [this] { return global_position(); },
                     pile_coords, TWEEN_TIME);
  flight->tween_rotation([this](Vec3 r) { set_global_rotation(r); },
                         [this] { return global_rotation(); }, pile_rot, TWEEN_TIME / 4.0);
  co_await *flight;
  end_carrying_flight(serial);
}

void CardBody::_on_tween_pile_state_exited() {
  tweening = false;
}

// ---------------------------------------------------------------- deal and reverse flights

Task CardBody::_on_tween_deal_state_entered() {
  tweening = true;
  const std::uint64_t serial = next_motion_serial();
  if (auto running = running_motion()) co_await *running;
  if (serial != motion_serial_) co_return;
  // A world height, whatever the active pile's own height.
  const Vec3 over = deal_pile_active ? deal_pile_active->global_position() : global_position();
  std::shared_ptr<Tween> flight = begin_motion();
  flight->tween_vec3([this](Vec3 p) { place_at(p); }, [this] { return global_position(); },
                     Vec3(over.x, deal_height + 0.01, over.z), TWEEN_TIME);
  flight->set_trans(Trans::EXPO);
  // The card turns face up on the way; the flip becomes the current motion.
  send_event("flipping");
  co_await *flight;
  end_carrying_flight(serial);
}

Task CardBody::reverse_deal(Pile& pile, int amount, bool flip_back) {
  const std::uint64_t serial = next_motion_serial();
  send_event("not_pickable");
  const Vec3 over = pile.global_position();
  if (auto running = running_motion()) co_await *running;
  if (serial != motion_serial_) co_return;
  send_event(flip_back ? "flipping_back" : "flipping");
  // Started after the flip, so that the flight is what a later motion waits for.
  std::shared_ptr<Tween> flight = begin_motion();
  flight->tween_vec3([this](Vec3 p) { place_at(p); }, [this] { return global_position(); },
                     Vec3(over.x, HEIGHT_SIZE * amount + 0.01, over.z), TWEEN_TIME);
  co_await *flight;
  end_flight(serial, true);
}

// ---------------------------------------------------------------- lift, follow, home

Task CardBody::_on_lift_state_entered() {
  tweening = false;
  // An earlier lift may have been cut short before its easing reached the end.
  elapsed_lift_time = 0.0;
  const std::uint64_t serial = next_motion_serial();
  drag_start_pos = global_position();
  target_pos = cursor ? cursor->global_position() : drag_start_pos;
  if (auto running = running_motion()) co_await *running;
  if (serial != motion_serial_) co_return;
  std::shared_ptr<Tween> rise = begin_motion();
  rise->tween_vec3([this](Vec3 p) { place_at(p); }, [this] { return global_position(); },
                   target_pos, LIFT_DURATION);
  if (!tweening) send_event("follow");
}

// Eases the card up while the lift still waits for an earlier motion.
void CardBody::_on_lift_state_processing(double dt) {
  elapsed_lift_time += dt;
  const double t = std::clamp(elapsed_lift_time / LIFT_DURATION, 0.0, 1.0);
  place_at(drag_start_pos + (target_pos - drag_start_pos) * smooth_step(t));
  if (t >= 1.0) {
    elapsed_lift_time = 0.0;
    send_event("follow");
  }
}

void CardBody::_on_follow_state_entered() {
  tweening = false;
  send_event("picked");
}

void CardBody::_on_picked_state_entered() {
  tweening = false;
}

void CardBody::_on_picked_state_processing(double /*dt*/) {
  if (cursor) place_at(cursor->global_position());
}

Task CardBody::_on_tween_home_state_entered() {
  const std::uint64_t serial = next_motion_serial();
  send_event("pickable");
  if (auto running = running_motion()) co_await *running;
  if (serial != motion_serial_) co_return;
  std::shared_ptr<Tween> flight = begin_motion();
  flight->tween_vec3([this](Vec3 p) { place_at(p); }, [this] { return global_position(); },
                     drag_start_pos, TWEEN_TIME);
  co_await *flight;
  // Home is where it was lifted from: it rests at its first touch.
  end_flight(serial, false);
}

// ---------------------------------------------------------------- flip

void CardBody::_on_flipping_state_entered() {
  const bool to_back = near(rotation().z, ROTATION_FACE, SIDE_TOLERANCE);
  // Starts at once, without waiting: a flight started after it waits for the flip as well.
  std::shared_ptr<Tween> turn = begin_motion();
  turn->tween_float([this](double z) { set_z_rotation(z); }, [this] { return rotation().z; },
                    to_back ? ROTATION_BACK : ROTATION_FACE, TWEEN_TIME);
  turn->set_trans(Trans::EXPO);
  turn->finished.connect(*this,
                         [this, to_back] { send_event(to_back ? "back_shown" : "face_shown"); });
}

void CardBody::_on_back_shown_state_entered() {
  set_z_rotation(ROTATION_BACK);
}

void CardBody::_on_face_shown_state_entered() {
  set_z_rotation(ROTATION_FACE);
}

}  // namespace vorlin
