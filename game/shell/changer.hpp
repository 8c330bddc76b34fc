// The screen wipe: an application singleton that covers the screen before a scene switch and
// uncovers it after one. With an invisible wipe it doubles as the table's pause switch: Out
// pauses the game, In resumes it. It runs while the game is paused.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/time/task.hpp"

namespace vorlin {

class ScreenOverlay;
class Tween;

class Changer : public Node {
 public:
  // Wipe positions: the screen fully uncovered, and fully covered.
  static constexpr double UNCOVERED = 1.0;
  static constexpr double COVERED = -1.5;
  // Overlay layer of the wipe: above every other overlay.
  static constexpr int LAYER = 1000;

  explicit Changer(std::string name = "Changer");

  // Every wipe supersedes the one still running: that one stops where it is and neither resumes
  // the game nor switches scene, so an opening wipe cannot resume a game paused meanwhile.
  // Uncovers the screen over `duration` seconds at opacity `alpha`, then raises `scene_start`
  // and resumes the game (whether or not it was paused).
  Task In(double duration, double alpha = 1.0);
  // Pauses the game and covers the screen over `duration` seconds at opacity `alpha`. With a
  // scene path it then switches to that scene, raises `scene_changed` and resumes the game;
  // without one the game stays paused under the covered screen.
  Task Out(double duration, std::string scene_path = "", double alpha = 1.0);
  // Moves the wipe to `value` at once (UNCOVERED shows the screen whatever came before).
  void set_shader_position(double value);

  double shader_position() const;
  // 0 while uncovering, 1 while covering.
  int in_out() const;
  double opacity() const;
  // The full-screen picture `changer` that the wipe is drawn on.
  ScreenOverlay& picture() const { return *picture_; }

  Signal<> scene_start;
  Signal<> scene_changed;

 private:
  // A linear run of the wipe from `from` to `to` that keeps going while the game is paused; it
  // stops the run before it.
  std::shared_ptr<Tween> sweep(double from, double to, double duration);
  void set_in_out(int value);
  void set_opacity(double alpha);
  void update_visibility();

  ScreenOverlay* picture_;
  // The latest run; the tree owns it.
  std::weak_ptr<Tween> running_;
};

// Covers the screen over `seconds` and then switches to `scene_path`; a tree without the wipe
// (a bare test tree) switches at once.
void wipe_to_scene(SceneTree& tree, std::string_view scene_path, double seconds);
// Uncovers the screen over `seconds`, when the tree has the wipe.
void uncover_screen(SceneTree& tree, double seconds);

}  // namespace vorlin
