// The player's customisable character: a figure on a rig whose skeleton carries one mesh per
// wearable piece (only the chosen ones shown), a clip player with its animations, and an optional
// control panel to dress it and pick its animation. Every instance restores the stored look and
// animation at set-up.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node3d.hpp"
#include "game/character/character_skeleton.hpp"

namespace vorlin {

class ClipPlayer;

namespace ui {
class Button;
class CheckBox;
class Control;
class OptionButton;
class Panel;
}  // namespace ui

class PlayerCharacter : public Node3D {
 public:
  explicit PlayerCharacter(std::string name = "new_vorlin_body");

  // The chosen look and animation.
  std::string head_piece = "AC01_Heart";
  std::string head = "Head01_Male";
  std::string eyes = "Eye01";
  std::string mouth = "Mouth01";
  std::string body = "Body01";
  std::string curr_anim = "IdleNormal";
  // Loop: when the clip finishes, it is played again.
  bool checked = true;
  // Whether the character's own control panel is shown; set it before the character enters the
  // tree, or change it later with set_show_controls.
  bool show_controls = false;
  void set_show_controls(bool show);

  // The catalogues, in the order of the option lists and of stepping.
  static const std::vector<std::string>& head_pieces();
  static const std::vector<std::string>& heads();
  static const std::vector<std::string>& eyes_pieces();
  static const std::vector<std::string>& mouths();
  static const std::vector<std::string>& bodies();
  static const std::vector<std::string>& animations();

  // With five names (head piece, head, eyes, mouth, body) takes them as the look first; then
  // shows the look: a piece is visible exactly when its name is one of the five.
  void update_meshes(std::span<const std::string> body_pieces = {});
  // The look as head piece, head, eyes, mouth, body.
  std::vector<std::string> get_full_body() const;
  // Puts on a whole look and clip at once (the editor's undo): the option lists follow, and
  // the clip is started again only when it changes.
  void set_look(std::span<const std::string> look, const std::string& anim);
  // Makes `anim` the current clip, plays it and turns looping on.
  void set_anim_play(const std::string& anim);
  // The entry after (before) `curr_val` in `arr`, wrapping around; also selected in `opt_btn`.
  std::string next_item(std::span<const std::string> arr, const std::string& curr_val,
                        ui::OptionButton& opt_btn);
  std::string previous_item(std::span<const std::string> arr, const std::string& curr_val,
                            ui::OptionButton& opt_btn);
  // Plays the current clip again.
  void replay();
  // Removes for good every hidden child of `parent` (the skeleton when null), descending into
  // the visible children that have children.
  void shrink(Node* parent = nullptr);

  // --- Parts of the character ---
  CharacterSkeleton& skeleton() const { return *skeleton_; }
  const CharacterBones& bones() const { return bones_; }
  ClipPlayer& clip_player() const { return *clip_player_; }
  ui::Panel& controls() const { return *controls_; }
  ui::OptionButton& opt_btn_accessories() const { return *opt_accessories_; }
  ui::OptionButton& opt_btn_eyes() const { return *opt_eyes_; }
  ui::OptionButton& opt_btn_head() const { return *opt_head_; }
  ui::OptionButton& opt_btn_body() const { return *opt_body_; }
  ui::OptionButton& opt_btn_anim() const { return *opt_anim_; }
  ui::CheckBox& chk_loop() const { return *chk_loop_; }

  // Applies a stored look ("player_character"): an empty list keeps the look; a list that is
  // not five known names is reported on standard error, and only its known names are taken.
  void apply_stored_look(const nlohmann::json& stored);
  // Applies a stored clip name ("player_anim"); an unknown one is reported and the current clip
  // plays instead.
  void apply_stored_anim(const nlohmann::json& stored);

  void ready() override;

 private:
  // One dressable part: its field, catalogue and option list.
  struct Slot {
    std::string PlayerCharacter::*field;
    const std::vector<std::string>& (*catalogue)();
    ui::OptionButton* list;
  };
  void build_figure();
  void build_controls();
  // A caption, and a row with previous / option list / next.
  struct Row {
    ui::Button* previous;
    ui::OptionButton* options;
    ui::Button* next;
  };
  Row add_option_row(ui::Control& list, const char* caption, const char* key,
                     const char* option_name);
  ui::OptionButton* add_slot(const Row& row, std::string PlayerCharacter::*field,
                             const std::vector<std::string>& (*catalogue)());
  ui::Button& add_button(ui::Control& parent, const std::string& name, const char* text);
  void fill_option_lists();
  void play_current();
  void restore_from_prefs();

  void _on_slot_next(Slot& slot);
  void _on_slot_previous(Slot& slot);
  void _on_slot_item_selected(Slot& slot, int index);
  void _on_anim_step(bool forward);
  void _on_opt_btn_anim_item_selected(int index);
  void _on_btn_restart_pressed();
  void _on_chk_loop_toggled(bool pressed);
  void _on_clip_player_animation_finished(const std::string& clip);

  CharacterBones bones_;
  CharacterSkeleton* skeleton_ = nullptr;
  ClipPlayer* clip_player_ = nullptr;
  ui::Panel* controls_ = nullptr;
  std::vector<std::unique_ptr<Slot>> slots_;
  ui::OptionButton* opt_accessories_ = nullptr;
  ui::OptionButton* opt_eyes_ = nullptr;
  ui::OptionButton* opt_head_ = nullptr;
  ui::OptionButton* opt_body_ = nullptr;
  ui::OptionButton* opt_anim_ = nullptr;
  ui::CheckBox* chk_loop_ = nullptr;
};

}  // namespace vorlin
