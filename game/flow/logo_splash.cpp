/*
 * The constructor builds a small 3D scene, ready() dresses its cards, and from then on a single
 * clock poses everything. process() adds each frame's time to elapsed_ and passes the sum to
 * show_time(), which works out positions, angles, scale and opacity afresh, so the frame rate does
 * not change the course of the animation. A pointer press, a key press or the end of DURATION
 * leads to finish().
 */
#include "game/flow/logo_splash.hpp"

#include <algorithm>
#include <numbers>

#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "game/table/card_identity.hpp"
#include "game/table/card_look.hpp"

namespace vorlin {

namespace {

constexpr double PI = std::numbers::pi;
// The fan's cards hang from a point this far below their centres, like a hand of cards.
constexpr double FAN_PIVOT_DROP = 1.4;
constexpr double FAN_SPREAD = 0.3;  // radians between neighbouring cards
constexpr double FAN_SCALE = 1.6;
// Where the fan's pivot rests once the cards have risen, and how far below it they start.
constexpr double FAN_REST_Y = -1.34;
constexpr double FAN_RISE = 4.6;

// 0 before `start`, 1 after `start + length`, smooth in between.
double phase(double t, double start, double length) {
  return smooth_step(std::clamp((t - start) / length, 0.0, 1.0));
}

}  // namespace

LogoSplash::LogoSplash() : SplashScreen("SplashScreen") {
  set_process(true);
  set_process_input(true);

  auto& env = add<WorldEnvironment>();
  env.background_color = Color::hex("0b1326");
  env.ambient_energy = 0.55;
  auto& sun = add<DirectionalLight3D>("Sun");
  sun.set_rotation({-0.5, 0.35, 0.0});
  sun.energy = 0.8;

  camera_ = &add<Camera3D>("Camera");
  camera_->set_position({0.0, 0.2, 4.2});
  camera_->look_at({0.0, 0.2, 0.0});
  camera_->set_fov(45.0);
  camera_->set_current(true);

  for (size_t i = 0; i < fan_.size(); ++i) {
    auto& pivot = add<Node3D>("FanCard" + std::to_string(i + 1));
    // Stand the card up facing the camera, back outwards.
    auto& stand = pivot.add<Node3D>("Stand");
    // Each card stands 0.01 behind the one before, so that overlapping cards do not share a plane
    // and flicker.
    stand.set_position({0.0, FAN_PIVOT_DROP, -0.01 * static_cast<double>(i)});
    stand.set_rotation({PI / 2.0, 0.0, 0.0});
    auto& flip = stand.add<Node3D>("Flip");
    flip.set_rotation({0.0, 0.0, PI});
    flip.add<MeshInstance3D>("Mesh");
    fan_[i] = &pivot;
  }

  title_ = &add<Label3D>("Title", "Vorlin");
  title_->set_font_size(96);
  title_->set_pixel_size(0.0062);
  title_->outline_size = 10;
  title_->outline_modulate = Color::hex("1a0f05");
  title_->modulate = Color::hex("f5c542");
  title_->set_position({0.0, -0.25, 0.4});

  tagline_ = &add<Label3D>("Tagline", tr("a race patience card game"));
  tagline_->set_font_size(40);
  tagline_->set_pixel_size(0.0045);
  tagline_->outline_size = 6;
  tagline_->modulate = Color::hex("dfe7f5");
  tagline_->set_position({0.0, -0.9, 0.4});
}

// The card looks belong to the tree, which the constructor does not have yet, so the meshes stay
// empty until here. The node path below must match the names given there.
void LogoSplash::ready() {
  CardLook& look = CardLook::of(get_tree());
  for (size_t i = 0; i < fan_.size(); ++i) {
    auto* mesh = fan_[i]->get_node_as<MeshInstance3D>("Stand/Flip/Mesh");
    mesh->set_mesh(look.mesh());
    const CardIdentity back_of_seat{0, 0, static_cast<int>(i) + 1};
    mesh->set_surface_material(CARD_BACK, look.material(back_of_seat.back_image_path()));
    mesh->set_surface_material(CARD_FACE, look.material(back_of_seat.face_image_path()));
  }
  // Sets the opening pose before the first process() call; until then the texts keep their full
  // size and colour.
  show_time(0.0);
}

void LogoSplash::show_time(double t) {
  // The phases overlap: the fan starts to open at 0.45 s, before the rise ends at 0.7 s. Leaving
  // ends at 3.1 s, just inside DURATION.
  const double rise = phase(t, 0.0, 0.7);
  const double spread = phase(t, 0.45, 0.8);
  const double leave = phase(t, 2.5, 0.6);
  for (size_t i = 0; i < fan_.size(); ++i) {
    const double slot = static_cast<double>(i) - 1.5;
    // The pivot climbs from -5.94 to -1.34, then sinks to -7.34 as the cards leave.
    fan_[i]->set_position({0.0, FAN_REST_Y - FAN_RISE * (1.0 - rise) - 6.0 * leave, -0.6});
    fan_[i]->set_scale(Vec3(FAN_SCALE));
    // Slots run from -1.5 to 1.5, so the open fan's angles are 0.45, 0.15, -0.15 and -0.45
    // radians, even about the upright.
    fan_[i]->set_rotation({0.0, 0.0, -slot * FAN_SPREAD * spread});
  }

  const double grow = phase(t, 0.9, 0.6);
  Color title = title_->modulate;
  title.a = grow * (1.0 - leave);
  title_->modulate = title;
  title_->outline_modulate.a = title.a;
  // Leaving does not enter here, so the title fades out at full size.
  const double size = 0.7 + 0.3 * grow;
  title_->set_scale({size, size, size});

  Color tagline = tagline_->modulate;
  tagline.a = phase(t, 1.3, 0.5) * (1.0 - leave);
  tagline_->modulate = tagline;
  tagline_->outline_modulate.a = tagline.a;
}

void LogoSplash::process(double dt) {
  // Once finished, the clock and the pose stand still and finish() is not called again from here.
  if (is_finished()) return;
  elapsed_ += dt;
  show_time(elapsed_);
  if (elapsed_ >= DURATION) finish();
}

void LogoSplash::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  // Repeats of a held key do not count, only a fresh press.
  if (event.is_pointer_press() || (key && key->pressed && !key->echo)) {
    event.set_handled();
    finish();
  }
}

std::unique_ptr<SplashScreen> make_splash_screen() {
  return std::make_unique<LogoSplash>();
}

}  // namespace vorlin
