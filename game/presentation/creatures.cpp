/*
 * Builds two creatures out of coloured boxes. The flying one also makes three looping clips that
 * pose its body and wings; its constructor creates the clip player, the parts and then the clips,
 * and ready() starts the idle one. The fox has no clips, but keeps a pointer to its body box so
 * that the coat can be recoloured later.
 */
#include "game/presentation/creatures.hpp"

#include <numbers>

#include "engine/anim/clip_player.hpp"
#include "engine/core/color.hpp"
#include "engine/io/log.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace vorlin {

namespace {

// Every box gets a material of its own, so recolouring one leaves others of the same colour as
// they are; set_fox_color() relies on this.
MeshInstance3D& add_shape(Node3D& parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                          const Color& color, Vec3 at) {
  auto& part = parent.add<MeshInstance3D>(name, std::move(mesh), Material::make(color));
  part.set_position(at);
  return part;
}

// A wing beat: both wings swing up and down about the body's long axis, the body bobs.
Clip flap_clip(Node3D& body, Node3D& left, Node3D& right, double length, double swing, double bob) {
  // Each track ends on the value it starts with, so the loop closes without a jump. With length
  // 0.8 and swing 0.55 the angle runs from 0.55 to -0.55 at 0.4 and back to 0.55 at 0.8. The
  // tracks hold references to the nodes, which must outlive the clip.
  Clip clip;
  clip.length = length;
  clip.loop = true;
  const double h = length / 2.0;
  clip.float_track(
      [&left](double a) {
        left.set_rotation({0.0, 0.0, a});
      },
      {{0.0, swing}, {h, -swing}, {length, swing}});
  // The angle is negated because this wing reaches out along +x and the left one along -x; with
  // opposite turns both tips rise and fall together.
  clip.float_track(
      [&right](double a) {
        right.set_rotation({0.0, 0.0, -a});
      },
      {{0.0, swing}, {h, -swing}, {length, swing}});
  // Sets the whole position, so the body node has to rest at its parent's origin. The wings are
  // its children and bob with it.
  clip.float_track(
      [&body](double y) {
        body.set_position({0.0, y, 0.0});
      },
      {{0.0, 0.0}, {h, bob}, {length, 0.0}});
  return clip;
}

}  // namespace

FlyingCreature::FlyingCreature(std::string name) : Node3D(std::move(name)) {
  // The clip player comes first, so the parts it poses are drawn where it put them this frame.
  clips_ = &add<ClipPlayer>("AnimationPlayer");
  auto& body = add<Node3D>("CharacterArmature");
  const Color feathers = Color::hex("7ec8e3");
  const Color belly = Color::hex("f4e9c8");
  add_shape(body, "Body", Mesh::box({0.5, 0.36, 0.7}), feathers, {0.0, 0.0, 0.0});
  add_shape(body, "Belly", Mesh::box({0.38, 0.2, 0.5}), belly, {0.0, -0.12, 0.05});
  add_shape(body, "Head", Mesh::box({0.36, 0.34, 0.34}), feathers, {0.0, 0.2, 0.42});
  add_shape(body, "Beak", Mesh::box({0.12, 0.08, 0.16}), Color::hex("f5a623"), {0.0, 0.16, 0.66});
  for (double x : {-0.09, 0.09})
    add_shape(body, x < 0 ? "EyeL" : "EyeR", Mesh::box({0.06, 0.08, 0.02}), Color::hex("1a1a1a"),
              {x, 0.26, 0.6});
  auto& left = body.add<Node3D>("WingL");
  // The wing node is the shoulder, at the body's side (half of 0.5). The feathers, 0.6 wide and
  // centred 0.3 further out, begin exactly at it, so turning the node swings the wing from its
  // root.
  left.set_position({-0.25, 0.08, 0.0});
  add_shape(left, "Feathers", Mesh::box({0.6, 0.04, 0.42}), feathers, {-0.3, 0.0, 0.0});
  auto& right = body.add<Node3D>("WingR");
  right.set_position({0.25, 0.08, 0.0});
  add_shape(right, "Feathers", Mesh::box({0.6, 0.04, 0.42}), feathers, {0.3, 0.0, 0.0});

  // Clips are stored under prefixed names and play_animation() adds the prefix itself, so callers
  // pass the bare name.
  const std::string prefix(CLIP_PREFIX);
  clips_->add_clip(prefix + "Flying_Idle", flap_clip(body, left, right, 0.8, 0.55, 0.08));
  clips_->add_clip(prefix + "Fast_Flying", flap_clip(body, left, right, 0.35, 0.8, 0.03));
  clips_->add_clip(prefix + "Glide", flap_clip(body, left, right, 2.4, 0.08, 0.12));
}

