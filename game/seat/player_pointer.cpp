#include "game/seat/player_pointer.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera3d.hpp"
#include "game/shell/math_util.hpp"
#include "game/table/card_body.hpp"

namespace vorlin {

namespace {

bool is_left_button(const InputEvent& event) {
  const auto* button = event.as<MouseButtonEvent>();
  return button && button->button == MouseButton::LEFT;
}

}  // namespace

PlayerPointer::PlayerPointer(std::string name) : Node3D(std::move(name)) {}

void PlayerPointer::ready() {
  set_process_input(true);
  set_physics_process(true);
}

CardBody* PlayerPointer::dragged_card() const {
  return dragged_life_.expired() ? nullptr : dragged_card_;
}

void PlayerPointer::input(InputEvent& event) {
  if (is_left_button(event) || event.as<MouseMotionEvent>()) last_event = event;
}

void PlayerPointer::physics_process(double) {
  if (!last_event) return;
  if (const auto* button = last_event->as<MouseButtonEvent>()) {
    if (button->pressed)
      on_press(button->position);
    else
      on_release();
  } else if (const auto* motion = last_event->as<MouseMotionEvent>()) {
    on_motion(motion->position);
  }
}

// A press that finds nothing stays recorded and is tried again at every step, so holding the
// button over a card that becomes pickable lifts it as soon as it does.
void PlayerPointer::on_press(const Vec2& pos) {
  const std::optional<Pick> pick = pick_card_under_mouse(pos);
  if (!pick) return;
  CardBody& card = *pick->card;
  dragged_card_ = &card;
  dragged_life_ = card.watch();
  Vec3 lift_point = card.global_position();
  lift_point.y = lift_height;
  start_drag_pos = lift_point;
  // The marker goes up first, so that the card's lift heads for the lift point itself.
  set_global_position(lift_point);
  card.lift();
  dragging = true;
  last_event.reset();
}

// A release with no card lifted stays recorded and does nothing at later steps.
void PlayerPointer::on_release() {
  if (dragging) let_go();
}

void PlayerPointer::let_go() {
  last_event.reset();
  if (!dragging) return;
  dragging = false;
  // The card ignores the request when a pile has taken it meanwhile and goes on there.
  if (CardBody* card = dragged_card()) {
    Task home = card->return_home();
  }
}

void PlayerPointer::on_motion(const Vec2& pos) {
  last_event.reset();
  const Camera3D* camera = get_tree().current_camera();
  if (!camera) return;
  const std::optional<Vec3> point =
      MathUtil::intersect_plane(camera->project_ray_origin(pos), camera->project_ray_normal(pos),
                                start_drag_pos, Vec3(0.0, 1.0, 0.0));
  if (point) set_global_position(*point);
}

std::optional<PlayerPointer::Pick> PlayerPointer::pick_card_under_mouse(const Vec2& pos) const {
  const Camera3D* camera = is_inside_tree() ? get_tree().current_camera() : nullptr;
  if (!camera) return std::nullopt;
  const Vec3 origin = camera->project_ray_origin(pos);
  const Vec3 direction = camera->project_ray_normal(pos);
  const std::optional<RayHit> hit =
      get_tree().physics().intersect_ray(origin, origin + direction * ray_length);
  if (!hit) return std::nullopt;
  auto* card = dynamic_cast<CardBody*>(hit->collider);
  if (!card || !card->pickable) return std::nullopt;
  return Pick{card, hit->position};
}

}  // namespace vorlin
