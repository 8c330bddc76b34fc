/*
 * Runs a figure that can be dressed and animated, with a panel of controls that can be hidden. The
 * look is five piece names held in fields: a change writes the fields first, then update_meshes()
 * shows the pieces with those names and hides the others. The clip's name is kept in curr_anim,
 * and checked decides whether a finished clip starts again. The constructor builds the nodes,
 * ready() restores the saved choices and fills the lists, and later changes come through the
 * control handlers or set_look(). List items stand in catalogue order, so an item's index is also
 * the index of its name.
 */
#include "game/character/player_character.hpp"

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/character/character_catalogue.hpp"
#include "game/character/character_clips.hpp"
#include "game/character/character_pieces.hpp"
#include "game/profile/player_prefs.hpp"

namespace vorlin {

namespace {

constexpr double PANEL_WIDTH = 300.0;
constexpr double ROW_HEIGHT = 32.0;
constexpr double STEP_BUTTON_WIDTH = 36.0;

}  // namespace

PlayerCharacter::PlayerCharacter(std::string name) : Node3D(std::move(name)) {
  build_figure();
  build_controls();
}

const std::vector<std::string>& PlayerCharacter::head_pieces() {
  return character::head_pieces();
}
const std::vector<std::string>& PlayerCharacter::heads() {
  return character::heads();
}
const std::vector<std::string>& PlayerCharacter::eyes_pieces() {
  return character::eyes_pieces();
}
const std::vector<std::string>& PlayerCharacter::mouths() {
  return character::mouths();
}
const std::vector<std::string>& PlayerCharacter::bodies() {
  return character::bodies();
}
const std::vector<std::string>& PlayerCharacter::animations() {
  return character::animations();
}

// The clip player comes first among the children: the tree updates it before the skeleton, so
// the pieces are posed from this frame's bones, never last frame's.
void PlayerCharacter::build_figure() {
  clip_player_ = &add<ClipPlayer>("AnimationPlayer");
  auto& armature = add<Node3D>("Armature");
  auto& rig = armature.add<Node3D>("Rig");
  // The bones must exist before the skeleton's pieces and the clips are built, since both are
  // given bones_.
  bones_ = build_bones(rig);
  skeleton_ = &armature.add<CharacterSkeleton>("Skeleton3D", rig);
  build_character_pieces(*skeleton_, bones_);
  add_character_clips(*clip_player_, bones_);
  // Looping hangs on this signal: the handler plays the clip again when checked is set.
  clip_player_->animation_finished.connect(
      *this, [this](const std::string& clip) { _on_clip_player_animation_finished(clip); });
}

void PlayerCharacter::build_controls() {
  controls_ = &add<ui::Panel>("Controls");
  controls_->place(ui::AnchorPreset::LEFT_WIDE, {PANEL_WIDTH, 0.0}, {10.0, 10.0});
  controls_->set_mouse_filter(ui::MouseFilter::STOP);
  auto& list = controls_->add<ui::VBoxContainer>("List");
  list.place(ui::AnchorPreset::FULL_RECT);
  list.set_offsets(14, 12, -14, -12);
  list.set_separation(5);

  // Four of the five pieces get a row. The mouth has none, so the panel leaves it alone; it
  // changes with a stored look or a look passed to update_meshes().
  opt_accessories_ = add_slot(add_option_row(list, tr("Accessory"), "Accessory", "OptBtnAccessories"),
                              &PlayerCharacter::head_piece, &character::head_pieces);
  opt_eyes_ = add_slot(add_option_row(list, tr("Eyes"), "Eyes", "OptBtnEyes"), &PlayerCharacter::eyes,
                       &character::eyes_pieces);
  opt_head_ = add_slot(add_option_row(list, tr("Head"), "Head", "OptBtnHead"), &PlayerCharacter::head,
                       &character::heads);
  opt_body_ = add_slot(add_option_row(list, tr("Body"), "Body", "OptBtnBody"), &PlayerCharacter::body,
                       &character::bodies);

  // The animation row steps through clips rather than pieces.
  const Row anim = add_option_row(list, tr("Animation"), "Anim", "OptBtnAnim");
  opt_anim_ = anim.options;
  opt_anim_->item_selected.connect(*this, [this](int i) { _on_opt_btn_anim_item_selected(i); });
  anim.previous->pressed.connect(*this, [this] { _on_anim_step(false); });
  anim.next->pressed.connect(*this, [this] { _on_anim_step(true); });

  chk_loop_ = &list.add<ui::CheckBox>("ChkLoop", tr("Loop the animation"));
  chk_loop_->set_size({0, 28});
  chk_loop_->toggled.connect(*this, [this](bool on) { _on_chk_loop_toggled(on); });

  auto& row = list.add<ui::Control>("ActionRow");
  row.set_size({0, ROW_HEIGHT + 4});
  // No control removes pieces: a piece dropped for good could not be worn again, and a look
  // saved without its head would follow the player to every table.
  auto& restart = add_button(row, "BtnRestart", tr("Restart the animation"));
  restart.set_anchors(0.0, 0.0, 1.0, 1.0);
  restart.pressed.connect(*this, [this] { _on_btn_restart_pressed(); });

  controls_->set_visible(show_controls);
}

// Builds a caption and a row of previous button, list and next button, and leaves the wiring to
// the caller. Node names come from the key: "Eyes" gives LblEyes, EyesRow, BtnPrevEyes and
// BtnNextEyes.
PlayerCharacter::Row PlayerCharacter::add_option_row(ui::Control& list, const char* caption,
                                                     const char* key, const char* option_name) {
  auto& label = list.add<ui::Label>(std::string("Lbl") + key, caption);
  label.set_size({0, 20});
  label.set_color(Color::hex("e8eef5"));
  label.set_font_scale(0.9);

  auto& row = list.add<ui::Control>(std::string(key) + "Row");
  row.set_size({0, ROW_HEIGHT});
  auto& previous = add_button(row, std::string("BtnPrev") + key, "<");
  previous.set_anchors(0.0, 0.0, 0.0, 1.0);
  previous.set_offsets(0, 0, STEP_BUTTON_WIDTH, 0);
  auto& options = row.add<ui::OptionButton>(option_name);
  options.set_anchors(0.0, 0.0, 1.0, 1.0);
  // Keeps 36 + 6 = 42 units free at each end, room for a step button and a gap of 6.
  options.set_offsets(STEP_BUTTON_WIDTH + 6, 0, -STEP_BUTTON_WIDTH - 6, 0);
  auto& next = add_button(row, std::string("BtnNext") + key, ">");
  next.set_anchors(1.0, 0.0, 1.0, 1.0);
  next.set_offsets(-STEP_BUTTON_WIDTH, 0, 0, 0);
  return {&previous, &options, &next};
}

// The slots live on the heap, so the controls' handlers may hold on to them.
ui::OptionButton* PlayerCharacter::add_slot(const Row& row, std::string PlayerCharacter::*field,
                                            const std::vector<std::string>& (*catalogue)()) {
  // A slot joins the field to write, the catalogue to choose from and the list to keep in step, so
  // the same three handlers serve every piece row.
  slots_.push_back(std::make_unique<Slot>(Slot{field, catalogue, row.options}));
  Slot& slot = *slots_.back();
  row.previous->pressed.connect(*this, [this, &slot] { _on_slot_previous(slot); });
  row.next->pressed.connect(*this, [this, &slot] { _on_slot_next(slot); });
  row.options->item_selected.connect(*this,
                                     [this, &slot](int i) { _on_slot_item_selected(slot, i); });
  return row.options;
}

ui::Button& PlayerCharacter::add_button(ui::Control& parent, const std::string& name,
                                        const char* text) {
  return parent.add<ui::Button>(name, text);
}

void PlayerCharacter::set_show_controls(bool show) {
  show_controls = show;
  controls_->set_visible(show);
}

// The order matters. Restoring comes before filling, so the lists open on the restored names, and
// it ends in set_anim_play(), which switches looping on whatever the box was given just before.
void PlayerCharacter::ready() {
  controls_->set_visible(show_controls);
  chk_loop_->set_pressed(checked);
  restore_from_prefs();
  fill_option_lists();
}

void PlayerCharacter::restore_from_prefs() {
  auto* prefs = get_tree().find_singleton<PlayerPrefs>();
  if (prefs) apply_stored_look(prefs->get_pref("player_character", nlohmann::json::array()));
  // Needed even without prefs: all pieces are visible until a look is applied, and this call hides
  // those outside it.
  update_meshes();
  if (prefs)
    apply_stored_anim(prefs->get_pref("player_anim", curr_anim));
  else
    set_anim_play(curr_anim);
}

void PlayerCharacter::apply_stored_look(const nlohmann::json& stored) {
  // An empty array is the default asked for when no look is stored, so it keeps the current look
  // without logging an error.
  if (stored.is_array() && stored.empty()) return;
  // This table and the one below are read by the same index, so their order must match. It is also
  // the order of a stored look, of update_meshes() and of get_full_body(): accessory, head, eyes,
  // mouth, body.
  std::string PlayerCharacter::*const fields[] = {&PlayerCharacter::head_piece,
                                                  &PlayerCharacter::head, &PlayerCharacter::eyes,
                                                  &PlayerCharacter::mouth, &PlayerCharacter::body};
  const std::vector<std::string>& (*const catalogues[])() = {
      &character::head_pieces, &character::heads, &character::eyes_pieces, &character::mouths,
      &character::bodies};
  if (!stored.is_array() || stored.size() != 5) {
    log_error("The stored character look is not a list of five pieces (", stored.dump(),
              "); the character keeps its own look");
    return;
  }
  // Each name is judged alone. If only the third is unknown, the eyes stay as they were and the
  // other four are still taken over.
  for (size_t i = 0; i < 5; ++i) {
    const nlohmann::json& name = stored[i];
    if (name.is_string() && character::contains(catalogues[i](), name.get<std::string>())) {
      this->*fields[i] = name.get<std::string>();
    } else {
      log_error("The stored character look names an unknown piece ", name.dump(),
                "; the character keeps ", this->*fields[i], " there");
    }
  }
}

void PlayerCharacter::apply_stored_anim(const nlohmann::json& stored) {
  // The type is tested first because get<std::string>() throws on a value that is not a string.
  if (stored.is_string() &&
      character::contains(character::animations(), stored.get<std::string>())) {
    set_anim_play(stored.get<std::string>());
    return;
  }
  log_error("The stored character animation ", stored.dump(), " is unknown; playing ", curr_anim,
            " instead");
  set_anim_play(curr_anim);
}

void PlayerCharacter::fill_option_lists() {
  auto fill = [](ui::OptionButton& list, const std::vector<std::string>& names,
                 const std::string& current) {
    // Clearing first lets the lists be filled again without doubled items. The items show display
    // names, so the handlers go back to the catalogue by index for the real name.
    list.clear();
    for (const auto& name : names) list.add_item(character::display_name(name));
    list.select(character::index_of(names, current));
  };
  fill(*opt_anim_, character::animations(), curr_anim);
  fill(*opt_accessories_, character::head_pieces(), head_piece);
  fill(*opt_eyes_, character::eyes_pieces(), eyes);
  fill(*opt_head_, character::heads(), head);
  fill(*opt_body_, character::bodies(), body);
}

// With no argument it redraws from the fields. A list of one to four names is logged and ignored,
// though the redraw still happens; names past the fifth are not read. Names are not checked
// against the catalogues here, and one that matches no child simply shows nothing.
void PlayerCharacter::update_meshes(std::span<const std::string> body_pieces) {
  if (!body_pieces.empty()) {
    if (body_pieces.size() < 5) {
      log_error("A character look needs five pieces, got ", body_pieces.size(),
                "; the look stays as it was");
    } else {
      head_piece = body_pieces[0];
      head = body_pieces[1];
      eyes = body_pieces[2];
      mouth = body_pieces[3];
      body = body_pieces[4];
    }
  }
  const std::vector<std::string> look = get_full_body();
  for (const auto& child : skeleton_->children()) {
    auto* node = child->as_node3d();
    if (!node) continue;
    node->set_visible(character::contains(look, node->name()));
  }
  // Pieces shown just now were skipped while hidden and may hold an old pose. Posing them here
  // also covers trees where process() does not pose them.
  skeleton_->pose_pieces();
}

std::vector<std::string> PlayerCharacter::get_full_body() const {
  return {head_piece, head, eyes, mouth, body};
}

// Choosing a clip this way also turns looping on, unlike the panel's animation row, which leaves
// checked alone. The name is not checked here.
void PlayerCharacter::set_anim_play(const std::string& anim) {
  curr_anim = anim;
  clip_player_->play(curr_anim);
  checked = true;
  chk_loop_->set_pressed(true);
  // During ready() the list is still empty; fill_option_lists() makes the selection later.
  if (opt_anim_->item_count() > 0)
    opt_anim_->select(character::index_of(character::animations(), curr_anim));
}

// Moves the list's selection but only returns the new name; storing it is left to the caller.
std::string PlayerCharacter::next_item(std::span<const std::string> arr,
                                       const std::string& curr_val, ui::OptionButton& opt_btn) {
  std::string next = character::next_in(arr, curr_val);
  opt_btn.select(character::index_of(arr, next));
  return next;
}

std::string PlayerCharacter::previous_item(std::span<const std::string> arr,
                                           const std::string& curr_val, ui::OptionButton& opt_btn) {
  std::string previous = character::previous_in(arr, curr_val);
  opt_btn.select(character::index_of(arr, previous));
  return previous;
}

// The look goes in first, because the lists are then set from the fields. If the look was too
// short, they are set to the old names again. A clip that is already current is not restarted, and
// its loop setting stays.
void PlayerCharacter::set_look(std::span<const std::string> look, const std::string& anim) {
  update_meshes(look);
  for (const auto& slot : slots_)
    slot->list->select(character::index_of(slot->catalogue(), this->*slot->field));
  if (anim != curr_anim) set_anim_play(anim);
}

void PlayerCharacter::replay() {
  clip_player_->play(curr_anim);
}

// Stops before playing, so a clip that is still running starts over; replay() skips the stop, as
// the finished handler calls it once a clip has ended.
void PlayerCharacter::play_current() {
  clip_player_->stop();
  clip_player_->play(curr_anim);
}

// Frees the hidden nodes below the parent, or below the skeleton when given null. A hidden node
// goes with everything under it, so only shown branches are searched further, and nodes that are
// not 3D count as shown. Freed pieces are gone for good: update_meshes() can no longer show them.
void PlayerCharacter::shrink(Node* parent) {
  Node& from = parent ? *parent : static_cast<Node&>(*skeleton_);
  for (const auto& child : from.children()) {
    const Node3D* node = child->as_node3d();
    const bool shown = !node || node->visible();
    if (!shown)
      child->queue_free();
    else if (child->child_count() > 0)
      shrink(child.get());
  }
}

void PlayerCharacter::_on_slot_next(Slot& slot) {
  // The field must be stored before update_meshes(), which reads the look from the fields.
  this->*slot.field = next_item(slot.catalogue(), this->*slot.field, *slot.list);
  update_meshes();
}

void PlayerCharacter::_on_slot_previous(Slot& slot) {
  this->*slot.field = previous_item(slot.catalogue(), this->*slot.field, *slot.list);
  update_meshes();
}

void PlayerCharacter::_on_slot_item_selected(Slot& slot, int index) {
  const auto& names = slot.catalogue();
  // An index outside the catalogue, such as -1, leaves the look unchanged.
  if (index < 0 || index >= static_cast<int>(names.size())) return;
  this->*slot.field = names[static_cast<size_t>(index)];
  update_meshes();
}

void PlayerCharacter::_on_anim_step(bool forward) {
  const auto& clips = character::animations();
  // The step helpers have already moved the list, so only the clip is left to start.
  curr_anim = forward ? next_item(clips, curr_anim, *opt_anim_)
                      : previous_item(clips, curr_anim, *opt_anim_);
  clip_player_->play(curr_anim);
}

void PlayerCharacter::_on_opt_btn_anim_item_selected(int index) {
  const auto& clips = character::animations();
  if (index < 0 || index >= static_cast<int>(clips.size())) return;
  curr_anim = clips[static_cast<size_t>(index)];
  clip_player_->play(curr_anim);
}

void PlayerCharacter::_on_btn_restart_pressed() {
  play_current();
}

void PlayerCharacter::_on_chk_loop_toggled(bool pressed) {
  // Either setting starts the clip from a stop; the new value takes effect when that clip
  // finishes.
  clip_player_->stop();
  checked = pressed;
  clip_player_->play(curr_anim);
}

void PlayerCharacter::_on_clip_player_animation_finished(const std::string& /*clip*/) {
  if (checked) replay();
}

}  // namespace vorlin
