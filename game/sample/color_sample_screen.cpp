#include "game/sample/color_sample_screen.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

#include "engine/core/input_event.hpp"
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

// The panel's measures at full size; a smaller window shrinks them all together.
constexpr double PANEL_WIDTH = 400.0;
constexpr double LIST_MARGIN_X = 16.0;
constexpr double LIST_MARGIN_Y = 12.0;
constexpr double LIST_SEPARATION = 8.0;
constexpr double COLOR_LABEL_HEIGHT = 32.0;
constexpr double PICKER_HEIGHT = 150.0;
constexpr double BUTTON_HEIGHT = 36.0;
constexpr int BUTTON_COUNT = 3;
constexpr int LIST_ROWS = 3 + BUTTON_COUNT;
constexpr double PANEL_HEIGHT = 2 * LIST_MARGIN_Y + ColorSampleScreen::PICTURE_SIDE +
                                COLOR_LABEL_HEIGHT + PICKER_HEIGHT + BUTTON_COUNT * BUTTON_HEIGHT +
                                (LIST_ROWS - 1) * LIST_SEPARATION;
// Below this the text would be too small to read; the smallest window (640 x 400 or 400 x 640)
// still holds the whole panel at it.
constexpr double SMALLEST_PANEL_SCALE = 0.5;
constexpr double LARGEST_PANEL_SCALE = 3.5;
// In a tall window the panel takes at most this share of the height, under the box.
constexpr double TALL_PANEL_SHARE = 0.55;

constexpr double BOX_SIDE = 1.3;
constexpr double CAMERA_FOV = 50.0;
// The camera looks down a little on the box from the front, from this far at the design size.
const Vec3 CAMERA_BACK{0.0, 1.6, 4.6};
// The box is drawn in proportion to the shorter side of the part of the window the panel leaves
// free, as large as it is beside the panel in this window.
constexpr Vec2 DESIGN_VIEW{1152.0, 648.0};
constexpr double DESIGN_FREE_SIDE = DESIGN_VIEW.y;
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
  camera_->set_fov(CAMERA_FOV);

  box_ =
      &add<MeshInstance3D>("box", Mesh::box(Vec3(BOX_SIDE)), Material::make(Color::hex("e07a2e")));
  box_->set_rotation({0.0, BOX_START_TURN, 0.0});
}

void ColorSampleScreen::build_panel() {
  panel_ = &add<ui::Panel>("Panel");
  list_ = &panel_->add<ui::VBoxContainer>("List");
  list_->place(ui::AnchorPreset::FULL_RECT);
  auto& list = *list_;

  rect_take_image_ = &list.add<ui::TextureRect>("RectTakeImage");
  rect_take_image_->set_stretch_mode(ui::StretchMode::KEEP_ASPECT_CENTERED);

  lbl_curr_color_ = &list.add<ui::Label>("LblCurrColor");
  lbl_curr_color_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_curr_color_->set_color(Color::hex("ffffff"));
  lbl_curr_color_->set_shadow(true);

  color_picker_ = &list.add<ui::ColorPicker>("ColorPicker");
  color_picker_->color_changed.connect(*this,
                                       [this](Color c) { _on_color_picker_color_changed(c); });

  btn_take_image_ = &add_button(list, "BtnTakeImage", tr("Take picture"));
  btn_change_color_ = &add_button(list, "BtnChangeColor", tr("Change colour"));
  btn_back_ = &add_button(list, "BtnBack", tr("Back"));
  btn_take_image_->pressed.connect(*this, [this] { _on_btn_take_image_pressed(); });
  btn_change_color_->pressed.connect(*this, [this] { _on_btn_change_color_pressed(); });
  btn_back_->pressed.connect(*this, [this] { _on_btn_back_pressed(); });

  replace_dialog_ = &add<ConfirmDialog>(
      "ReplaceDialog", tr("Replace your picture?"),
      tr("A picture of the box would replace the picture your seat shows at the table."),
      tr("Replace"), tr("Keep mine"));
  replace_dialog_->accepted.connect(*this, [this] {
    take_image();
    recolor();
  });
}

ui::Button& ColorSampleScreen::add_button(Control& list, const char* name, const char* text) {
  return list.add<ui::Button>(name, text);
}

double ColorSampleScreen::panel_scale(Vec2 viewport) {
  const bool landscape = viewport.x >= viewport.y;
  const double by_window = std::min(viewport.x, viewport.y) / DESIGN_VIEW.y;
  const double by_height = (landscape ? viewport.y : viewport.y * TALL_PANEL_SHARE) / PANEL_HEIGHT;
  const double by_width = landscape ? by_window : viewport.x / PANEL_WIDTH;
  return std::clamp(std::min({by_window, by_height, by_width}), SMALLEST_PANEL_SCALE,
                    LARGEST_PANEL_SCALE);
}

