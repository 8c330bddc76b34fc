// The entry screen: cards rain onto a card table and spin for ever under the game's title,
// with two clocks in the corner, until the player's first click leads on to the main menu.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/time/task.hpp"

namespace vorlin {

class Camera3D;
class CardBody;
class ClipPlayer;
class Label3D;

namespace ui {
class Label;
}

class EntryScreen : public Node3D {
 public:
  static constexpr int CARD_COUNT = 220;
  // Every card starts at least this high above the spawner, and each one a step higher.
  static constexpr double FIRST_CARD_HEIGHT = 2.0;
  static constexpr double CARD_HEIGHT_STEP = 0.2;
  // Cards start anywhere within this distance of the spawner along x and z.
  static constexpr double SPAWN_HALF_WIDTH = 7.0;
  static constexpr double HAND_OVER_SPEED = 2.0;
  static constexpr double MENU_WIPE_SECONDS = 2.0;

  explicit EntryScreen(std::string name = "entry_screen");

  double elapsed = 0.0;
  bool clicked = false;

  void change_camera(bool is_landscape);

  Node3D& spawner() const { return *spawner_; }
  const std::vector<CardBody*>& cards() const { return cards_; }
  ClipPlayer& clip_player() const { return *clip_player_; }

  void ready() override;
  void process(double dt) override;
  void input(InputEvent& event) override;

 private:
  void build_scenery();
  void build_overlay();
  void build_clip();
  void spawn_cards();
  void set_prompt_alpha(double alpha);
  void place_prompt(double notices_height);
  Task lead_on();

  Node3D* spawner_ = nullptr;
  Camera3D* landscape_camera_ = nullptr;
  Camera3D* portrait_camera_ = nullptr;
  Node3D* logo_ = nullptr;
  Label3D* title_ = nullptr;
  ui::Label* current_time_label_ = nullptr;
  ui::Label* elapsed_time_label_ = nullptr;
  ui::Label* prompt_ = nullptr;
  ClipPlayer* clip_player_ = nullptr;
  std::vector<CardBody*> cards_;
};

}  // namespace vorlin