void FlyingCreature::ready() {
  play_animation(IDLE_CLIP);
}

bool FlyingCreature::play_animation(std::string_view name) {
  const std::string clip = std::string(CLIP_PREFIX) + std::string(name);
  // An unknown name is refused before the player is touched, so whatever is playing goes on.
  if (!clips_->has_clip(clip)) {
    log_error("FlyingCreature: no clip \"", clip, "\"");
    return false;
  }
  return clips_->play(clip);
}

Fox::Fox(std::string name) : Node3D(std::move(name)) {
  auto& rig = add<Node3D>("Polydactyl_Rig");
  const Color coat = Color::hex("e07a2f");
  body_ = &add_shape(rig, "Fox", Mesh::box({0.42, 0.4, 0.8}), coat, {0.0, 0.3, 0.0});
  // The rest keeps its own colours: only the coat of the body changes.
  const Color cream = Color::hex("f7efe2");
  const Color dark = Color::hex("2b211c");
  add_shape(rig, "Head", Mesh::box({0.36, 0.32, 0.34}), coat, {0.0, 0.62, 0.42});
  add_shape(rig, "Snout", Mesh::box({0.16, 0.12, 0.2}), cream, {0.0, 0.56, 0.66});
  add_shape(rig, "Nose", Mesh::box({0.06, 0.05, 0.04}), dark, {0.0, 0.6, 0.77});
  for (double x : {-0.11, 0.11}) {
    auto& ear = add_shape(rig, x < 0 ? "EarL" : "EarR", Mesh::box({0.1, 0.16, 0.05}), coat,
                          {x, 0.84, 0.38});
    ear.set_rotation({0.0, 0.0, x < 0 ? 0.25 : -0.25});
    add_shape(rig, x < 0 ? "EyeL" : "EyeR", Mesh::box({0.05, 0.06, 0.02}), dark, {x, 0.68, 0.6});
  }
  // Numbered by side, then from low z to high: Leg1 is at (-0.13, -0.28), Leg2 at (-0.13, 0.28),
  // Leg3 at (0.13, -0.28).
  int leg = 0;
  for (double x : {-0.13, 0.13})
    for (double z : {-0.28, 0.28})
      add_shape(rig, "Leg" + std::to_string(++leg), Mesh::box({0.09, 0.22, 0.09}), dark,
                {x, 0.1, z});
  auto& tail = add_shape(rig, "Tail", Mesh::box({0.16, 0.16, 0.55}), coat, {0.0, 0.38, -0.6});
  tail.set_rotation({0.5, 0.0, 0.0});
  // A child of the tail, so it takes on the tail's tilt. It is 0.01 thicker than the tail, which
  // lets the cream cover the coat where the two overlap.
  add_shape(tail, "Tip", Mesh::box({0.17, 0.17, 0.14}), cream, {0.0, 0.0, -0.3});
}

bool Fox::set_fox_color(std::string_view color) {
  const std::optional<Color> coat = Color::from_hex(color);
  // The length is tested as well as the parse, so a seven-character "#e07a2f" is refused; the coat
  // then keeps its colour.
  if (!coat || color.size() != 6) {
    log_error("Fox: \"", color, "\" is not a colour of six hexadecimal digits");
    return false;
  }
  if (auto& material = body_->material_override()) material->albedo_color = *coat;
  return true;
}

}  // namespace vorlin
