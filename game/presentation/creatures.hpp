// Decorative creatures that enliven a screen: a small flying creature that hovers and flaps
// (its clips named "CharacterArmature|" + the clip's name), and a fox sitting by the table
// whose coat colour can be changed. Both are built from simple shapes; neither touches the game.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/node3d.hpp"

namespace vorlin {

class ClipPlayer;
class MeshInstance3D;

class FlyingCreature : public Node3D {
 public:
  static constexpr std::string_view SCENE_PATH = "scenes/creatures/flying_creature";
  static constexpr std::string_view CLIP_PREFIX = "CharacterArmature|";
  static constexpr std::string_view IDLE_CLIP = "Flying_Idle";

  explicit FlyingCreature(std::string name = "FlyingCreature");

  // Plays "CharacterArmature|" + name; false (and a line) for a clip the creature lacks.
  bool play_animation(std::string_view name);

  ClipPlayer& clips() const { return *clips_; }
  void ready() override;

 private:
  ClipPlayer* clips_ = nullptr;
};

class Fox : public Node3D {
 public:
  static constexpr std::string_view SCENE_PATH = "scenes/creatures/fox";

  explicit Fox(std::string name = "Fox");

  // Six hexadecimal digits; a text that is not a colour changes nothing and gives false.
  bool set_fox_color(std::string_view color);

  // The body mesh `Fox` under the rig `Polydactyl_Rig`.
  MeshInstance3D& body() const { return *body_; }

 private:
  MeshInstance3D* body_ = nullptr;
};

}  // namespace vorlin
