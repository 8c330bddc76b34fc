#include "game/seat/player_pointer.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera3d.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/runs_on.hpp"
#include "game/seat/drop_target_outline.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

namespace {

bool is_left_button(const InputEvent& event) {
  const auto* button = event.as<MouseButtonEvent>();
  return button && button->button == MouseButton::LEFT;
}

void collect_piles(Node& node, std::vector<Pile*>& into) {
  for (const auto& child : node.children()) {
    if (auto* pile = dynamic_cast<Pile*>(child.get())) into.push_back(pile);
    // Cards hold no piles; skipping them keeps the walk short.
    if (!dynamic_cast<CardBody*>(child.get())) collect_piles(*child, into);
  }
}

}  // namespace

PlayerPointer::PlayerPointer(std::string name) : Node3D(std::move(name)) {
  outline_ = &add<DropTargetOutline>();
}

void PlayerPointer::ready() {
  set_process_input(true);
  set_physics_process(true);
}

CardBody* PlayerPointer::dragged_card() const {
  return dragged_life_.expired() ? nullptr : dragged_card_;
}

void PlayerPointer::input(InputEvent& event) {
  if (!is_left_button(event) && !event.as<MouseMotionEvent>()) return;
  if (event.is_pointer_release()) release_pending = true;
  last_event = event;
}

void PlayerPointer::physics_process(double) {
  // The release first: what came after it happened after the drag had ended.
  if (release_pending) {
    release_pending = false;
    end_drag();
  }
  if (last_event) {
    if (const auto* button = last_event->as<MouseButtonEvent>()) {
      if (button->pressed) on_press(button->position);
    } else if (const auto* motion = last_event->as<MouseMotionEvent>()) {
      on_motion(motion->position);
    }
  }
  update_outline();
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
  lay_on_release = read_lay_on_release();
  card.laid_on_release = lay_on_release;
  gather_piles();
  last_event.reset();
}

// A release with no card lifted stays recorded and does nothing at later steps.
void PlayerPointer::end_drag() {
  if (!dragging) return;
  dragging = false;
  outline_->clear();
  CardBody* card = dragged_card();
  if (!card) return;
  if (card->laid_on_release) {
    card->laid_on_release = false;
    if (Pile* pile = pile_under_card(*card, piles_, mat_)) {
      const bool centre = mat_ && pile->pile_type == PILE_TYPE::ZERO && !mat_->is_open(*pile);
      pile->try_add_card(card, centre ? MoveType::CENTER_ZERO : MoveType::PILE_MOVE);
    }
  }
  // The card ignores the request when a pile has taken it meanwhile and goes on there.
  runs_on_by_itself(card->return_home());
}

void PlayerPointer::let_go() {
  last_event.reset();
  release_pending = false;
  end_drag();
}

bool PlayerPointer::read_lay_on_release() const {
  const auto* prefs = get_tree().find_singleton<PlayerPrefs>();
  if (!prefs) return lay_on_release;
  // A file made before the setting existed lacks the key: that is the default, not a fault.
  if (!prefs->has_pref(LAY_ON_RELEASE_PREF)) return false;
  const nlohmann::json value = prefs->get_pref(LAY_ON_RELEASE_PREF, false);
  return value.is_boolean() && value.get<bool>();
}

void PlayerPointer::gather_piles() {
  piles_.clear();
  pile_lives_.clear();
  mat_ = nullptr;
  // The table is the current scene; a table built by hand hangs under the root.
  Node* scene = get_tree().current_scene();
  collect_piles(scene ? *scene : get_tree().root(), piles_);
  for (Pile* pile : piles_) pile_lives_.push_back(pile->watch());
  for (Node* node : get_tree().get_nodes_in_group(std::string(CenterPlayMat::GROUP))) {
    if ((mat_ = dynamic_cast<CenterPlayMat*>(node))) break;
  }
}

void PlayerPointer::update_outline() {
  CardBody* card = dragging ? dragged_card() : nullptr;
  const bool piles_alive = std::all_of(pile_lives_.begin(), pile_lives_.end(),
                                       [](const auto& life) { return !life.expired(); });
  if (!card || !piles_alive) {
    outline_->clear();
    return;
  }
  outline_->show_for(*card, piles_, mat_, lay_on_release);
}

void PlayerPointer::on_motion(const Vec2& pos) {
  last_event.reset();
  const Camera3D* camera = get_tree().current_camera();
  if (!camera) return;
  const std::optional<Vec3> point =
      intersect_plane(camera->project_ray_origin(pos), camera->project_ray_normal(pos),
                      start_drag_pos, Vec3(0.0, 1.0, 0.0));
  if (point) set_global_position(*point);
}

std::optional<PlayerPointer::Pick> PlayerPointer::pick_card_under_mouse(const Vec2& pos) const {
  const Camera3D* camera = is_inside_tree() ? get_tree().current_camera() : nullptr;
  if (!camera) return std::nullopt;
  const Vec3 origin = camera->project_ray_origin(pos);
  const Vec3 direction = camera->project_ray_normal(pos);
  const std::optional<RayHit> hit =
      get_tree().physics().intersect_ray(origin, origin + direction * RAY_LENGTH);
  if (!hit) return std::nullopt;
  auto* card = dynamic_cast<CardBody*>(hit->collider);
  if (!card || !card->pickable) return std::nullopt;
  return Pick{card, hit->position};
}

}  // namespace vorlin