// A wide window keeps the panel along its right side, a tall one across its bottom with the
// controls in a centred column; the box stands in the middle of what is left.
void ColorSampleScreen::fit(Vec2 viewport) {
  if (viewport == fitted_view_ || viewport.x <= 0.0 || viewport.y <= 0.0) return;
  fitted_view_ = viewport;
  const double s = panel_scale(viewport);
  const bool landscape = viewport.x >= viewport.y;
  ui::Rect2 free_area{{0.0, 0.0}, viewport};
  if (landscape) {
    panel_->place(ui::AnchorPreset::RIGHT_WIDE, {PANEL_WIDTH * s, 0.0});
    list_->place(ui::AnchorPreset::FULL_RECT);
    list_->set_offsets(LIST_MARGIN_X * s, LIST_MARGIN_Y * s, -LIST_MARGIN_X * s,
                       -LIST_MARGIN_Y * s);
    free_area.size.x -= PANEL_WIDTH * s;
  } else {
    panel_->place(ui::AnchorPreset::BOTTOM_WIDE, {0.0, PANEL_HEIGHT * s});
    const double half = PANEL_WIDTH * s / 2.0 - LIST_MARGIN_X * s;
    list_->set_anchors(0.5, 0.0, 0.5, 1.0);
    list_->set_offsets(-half, LIST_MARGIN_Y * s, half, -LIST_MARGIN_Y * s);
    free_area.size.y -= PANEL_HEIGHT * s;
  }
  list_->set_separation(LIST_SEPARATION * s);
  rect_take_image_->set_size({0, PICTURE_SIDE * s});
  lbl_curr_color_->set_size({0, COLOR_LABEL_HEIGHT * s});
  color_picker_->set_size({0, PICKER_HEIGHT * s});
  for (ui::Button* button : {btn_take_image_, btn_change_color_, btn_back_}) {
    button->set_size({0, BUTTON_HEIGHT * s});
    button->set_font_scale(s);
  }
  lbl_curr_color_->set_font_scale(s);
  frame_box(viewport, free_area);
}

// Moves the camera along its own axes so that the box stands in the middle of `area`, and
// back so that it is drawn at its design size or as large as `area` allows.
void ColorSampleScreen::frame_box(Vec2 viewport, const ui::Rect2& area) {
  const double design_distance = glm::length(CAMERA_BACK);
  box_pixel_scale_ = std::min(area.size.x, area.size.y) / DESIGN_FREE_SIDE;
  const double distance =
      design_distance * (viewport.y / DESIGN_VIEW.y) / std::max(box_pixel_scale_, 0.05);
  const Vec3 back = glm::normalize(CAMERA_BACK);
  const Vec3 right{1.0, 0.0, 0.0};
  const Vec3 up = glm::cross(back, right);
  const Vec2 centre = area.position + area.size / 2.0;
  const double ndc_x = centre.x / viewport.x * 2.0 - 1.0;
  const double ndc_y = 1.0 - centre.y / viewport.y * 2.0;
  const double half_height = distance * std::tan(CAMERA_FOV * std::numbers::pi / 360.0);
  const double half_width = half_height * viewport.x / viewport.y;
  const Vec3 target =
      box_->global_position() - right * (ndc_x * half_width) - up * (ndc_y * half_height);
  camera_->set_position(target + back * distance);
  camera_->look_at(target);
}

void ColorSampleScreen::ready() {
  set_process_input(true);
  fit(get_tree().viewport_size());
  camera_->make_current();
  color_picker_->set_color(new_color);
  show_color();
  if (!avatar_exists()) take_image();
  recolor();
}

void ColorSampleScreen::process(double dt) {
  fit(get_tree().viewport_size());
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
  // The square follows the box's drawn size, so the picture shows the box alike at any window.
  const int side = std::max(1, static_cast<int>(std::lround(CAPTURE_SIDE * box_pixel_scale_ *
                                                            std::min(scale.x, scale.y))));
  const glm::ivec2 corner{static_cast<int>(std::lround(centre.x)) - side / 2,
                          static_cast<int>(std::lround(centre.y)) - side / 2};
  Image picture = crop_square(view, corner, side);
  replace_background(picture, CAPTURE_SENTINEL, new_color);
  scale_picture(picture, PICTURE_SIDE, PICTURE_SIDE);
  show_picture(picture);
  if (!picture.save_png(PlayerPrefs::avatar_path())) {
    notify_player(get_tree(), fill_in(tr("The picture could not be saved to {file} (is the folder "
                                         "read-only?); your former picture is kept."),
                                      "{file}", PlayerPrefs::avatar_path().string()));
    return false;
  }
  return true;
}

bool ColorSampleScreen::recolor() {
  auto picture = Image::load_file(PlayerPrefs::avatar_path());
  if (!picture) {
    notify_player(get_tree(), fill_in(tr("Your picture {file} could not be read; take a new one."),
                                      "{file}", PlayerPrefs::avatar_path().string()));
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
  lbl_curr_color_->set_text(fill_in(tr("Colour {hex}"), "{hex}", new_color.to_hex()));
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

void ColorSampleScreen::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  if (event.is_handled() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  // An open question answers Escape itself.
  if (replace_dialog_->is_asking()) return;
  event.set_handled();
  _on_btn_back_pressed();
}

void ColorSampleScreen::_on_btn_back_pressed() {
  get_tree().change_scene(std::string(scene_paths::MAIN_MENU));
}

}  // namespace vorlin
