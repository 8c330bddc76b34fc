#include "game/sample/color_sample_screen.hpp"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_picker.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/sample/background_replacement.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/notices.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

constexpr double PANEL_WIDTH = 400.0;
constexpr double BOX_SIDE = 1.3;
constexpr double CAMERA_FOV = 50.0;
// The camera looks down a little on the box from the front and aims to the box's right, so
// that the box stands in the middle of the view left free by the panel.
const Vec3 CAMERA_POSITION{0.9, 1.6, 4.6};
const Vec3 CAMERA_TARGET{0.9, 0.0, 0.0};
// Turned a little at the start so that two of its sides face the camera.
constexpr double BOX_START_TURN = 0.4;

// The view as the window draws it, without the 2D controls: they are not part of the box's
// picture. Headless there is no window and nothing to read.
Image capture_window_view(SceneTree& tree) {
  auto* window = dynamic_cast<GameWindow*>(tree.frame_hooks());
  return window ? window->capture(false) : Image{};
}

bool avatar_exists() {
  std::error_code ec;
  return std::filesystem::exists(PlayerPrefs::avatar_path(), ec);
}

}  // namespace

ColorSampleScreen::ColorSampleScreen(ViewCapture capture, std::string name)
    : Control(std::move(name)),
      capture_(capture ? std::move(capture) : ViewCapture(capture_window_view)) {
  place(ui::AnchorPreset::FULL_RECT);
  build_view();
  build_panel();
  set_process(true);
}

void ColorSampleScreen::build_view() {
  auto& env = add<WorldEnvironment>();
  env.background_color = Color::hex("2b3a4a");
  env.ambient_energy = 0.45;
  auto& sun = add<DirectionalLight3D>("Sun");
  sun.set_rotation({-0.8, -0.9, 0.0});
  sun.energy = 0.9;

  camera_ = &add<Camera3D>("Camera3D");
  camera_->set_position(CAMERA_POSITION);
  camera_->look_at(CAMERA_TARGET);
  camera_->set_fov(CAMERA_FOV);

  box_ =
      &add<MeshInstance3D>("box", Mesh::box(Vec3(BOX_SIDE)), Material::make(Color::hex("e07a2e")));
  box_->set_rotation({0.0, BOX_START_TURN, 0.0});
}

void ColorSampleScreen::build_panel() {
  auto& panel = add<ui::Panel>("Panel");
  panel.place(ui::AnchorPreset::RIGHT_WIDE, {PANEL_WIDTH, 0.0});

  auto& list = panel.add<ui::VBoxContainer>("List");
  list.place(ui::AnchorPreset::FULL_RECT);
  list.set_offsets(16, 12, -16, -12);
  list.set_separation(8);

  rect_take_image_ = &list.add<ui::TextureRect>("RectTakeImage");
  rect_take_image_->set_size({0, PICTURE_SIDE});
  rect_take_image_->set_stretch_mode(ui::StretchMode::KEEP_ASPECT_CENTERED);

  lbl_curr_color_ = &list.add<ui::Label>("LblCurrColor");
  lbl_curr_color_->set_size({0, 32});
  lbl_curr_color_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_curr_color_->set_color(Color::hex("ffffff"));
  lbl_curr_color_->set_shadow(true);

  color_picker_ = &list.add<ui::ColorPicker>("ColorPicker");
  color_picker_->set_size({0, 150});
  color_picker_->color_changed.connect(*this,
                                       [this](Color c) { _on_color_picker_color_changed(c); });

  btn_take_image_ = &add_button(list, "BtnTakeImage", "Take picture");
  btn_change_color_ = &add_button(list, "BtnChangeColor", "Change colour");
  btn_back_ = &add_button(list, "BtnBack", "Back");
  btn_take_image_->pressed.connect(*this, [this] { _on_btn_take_image_pressed(); });
  btn_change_color_->pressed.connect(*this, [this] { _on_btn_change_color_pressed(); });
  btn_back_->pressed.connect(*this, [this] { _on_btn_back_pressed(); });

  replace_dialog_ = &add<ConfirmDialog>(
      "ReplaceDialog", "Replace your picture?",
      "A picture of the box would replace the picture your seat shows at the table.", "Replace",
      "Keep mine");
  replace_dialog_->accepted.connect(*this, [this] {
    take_image();
    recolor();
  });
}

