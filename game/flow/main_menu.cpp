#include "game/flow/main_menu.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/flow/device_id.hpp"
#include "game/game_info.hpp"
#include "game/help/how_to_play_panel.hpp"
#include "game/scene_paths.hpp"
#include "game/settings/settings_panel.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/stats/statistics_panel.hpp"
#include "game/table/card_identity.hpp"
#include "game/table/card_look.hpp"

namespace vorlin {

namespace {

// Characters, not bytes: "Zurück" is six long.
size_t utf8_length(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

constexpr double PI = std::numbers::pi;
constexpr Vec2 PANEL_SIZE{520, 362};
// The panel sits a little below the middle, leaving the top of the felt to the title.
constexpr double PANEL_DROP = 70.0;
constexpr Vec2 BUTTON_SIZE{0, 52};
constexpr double EXTRA_ROW_HEIGHT = 42.0;
constexpr double EXTRA_GAP = 10.0;
// The camera looks straight down on the felt from this height.
constexpr double CAMERA_HEIGHT = 10.0;
constexpr double CAMERA_FOV = 50.0;
constexpr double TAGLINE_PIXEL_SIZE = 0.0075;
// The share of the felt's visible width the tagline may take, leaving a margin at each edge.
constexpr double TAGLINE_WIDTH_SHARE = 0.92;

// A label printed flat on the felt, reading from above with its top towards the screen's top.
Label3D& felt_text(Node3D& parent, const char* name, const char* text, double font_size,
                   double pixel_size, double z) {
  auto& label = parent.add<Label3D>(name, text);
  label.set_font_size(font_size);
  label.set_pixel_size(pixel_size);
  label.set_rotation({-PI / 2.0, 0.0, 0.0});
  label.set_position({0.0, 0.02, z});
  return label;
}

}  // namespace

MainMenu::MainMenu(std::optional<std::string> id, std::string name)
    : Control(std::move(name)), device_id(id ? std::move(*id) : read_device_id()) {
  place(ui::AnchorPreset::FULL_RECT);
  build_felt();
  build();
}

void MainMenu::build_felt() {
  felt_ = &add<Node3D>("Felt");
  auto& env = felt_->add<WorldEnvironment>();
  env.background_color = Color::hex("0f3322");
  env.ambient_energy = 0.6;
  auto& sun = felt_->add<DirectionalLight3D>("Sun");
  sun.set_rotation({-1.2, 0.3, 0.0});
  sun.energy = 0.6;

  camera_ = &felt_->add<Camera3D>("MenuCamera");
  camera_->set_position({0.0, CAMERA_HEIGHT, 0.0});
  camera_->look_at({0.0, 0.0, 0.0}, {0.0, 0.0, -1.0});
  camera_->set_fov(CAMERA_FOV);

  felt_->add<MeshInstance3D>("Baize", Mesh::plane({80.0, 50.0}),
                             Material::make(Color::hex("1d6438")));

  auto& title = felt_text(*felt_, "Title", GAME_NAME, 128, 0.0105, -3.05);
  title.modulate = Color::hex("f5c542");
  title.outline_size = 10;
  title.outline_modulate = Color::hex("1a0f05");
  auto& tagline =
      felt_text(*felt_, "Tagline", tr("A race patience card game"), 48, TAGLINE_PIXEL_SIZE, -1.95);
  tagline_ = &tagline;
  tagline.modulate = Color::hex("e6efe8");
  tagline.outline_size = 6;
  tagline.outline_modulate = Color::hex("0b1f14");

  // A hand fanned out on one side and a face-down deck on the other, as a table left mid-game.
  for (int i = 0; i < 5; ++i) {
    auto& card = felt_->add<MeshInstance3D>("HandCard" + std::to_string(i + 1));
    const double slot = static_cast<double>(i) - 2.0;
    card.set_position({-5.8 + 0.45 * slot, 0.01 + 0.012 * i, 0.6 + 0.08 * slot * slot});
    card.set_rotation({0.0, -0.22 * slot, 0.0});
    card.set_scale(Vec3(1.7));
  }
  for (int i = 0; i < 6; ++i) {
    auto& card = felt_->add<MeshInstance3D>("DeckCard" + std::to_string(i + 1));
    card.set_position({5.8 + 0.02 * i, 0.01 + 0.019 * i, 0.4 - 0.015 * i});
    card.set_rotation({0.0, 0.12 - 0.05 * i, PI});
    card.set_scale(Vec3(1.7));
  }
}

// The cards' looks are the tree's, so they are dressed once the menu is in a tree.
void MainMenu::dress_cards() {
  CardLook& look = CardLook::of(get_tree());
  const CardIdentity hand[] = {{0, 0, 1}, {1, 3, 1}, {2, 5, 1}, {3, 7, 1}, {4, 2, 1}};
  for (int i = 0; i < 5; ++i) {
    auto* card = felt_->get_node_as<MeshInstance3D>("HandCard" + std::to_string(i + 1));
    card->set_mesh(look.mesh());
    card->set_surface_material(CARD_FACE, look.material(hand[i].face_image_path()));
    card->set_surface_material(CARD_BACK, look.material(hand[i].back_image_path()));
  }
  const CardIdentity deck{0, 0, 3};
  for (int i = 0; i < 6; ++i) {
    auto* card = felt_->get_node_as<MeshInstance3D>("DeckCard" + std::to_string(i + 1));
    card->set_mesh(look.mesh());
    card->set_surface_material(CARD_FACE, look.material(deck.face_image_path()));
    card->set_surface_material(CARD_BACK, look.material(deck.back_image_path()));
  }
}

void MainMenu::build() {
  auto& panel = add<ui::Panel>("MenuPanel");
  menu_panel_ = &panel;
  // The felt's title is drawn in proportion to the window's height, so the panel follows the
  // same scale (held down where the window is narrow) and stays below the tagline.
  layout_.on_scale([&panel](double s) {
    panel.set_anchors(0.5, 0.5, 0.5, 0.5);
    panel.set_offsets((-PANEL_SIZE.x / 2.0) * s, (-PANEL_SIZE.y / 2.0 + PANEL_DROP) * s,
                      (PANEL_SIZE.x / 2.0) * s, (PANEL_SIZE.y / 2.0 + PANEL_DROP) * s);
  });

  auto& list = panel.add<ui::VBoxContainer>("Buttons");
  list.place(ui::AnchorPreset::FULL_RECT);
  layout_.on_scale([&list](double s) {
    list.set_offsets(28 * s, 28 * s, -28 * s, -28 * s);
    list.set_separation(14 * s);
  });
  btn_ai_ = &add_menu_button(list, "BtnAi", tr("Play against the computer"));
  btn_online_ = &add_menu_button(list, "BtnOnline", tr("Play online"));
  btn_character_editor_ = &add_menu_button(list, "BtnCharactEdit", tr("Character editor"));
  btn_sample_ = &add_menu_button(list, "BtnSample", tr("Colour sample"));

  btn_online_->pressed.connect(*this, [this] { _on_btn_online_pressed(); });
  btn_ai_->pressed.connect(*this, [this] { _on_btn_ai_pressed(); });
  btn_character_editor_->button_up.connect(*this, [this] { _on_btn_character_editor_button_up(); });
  btn_sample_->button_up.connect(*this, [this] { _on_btn_sample_button_up(); });
  build_extras(list);

  lbl_device_id_ =
      &add<ui::Label>("LblDeviceId", fill_in(tr("Device ID: {id}"), "{id}", device_id));
  layout_.place(*lbl_device_id_, ui::AnchorPreset::BOTTOM_WIDE, {0, 30}, {0, 14}, 0.85);
  lbl_device_id_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_device_id_->set_color(Color::hex("c9d6cd"));
  lbl_device_id_->set_shadow(true);

  auto& version = add<ui::Label>("LblVersion", std::string("v") + game_version());
  lbl_version_ = &version;
  layout_.place(version, ui::AnchorPreset::BOTTOM_RIGHT, {120, 30}, {16, 14}, 0.85);
  version.set_align(ui::HAlign::RIGHT, ui::VAlign::CENTER);
  version.set_color(Color::hex("c9d6cd"));
  version.set_shadow(true);
}

// Settings, How to play, Statistics and Quit: one row of smaller buttons under the screens, and
// the panels they open over the menu.
void MainMenu::build_extras(Control& list) {
  auto& row = list.add<ui::Control>("Extras");
  layout_.on_scale([&row](double s) { row.set_size({0, EXTRA_ROW_HEIGHT * s}); });
  btn_settings_ = &row.add<ui::Button>("BtnSettings", tr("Settings"));
  btn_help_ = &row.add<ui::Button>("BtnHelp", tr("How to play"));
  btn_stats_ = &row.add<ui::Button>("BtnStats", tr("Statistics"));
  btn_quit_ = &row.add<ui::Button>("BtnQuit", tr("Quit"));
  // Each button's share of the row follows its text's length, so that a long word of another
  // language ("Einstellungen") keeps its room beside a short one.
  ui::Button* const extras[] = {btn_settings_, btn_help_, btn_stats_, btn_quit_};
  constexpr size_t SLOTS = std::size(extras);
  double lengths[SLOTS];
  double total = 0.0;
  for (size_t i = 0; i < SLOTS; ++i) {
    // In characters: a short word still gets a button's room, and every text its margins.
    constexpr double SHORTEST = 6.0, MARGINS = 3.0;
    lengths[i] = std::max(SHORTEST, static_cast<double>(utf8_length(extras[i]->text()))) + MARGINS;
    total += lengths[i];
  }
  double start = 0.0;
  for (size_t i = 0; i < SLOTS; ++i) {
    ui::Button& button = *extras[i];
    const double end = start + lengths[i] / total;
    button.set_anchors(start, 0, i + 1 == SLOTS ? 1.0 : end, 1);
    start = end;
    layout_.on_scale([&button, i](double s) {
      button.set_offsets(i == 0 ? 0 : EXTRA_GAP / 2 * s, 0, i == SLOTS - 1 ? 0 : -EXTRA_GAP / 2 * s,
                         0);
      button.set_font_scale(0.92 * s);
    });
  }
  btn_settings_->pressed.connect(*this, [this] { _on_btn_settings_pressed(); });
  btn_help_->pressed.connect(*this, [this] { _on_btn_help_pressed(); });
  btn_stats_->pressed.connect(*this, [this] { _on_btn_stats_pressed(); });
  btn_quit_->pressed.connect(*this, [this] { _on_btn_quit_pressed(); });

  settings_panel_ = &add<SettingsPanel>();
  settings_panel_->closed.connect(*this, [this] { show_buttons(true); });
  stats_panel_ = &add<StatisticsPanel>();
  stats_panel_->closed.connect(*this, [this] { show_buttons(true); });
  quit_dialog_ = &add<ConfirmDialog>("QuitDialog", tr("Quit"),
                                     fill_in(tr("Leave {game}?"), "{game}", GAME_NAME), tr("Quit"),
                                     tr("Stay"));
  quit_dialog_->accepted.connect(*this, [this] { get_tree().quit(0); });
}

// The device's id and the version stand at the bottom edge, where a tall panel reaches.
void MainMenu::show_buttons(bool shown) {
  menu_panel_->set_visible(shown);
  lbl_device_id_->set_visible(shown);
  lbl_version_->set_visible(shown);
}

void MainMenu::_on_btn_settings_pressed() {
  show_buttons(false);
  settings_panel_->open();
}

void MainMenu::_on_btn_help_pressed() {
  if (!help_panel_) {
    help_panel_ = &add<HowToPlayPanel>();
    help_panel_->closed.connect(*this, [this] { show_buttons(true); });
    // From the menu the rules lead on to a game against the computer; Back returns.
    help_panel_->offer_back(true);
    help_panel_->play_chosen.connect(*this, [this] {
      if (!btn_ai_->disabled()) _on_btn_ai_pressed();
    });
    // The question to quit stays above everything.
    move_child(*quit_dialog_, children().size() - 1);
  }
  show_buttons(false);
  help_panel_->open();
}

void MainMenu::_on_btn_stats_pressed() {
  show_buttons(false);
  stats_panel_->open();
}

void MainMenu::_on_btn_quit_pressed() {
  get_tree().quit(0);
}

void MainMenu::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  if (!key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  quit_dialog_->ask();
}

ui::Button& MainMenu::add_menu_button(Control& list, const char* name, const char* text) {
  auto& button = list.add<ui::Button>(name, text);
  layout_.on_scale([&button](double s) {
    button.set_size(BUTTON_SIZE * s);
    button.set_font_scale(1.15 * s);
  });
  return button;
}

void MainMenu::process(double /*dt*/) {
  layout_.fit(get_tree().viewport_size());
  fit_tagline();
}

// The camera's angle of view is vertical, so a tall window sees a narrow strip of felt: a long
// tagline (German's is) is drawn smaller there rather than run past the window's edges. Its
// width is known once it has first been laid out in a font, at its full size.
void MainMenu::fit_tagline() {
  if (tagline_width_ <= 0.0) tagline_width_ = tagline_->world_size().x / tagline_->pixel_size();
  const Vec2 viewport = get_tree().viewport_size();
  const double text_width = tagline_width_;
  if (viewport.y <= 0.0 || text_width <= 0.0) return;
  const double felt_width =
      2.0 * CAMERA_HEIGHT * std::tan(CAMERA_FOV * PI / 360.0) * (viewport.x / viewport.y);
  const double fitting = TAGLINE_WIDTH_SHARE * felt_width / text_width;
  const double pixel = std::min(TAGLINE_PIXEL_SIZE, fitting);
  if (std::abs(pixel - tagline_->pixel_size()) > 1e-9) tagline_->set_pixel_size(pixel);
}

void MainMenu::ready() {
  set_process_input(true);
  set_process(true);
  layout_.fit(get_tree().viewport_size());
  camera_->make_current();
  dress_cards();
  offer(*btn_online_, scene_paths::MATCHMAKING);
  offer(*btn_ai_, scene_paths::TABLE);
  offer(*btn_character_editor_, scene_paths::CHARACTER_EDITOR);
  offer(*btn_sample_, scene_paths::SAMPLE);
  uncover_screen(get_tree(), WIPE_SECONDS);
}

void MainMenu::offer(ui::Button& button, std::string_view scene) {
  const bool exists = get_tree().has_scene(std::string(scene));
  button.set_disabled(!exists);
  button.set_tooltip(exists ? std::string{} : tr("Not available in this version yet"));
}

void MainMenu::wipe_to(std::string_view scene) {
  wipe_to_scene(get_tree(), scene, WIPE_SECONDS);
}

void MainMenu::_on_btn_online_pressed() {
  wipe_to(scene_paths::MATCHMAKING);
}

void MainMenu::_on_btn_ai_pressed() {
  wipe_to(scene_paths::TABLE);
}

void MainMenu::_on_btn_character_editor_button_up() {
  wipe_to(scene_paths::CHARACTER_EDITOR);
}

void MainMenu::_on_btn_sample_button_up() {
  get_tree().change_scene(std::string(scene_paths::SAMPLE));
}

}  // namespace vorlin
