/*
 * Puts the player's character in a small 3D scene under a 2D overlay, and lets the player frame a
 * picture of it, undo changes and go home. The constructor builds scene and overlay; ready() then
 * measures where the character stands on screen, places the frame and takes the opening look as
 * the baseline. From there process() compares the current look with seen_ and pushes the former
 * one on history_, which undo(), the snapshot and the Home button all rely on. Pointer events move
 * the frame, and take_snapshot() turns the frame's rectangle into a crop of the captured view,
 * writes the picture first and the look after it.
 */
#include "game/character/character_editor.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/character/player_character.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/notices.hpp"

namespace vorlin {

namespace {

constexpr double CAMERA_FOV = 40.0;
// The camera looks level at the character from in front and a little to its left, so that
// the figure stands right of the middle, between the control panel and the preview column.
const Vec3 CAMERA_POSITION{-0.7, 1.6, 5.4};
const Vec3 CAMERA_TARGET{-0.7, 1.6, 0.0};
// Turned a little towards the preview column: a three-quarter view reads better than a front one.
constexpr double CHARACTER_TURN = 0.3;
// Leaves 8 on each side of the preview: (196 - 180) / 2.
constexpr double COLUMN_WIDTH = 196.0;
constexpr double PREVIEW_SIDE = 180.0;

// The default view source. When the tree's frame hooks are not a GameWindow the result is an empty
// image, which take_snapshot() treats as a failure.
Image capture_window_view(SceneTree& tree) {
  auto* window = dynamic_cast<GameWindow*>(tree.frame_hooks());
  return window ? window->capture(false) : Image{};
}

// The part of `view` inside the rectangle; what falls outside the view stays transparent.
Image crop(const Image& view, glm::ivec2 corner, glm::ivec2 size) {
  // At least one pixel each way, so a frame shrunk to nothing still gives an image with a valid
  // size.
  Image out(std::max(size.x, 1), std::max(size.y, 1));
  for (int y = 0; y < out.height(); ++y) {
    const int sy = corner.y + y;
    if (sy < 0 || sy >= view.height()) continue;
    for (int x = 0; x < out.width(); ++x) {
      const int sx = corner.x + x;
      if (sx >= 0 && sx < view.width()) out.set_pixel(x, y, view.get_pixel(sx, sy));
    }
  }
  return out;
}

}  // namespace

// Scene and overlay are built here and not in ready(), so the references handed out by the
// accessors are valid as soon as the object exists.
CharacterEditor::CharacterEditor(ViewCapture capture, std::string name)
    : Control(std::move(name)),
      capture_(capture ? std::move(capture) : ViewCapture(capture_window_view)) {
  place(ui::AnchorPreset::FULL_RECT);
  build_view();
  build_overlay();
  set_process_input(true);
}

void CharacterEditor::build_view() {
  auto& env = add<WorldEnvironment>();
  env.background_color = Color::hex("a9d3ee");
  env.ambient_energy = 0.55;
  auto& sun = add<DirectionalLight3D>("Sun");
  sun.set_rotation({-0.7, -0.5, 0.0});
  sun.energy = 0.85;

  camera_ = &add<Camera3D>("Camera3D");
  camera_->set_position(CAMERA_POSITION);
  camera_->look_at(CAMERA_TARGET);
  camera_->set_fov(CAMERA_FOV);

  auto& stage = add<MeshInstance3D>("Stage", Mesh::cylinder(0.9, 0.95, 0.08, 40),
                                    Material::make(Color::hex("8fcf7e")));
  // Sunk by half its height of 0.08, which brings the top face to y = 0, the level of the
  // character's origin.
  stage.set_position({0.0, -0.04, 0.0});

  character_ = &add<PlayerCharacter>();
  character_->show_controls = true;
  character_->set_rotation({0.0, CHARACTER_TURN, 0.0});
}

void CharacterEditor::build_overlay() {
  pict_rect_ = &add<ui::Panel>("PictRect");
  pict_rect_->set_size({FRAME_SIDE, FRAME_SIDE});
  pict_rect_->set_color({1.0, 1.0, 1.0, 0.05});
  pict_rect_->set_border(Color::hex("ffffff"));
  pict_rect_->set_shadow(false);
  pict_rect_->set_corner_radius(8.0);
  // The frame is moved by the editor itself (see input()); as a control taking the pointer it
  // would keep every press from reaching the editor.
  pict_rect_->set_mouse_filter(ui::MouseFilter::IGNORE);

  auto& column = add<ui::Panel>("Column");
  column.place(ui::AnchorPreset::RIGHT_WIDE, {COLUMN_WIDTH, 0.0}, {10.0, 10.0});
  // A press on the column ends there, so it cannot start a drag in input() when the frame lies
  // beneath.
  column.set_mouse_filter(ui::MouseFilter::STOP);

  show_rect_ = &column.add<ui::TextureRect>("ShowRect");
  show_rect_->place(ui::AnchorPreset::CENTER_TOP, {PREVIEW_SIDE, PREVIEW_SIDE}, {0.0, 8.0});
  show_rect_->set_stretch_mode(ui::StretchMode::KEEP_ASPECT_CENTERED);
  show_rect_->set_corner_radius(10.0);

  label_ = &column.add<ui::Label>("Label");
  // The column is laid out by hand from the preview down: preview 8 to 188, label 194 to 258,
  // snapshot button 266 to 310, undo button 318 to 362. A change to one height means moving what
  // follows.
  label_->place(ui::AnchorPreset::TOP_WIDE, {0.0, 64.0}, {8.0, PREVIEW_SIDE + 14.0});
  label_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  label_->set_autowrap(true);
  label_->set_font_scale(0.9);
  label_->set_color(Color::hex("e8eef5"));

  btn_snapshot_ = &column.add<ui::Button>("BtnSnapshot", tr("Save picture"));
  btn_snapshot_->place(ui::AnchorPreset::TOP_WIDE, {0.0, 44.0}, {8.0, PREVIEW_SIDE + 86.0});
  btn_snapshot_->set_tooltip(tr("Saves what the white frame shows as your picture, and your look"));
  btn_snapshot_->pressed.connect(*this, [this] { _on_btn_snapshot_pressed(); });

  btn_undo_ = &column.add<ui::Button>("BtnUndo", tr("Undo"));
  btn_undo_->place(ui::AnchorPreset::TOP_WIDE, {0.0, 44.0}, {8.0, PREVIEW_SIDE + 138.0});
  btn_undo_->set_tooltip(tr("Takes back the latest change of the look or animation"));
  // Nothing can be undone yet; process() enables the button with the first change it notes.
  btn_undo_->set_disabled(true);
  btn_undo_->pressed.connect(*this, [this] { _on_btn_undo_pressed(); });

  btn_home_ = &column.add<ui::Button>("BtnHome", tr("Home"));
  btn_home_->place(ui::AnchorPreset::BOTTOM_WIDE, {0.0, 44.0}, {8.0, 8.0});
  btn_home_->pressed.connect(*this, [this] { _on_btn_home_pressed(); });

  leave_dialog_ = &add<ConfirmDialog>(
      "LeaveDialog", tr("Unsaved changes"),
      tr("Your changes to the character are not saved. Leave anyway?"), tr("Leave"), tr("Stay"));
  leave_dialog_->accepted.connect(*this, [this] { leave(); });
}

void CharacterEditor::ready() {
  camera_->make_current();
  uncover_screen(get_tree(), WIPE_SECONDS);
  fit_frame();
  show_frame_position();
  show_avatar_picture();
  // Must be filled before processing starts: compared with an empty seen_, the opening look would
  // count as a change and Home would ask about it.
  seen_ = current_look();
  set_process(true);
}

// Looks are compared member by member, and the pieces in order, so the same pieces in another
// order count as a change.
CharacterEditor::Look CharacterEditor::current_look() const {
  return {character_->get_full_body(), character_->curr_anim};
}

// Scale 1 belongs to a height of 648. In a window 972 high it is 1.5, so the frame's side becomes
// 525 and its corner lies 262.5 left of and 525 above the character's origin.
void CharacterEditor::fit_frame() {
  const Vec2 viewport = get_tree().viewport_size();
  // Remembered so that process() fits the frame once per window size; otherwise it would put a
  // dragged frame back on every call.
  fitted_viewport_ = viewport;
  frame_scale_ = viewport.y > 0.0 ? viewport.y / DESIGN_VIEWPORT.y : 1.0;
  initial_position_ = camera_->unproject_position(character_->global_position());
  pict_rect_->set_size(Vec2(FRAME_SIDE * frame_scale_));
  place_frame(initial_position_ + FRAME_FROM_ORIGIN * frame_scale_);
}

// Changes are found by comparison, so several made between two calls become one undo step. The
// time step is not used, which lets undo() and the Home button call this with 0.0 to catch up.
void CharacterEditor::process(double) {
  // A new window size puts the frame back over the character, at the new scale.
  if (get_tree().viewport_size() != fitted_viewport_) fit_frame();
  Look now = current_look();
  if (now == seen_) return;
  // Going from look A to look B leaves A at the back of the history and B in seen_. The move
  // empties seen_, so it has to be refilled straight away.
  history_.push_back(std::move(seen_));
  seen_ = std::move(now);
  btn_undo_->set_disabled(false);
}

bool CharacterEditor::undo() {
  // A change made in this frame is noted first, so it is the one taken back.
  process(0.0);
  if (history_.empty()) return false;
  const Look before = std::move(history_.back());
  history_.pop_back();
  character_->set_look(before.pieces, before.anim);
  // Set by hand, or the next process() would note the restored look as a new change. This relies
  // on the character reporting exactly the pieces and clip it was just given.
  seen_ = before;
  btn_undo_->set_disabled(history_.empty());
  return true;
}

void CharacterEditor::_on_btn_undo_pressed() {
  undo();
}

void CharacterEditor::place_frame(Vec2 top_left) {
  pict_rect_->set_position(top_left);
}

// In this order, so that with a window too narrow for the limits the right one wins and the
// frame still stays left of the character; and never past the window's top-left corner.
void CharacterEditor::limit_frame() {
  const double s = frame_scale_;
  const double middle = get_tree().viewport_size().x / 2.0;
  Vec2 p = pict_rect_->position();
  // The limit keeps its scaled distance from the middle: at 1152 by 648 it is 576 - 256 = 320, at
  // 1600 by 648 it is 800 - 256 = 544.
  p.x = std::max(p.x, middle + (FRAME_MIN_X - DESIGN_VIEWPORT.x / 2.0) * s);
  p.x = std::min(p.x, initial_position_.x + FRAME_MAX_X_FROM_ORIGIN * s);
  p.y = std::max(p.y, FRAME_MIN_Y * s);
  p.y = std::min(p.y, FRAME_MAX_Y * s);
  pict_rect_->set_position(glm::max(p, Vec2(0.0)));
}

// The text is the same wherever the frame is.
void CharacterEditor::show_frame_position() {
  label_->set_text(tr("Drag the white frame to choose what your picture shows"));
}

// A left press inside the frame starts a drag, motion continues it, and a release ends it wherever
// the pointer is. Events outside a drag return early without being marked as handled, so others
// can still use them.
void CharacterEditor::input(InputEvent& event) {
  if (const auto* button = event.as<MouseButtonEvent>()) {
    if (button->button != MouseButton::LEFT) return;
    if (button->pressed) {
      if (!pict_rect_->is_visible_in_tree() ||
          !pict_rect_->global_rect().contains(button->position))
        return;
      following_ = true;
      // The offset is half the frame's side, so the frame jumps to centre itself on the pointer,
      // as far as the limits let it.
      place_frame(button->position + FRAME_FROM_POINTER * frame_scale_);
    } else {
      if (!following_) return;
      following_ = false;
    }
  } else if (const auto* motion = event.as<MouseMotionEvent>()) {
    if (!following_) return;
    // Worked out from the pointer's place and not from its movement, so a frame held back by a
    // limit meets the pointer again once it returns.
    place_frame(motion->position + FRAME_FROM_POINTER * frame_scale_);
  } else {
    return;
  }
  limit_frame();
  show_frame_position();
  event.set_handled();
}

// At scale 1 a frame at (320, 205) with side 350 gives a region at (327, 212) with side 340: 7
// pixels clear at the left and top, 3 at the right and bottom.
ui::Rect2 CharacterEditor::capture_region() const {
  const Vec2 size = pict_rect_->size();
  return {pict_rect_->global_rect().position + Vec2(CAPTURE_INSET * frame_scale_),
          size - Vec2(CAPTURE_SHRINK * frame_scale_)};
}

bool CharacterEditor::take_snapshot() {
  pict_rect_->hide();
  const Image view = capture_(get_tree());
  // Shown again before the result is checked, so the frame is back after a failed capture too.
  pict_rect_->show();
  if (view.empty()) {
    log_error(
        "Cannot take the snapshot: there is no rendered view to capture; the avatar picture "
        "and the stored look stay as they were");
    return false;
  }
  // The frame is in window pixels; the capture may be finer (a high-density display).
  const Vec2 viewport = get_tree().viewport_size();
  // A window 1152 wide captured at 2304 pixels gives a scale of 2, and a region 340 wide is cut as
  // 680 pixels.
  const Vec2 scale{viewport.x > 0 ? view.width() / viewport.x : 1.0,
                   viewport.y > 0 ? view.height() / viewport.y : 1.0};
  const ui::Rect2 region = capture_region();
  const glm::ivec2 corner{static_cast<int>(std::lround(region.position.x * scale.x)),
                          static_cast<int>(std::lround(region.position.y * scale.y))};
  const glm::ivec2 size{static_cast<int>(std::lround(region.size.x * scale.x)),
                        static_cast<int>(std::lround(region.size.y * scale.y))};
  Image picture = crop(view, corner, size);
  // Written before the preview and the preferences are touched, so a failure here leaves both as
  // they were.
  if (!picture.save_png(PlayerPrefs::avatar_path())) {
    notify_player(get_tree(), fill_in(tr("Your picture could not be saved to {file} (is the "
                                         "folder read-only?); your former picture and look are "
                                         "kept."),
                                      "{file}", PlayerPrefs::avatar_path().string()));
    return false;
  }
  show_rect_->set_texture(Texture::from_image(std::move(picture), "avatar picture"));
  if (auto* prefs = get_tree().find_singleton<PlayerPrefs>()) {
    const bool stored = prefs->set_pref("player_character", character_->get_full_body()) &&
                        prefs->set_pref("player_anim", character_->curr_anim);
    if (!stored) {
      notify_player(get_tree(),
                    tr("Your picture is saved, but your look could not be saved: the settings "
                       "file cannot be written."));
      // True because the picture itself is written. The history is kept, so the look still counts
      // as unsaved and Home will ask.
      return true;
    }
  } else {
    log_error("No preferences store: the look is not stored");
  }
  // Saved: what is kept now is no longer an unsaved change.
  history_.clear();
  // Takes in a change made since the last process() call: it has just been stored and must not be
  // noted as unsaved.
  seen_ = current_look();
  btn_undo_->set_disabled(true);
  return true;
}

bool CharacterEditor::show_avatar_picture() {
  // With an error code the check does not throw; a failed check counts as no picture. A missing
  // picture passes silently, an unreadable one is reported.
  std::error_code ec;
  if (!std::filesystem::exists(PlayerPrefs::avatar_path(), ec)) return false;
  auto picture = Image::load_file(PlayerPrefs::avatar_path());
  if (!picture) {
    notify_player(get_tree(), fill_in(tr("Your picture {file} could not be read; save a new one "
                                         "here."),
                                      "{file}", PlayerPrefs::avatar_path().string()));
    return false;
  }
  show_rect_->set_texture(Texture::from_image(std::move(*picture), "avatar picture"));
  return true;
}

void CharacterEditor::_on_btn_snapshot_pressed() {
  take_snapshot();
}

void CharacterEditor::_on_btn_home_pressed() {
  // Notes a change made since the last frame, so that it is not lost without the question.
  process(0.0);
  if (!history_.empty()) {
    // Leaving now depends on the dialog: its accepted signal calls leave(), and staying needs no
    // action here.
    leave_dialog_->ask();
    return;
  }
  leave();
}

void CharacterEditor::leave() {
  wipe_to_scene(get_tree(), scene_paths::MAIN_MENU, WIPE_SECONDS);
}

}  // namespace vorlin