ui::Button& ColorSampleScreen::add_button(Control& list, const char* name, const char* text) {
  auto& button = list.add<ui::Button>(name, text);
  button.set_size({0, 36});
  return button;
}

void ColorSampleScreen::ready() {
  camera_->make_current();
  color_picker_->set_color(new_color);
  show_color();
  if (!avatar_exists()) take_image();
  recolor();
}

void ColorSampleScreen::process(double dt) {
  Vec3 turn = box_->rotation();
  turn.y += TURN_DEGREES_PER_SECOND * std::numbers::pi / 180.0 * dt;
  box_->set_rotation(turn);
}

bool ColorSampleScreen::take_image() {
  const Image view = capture_(get_tree());
  if (view.empty()) {
    log_error(
        "Cannot take a picture: there is no rendered view to capture; the picture stays "
        "as it was");
    return false;
  }
  // The camera speaks window pixels; the capture may be finer (a high-density display).
  const Vec2 viewport = get_tree().viewport_size();
  const Vec2 scale{viewport.x > 0 ? view.width() / viewport.x : 1.0,
                   viewport.y > 0 ? view.height() / viewport.y : 1.0};
  const Vec2 centre = camera_->unproject_position(box_->global_position()) * scale;
  const glm::ivec2 corner{static_cast<int>(std::lround(centre.x)) - CAPTURE_SIDE / 2,
                          static_cast<int>(std::lround(centre.y)) - CAPTURE_SIDE / 2};
  Image picture = crop_square(view, corner, CAPTURE_SIDE);
  replace_background(picture, CAPTURE_SENTINEL, new_color);
  scale_picture(picture, PICTURE_SIDE, PICTURE_SIDE);
  show_picture(picture);
  if (!picture.save_png(PlayerPrefs::avatar_path())) {
    notify_player(get_tree(), "The picture could not be saved to " +
                                  PlayerPrefs::avatar_path().string() +
                                  " (is the folder read-only?); your former picture is kept.");
    return false;
  }
  return true;
}

bool ColorSampleScreen::recolor() {
  auto picture = Image::load_file(PlayerPrefs::avatar_path());
  if (!picture) {
    notify_player(get_tree(), "Your picture " + PlayerPrefs::avatar_path().string() +
                                  " could not be read; take a new one.");
    return false;
  }
  // The portrait's own painting: the sample shows exactly what the seats will show.
  recolor_background(*picture, new_color);
  scale_picture(*picture, PICTURE_SIDE, PICTURE_SIDE);
  show_picture(std::move(*picture));
  return true;
}

void ColorSampleScreen::show_picture(Image picture) {
  rect_take_image_->set_texture(Texture::from_image(std::move(picture), "sample picture"));
}

void ColorSampleScreen::show_color() {
  lbl_curr_color_->set_background(new_color);
  lbl_curr_color_->set_text("Colour " + new_color.to_hex());
}

void ColorSampleScreen::_on_color_picker_color_changed(Color color) {
  new_color = color;
  show_color();
}

void ColorSampleScreen::_on_btn_take_image_pressed() {
  // The player's own picture is never replaced without asking.
  if (avatar_exists()) {
    replace_dialog_->ask();
    return;
  }
  take_image();
  recolor();
}

void ColorSampleScreen::_on_btn_change_color_pressed() {
  recolor();
}

void ColorSampleScreen::_on_btn_back_pressed() {
  get_tree().change_scene(std::string(scene_paths::MAIN_MENU));
}

}  // namespace vorlin
