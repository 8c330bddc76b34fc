/*
 * Assembles a card from a collision box, mesh, label and state chart, and turns requests such as a
 * deal or a drop into events for that chart. The chart's state handlers do the moving, so an event
 * that the current state does not accept changes nothing. The chart runs from construction on,
 * while the pictures wait for ready(), which needs the tree. Identity must be set before that,
 * because ready() picks the pictures and the kept value record from it.
 */
#include "game/table/card_body.hpp"

#include <cassert>

#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/tween.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/table/card_look.hpp"
#include "game/table/card_sounds.hpp"

namespace vorlin {

const std::array<Vec3, 10> CardBody::spin_cycles{
    Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, -1, 0),
    Vec3(0, 0, 1), Vec3(1, 0, 0),  Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(-1, 0, 0),
};

CardBody::CardBody(std::string name) : KinematicBody3D(std::move(name)) {
  add_box(Vec3(CardLook::WIDTH, CardLook::THICKNESS, CardLook::LENGTH) * 0.5);
  // The pointer finds cards with a ray query; as a receiver of pointer presses a card would
  // only swallow the clicks meant for the pile volume it lies in.
  set_input_ray_pickable(false);

  mesh_ = &add<MeshInstance3D>("MeshInstance3D");
  label_ = &add<Label3D>("Label3D");
  // Lying flat just above the face, readable from above.
  label_->set_position(Vec3(0.0, CardLook::THICKNESS, 0.0));
  label_->set_rotation(Vec3(-std::numbers::pi / 2, 0.0, 0.0));
  label_->set_pixel_size(0.002);

  chart_ = &add<StateChart>("StateChart");
  build_chart();
  // Started at once so that a new card is face down and not pickable before anyone asks.
  chart_->start();
}

CardBody::~CardBody() = default;

void CardBody::ready() {
  KinematicBody3D::ready();
  CardLook& look = CardLook::of(get_tree());
  const CardIdentity id = identity();
  mesh_->set_mesh(look.mesh());
  mesh_->set_surface_material(CARD_FACE, look.material(id.face_image_path(read_card_palette(
                                             get_tree().find_singleton<PlayerPrefs>()))));
  mesh_->set_surface_material(CARD_BACK, look.material(id.back_image_path()));
  // Fills the record while the identity is the one the card entered with; later calls return this
  // same record.
  get_card_value();
  // An entry-screen card is put back here once it has fallen to height -20.
  initial_global_position = global_position();
  connect_card_sounds(*this);
}

const CardValue& CardBody::get_card_value() {
  if (!card_value_) card_value_ = identity().card_value();
  return *card_value_;
}

bool CardBody::can_lay(const Pile& pile) const {
  // Both parts are needed: a lift, a flight home or a reverse flight runs a motion without setting
  // tweening, and does not count here.
  const bool in_own_flight = tweening && running_motion() != nullptr;
  std::optional<CardIdentity> top;
  // An empty pile and one whose last entry is null both count as having no top card.
  if (!pile.cards.empty() && pile.cards.back()) top = pile.cards.back()->identity();
  return vorlin::can_lay(identity(), pile.pile_type, top, in_own_flight);
}

std::shared_ptr<Material> CardBody::face_material() const {
  return mesh_->surface_material(CARD_FACE);
}

void CardBody::show_palette(CardPalette palette) {
  mesh_->set_surface_material(
      CARD_FACE, CardLook::of(get_tree()).material(identity().face_image_path(palette)));
}

std::shared_ptr<Material> CardBody::back_material() const {
  return mesh_->surface_material(CARD_BACK);
}

std::shared_ptr<Tween> CardBody::running_motion() const {
  return current_motion_ && current_motion_->is_running() ? current_motion_ : nullptr;
}

void CardBody::send_event(std::string_view event) {
  chart_->send_event(event);
}

// ---------------------------------------------------------------- operations

void CardBody::deal(int card_num) {
  assert(deal_pile_active && "a dealt card must know its seat's active pile");
  // For card_num 2 this is 0.833 + 0.022 = 0.855, and the flight adds 0.01. It is set before the
  // event because the flight reads it.
  deal_height = 1.0 / 1.2 + HEIGHT_SIZE * card_num;
  send_event("tween_deal");
}

void CardBody::lift() {
  send_event("lift");
}

Task CardBody::return_home() {
  TimerAwait pause = wait(0.1);
  co_await pause;
  // Acts only from lift, follow or picked; a card laid on a pile during the pause has left those
  // states and keeps its course.
  send_event("tween_home");
}

bool CardBody::flying_home() const {
  return chart_ && chart_->is_active("motion", "tween_home");
}

void CardBody::drop_card() {
  // Without this the card would rest at its first touch; with it, it presses down until 0.25 s of
  // falling have passed.
  ignore_card = true;
  send_event("fall");
}

void CardBody::drop_card_deferred_flip() {
  drop_card();
  call_deferred([this] {
    send_event("fall");
    send_event("constantly_flip");
  });
}

void CardBody::set_pickable(bool is_pickable) {
  // A card in the cpu state ignores both events.
  send_event(is_pickable ? "pickable" : "not_pickable");
}

void CardBody::check_cpu() {
  if (!cursor) call_deferred([this] { send_event("cpu"); });
}

// ---------------------------------------------------------------- pickability

void CardBody::_on_pickable_state_entered() {
  pickable = true;
}

void CardBody::_on_not_pickable_state_entered() {
  pickable = false;
  label_->set_visible(false);
}

void CardBody::_on_cpu_state_entered() {
  pickable = false;
}

// ---------------------------------------------------------------- placement

void CardBody::place_at(const Vec3& world_position) {
  translate_global(world_position - global_position());
}

void CardBody::set_z_rotation(double angle) {
  Vec3 r = rotation();
  r.z = angle;
  set_rotation(r);
}

}  // namespace vorlin
