// The character editor screen: the player's character with its control panel, a movable frame
// that marks the part of the view a snapshot takes, the snapshot button that makes the avatar
// picture and stores the look, a preview of the avatar picture, and the way home. Every change
// of the look or clip can be undone until the snapshot saves it; leaving with unsaved changes
// asks first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/control.hpp"

namespace vorlin {

class Camera3D;
class ConfirmDialog;
class PlayerCharacter;
class SceneTree;

namespace ui {
class Button;
class Label;
class Panel;
class TextureRect;
}  // namespace ui

class CharacterEditor : public ui::Control {
 public:
  static constexpr double WIPE_SECONDS = 2.0;
  // The frame's measures below are for a window of this size; in any other window they scale
  // with its height, as the character on screen does, and the horizontal limit keeps its
  // distance from the window's middle.
  static constexpr Vec2 DESIGN_VIEWPORT{1152.0, 648.0};
  static constexpr double FRAME_SIDE = 350.0;
  // The frame's top-left corner relative to the character's origin on screen at set-up, and
  // relative to the pointer while it is dragged.
  static constexpr Vec2 FRAME_FROM_ORIGIN{-175.0, -350.0};
  static constexpr Vec2 FRAME_FROM_POINTER{-175.0, -175.0};
  // The frame's drag limits: left, top and bottom are fixed, the right one follows the
  // character's origin.
  static constexpr double FRAME_MIN_X = 320.0;
  static constexpr double FRAME_MAX_X_FROM_ORIGIN = -100.0;
  static constexpr double FRAME_MIN_Y = 205.0;
  static constexpr double FRAME_MAX_Y = 270.0;
  // The snapshot stays clear of the frame's outline.
  static constexpr double CAPTURE_INSET = 7.0;
  static constexpr double CAPTURE_SHRINK = 10.0;

  // The rendered view without the 2D controls, top row first; an empty picture when there is
  // none to read (no window).
  using ViewCapture = std::function<Image(SceneTree&)>;

  // Without `capture`, the view comes from the tree's window, when it has one.
  explicit CharacterEditor(ViewCapture capture = {}, std::string name = "CharacterEditor");

  PlayerCharacter& character() const { return *character_; }
  Camera3D& camera() const { return *camera_; }
  ui::Panel& pict_rect() const { return *pict_rect_; }
  ui::TextureRect& show_rect() const { return *show_rect_; }
  ui::Label& label() const { return *label_; }
  ui::Button& btn_snapshot() const { return *btn_snapshot_; }
  ui::Button& btn_home() const { return *btn_home_; }
  ui::Button& btn_undo() const { return *btn_undo_; }
  ConfirmDialog& leave_dialog() const { return *leave_dialog_; }

  // Changes since the last snapshot (or since the screen opened), oldest first.
  size_t unsaved_changes() const { return history_.size(); }
  // Takes the latest change back; false when there is none.
  bool undo();

  // The character's origin on screen at set-up.
  Vec2 initial_position() const { return initial_position_; }
  // The part of the view a snapshot takes, in window pixels.
  ui::Rect2 capture_region() const;
  // How much larger than at the design size the frame is drawn in this window.
  double frame_scale() const { return frame_scale_; }

  // Captures the framed part of the view, saves it whole as the avatar picture, shows it and
  // stores the look and animation. False, with a line on standard error, when there is no view
  // to capture or the picture cannot be written: the former picture and stored look stay.
  bool take_snapshot();

  void _on_btn_snapshot_pressed();
  void _on_btn_home_pressed();
  void _on_btn_undo_pressed();

  void ready() override;
  void input(InputEvent& event) override;
  // Notes each change of the look or clip for undo.
  void process(double dt) override;

 private:
  void build_view();
  void build_overlay();
  void place_frame(Vec2 top_left);
  // Measures the character's place and the frame's scale for the window's size, and puts the
  // frame over the character.
  void fit_frame();
  void limit_frame();
  void show_frame_position();
  bool show_avatar_picture();
  void leave();

  struct Look {
    std::vector<std::string> pieces;
    std::string anim;
    bool operator==(const Look&) const = default;
  };
  Look current_look() const;

  ViewCapture capture_;
  PlayerCharacter* character_ = nullptr;
  Camera3D* camera_ = nullptr;
  ui::Panel* pict_rect_ = nullptr;
  ui::TextureRect* show_rect_ = nullptr;
  ui::Label* label_ = nullptr;
  ui::Button* btn_snapshot_ = nullptr;
  ui::Button* btn_home_ = nullptr;
  ui::Button* btn_undo_ = nullptr;
  ConfirmDialog* leave_dialog_ = nullptr;
  Vec2 initial_position_{0.0};
  double frame_scale_ = 1.0;
  Vec2 fitted_viewport_{0.0};
  bool following_ = false;
  // The looks before each change, and the look as last seen.
  std::vector<Look> history_;
  Look seen_;
};

}  // namespace vorlin
