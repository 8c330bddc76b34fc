#include "game/settings/settings_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/audio/sound_board.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin {

namespace {

constexpr Vec2 PANEL_SIZE{560, 460};
constexpr double ROW_HEIGHT = 44.0;
constexpr double LABEL_WIDTH = 210.0;

// The entries of the mode list, in order.
constexpr WindowMode MODES[] = {WindowMode::WINDOWED, WindowMode::FULLSCREEN};
constexpr Orientation ORIENTATIONS[] = {Orientation::FOLLOW_WINDOW, Orientation::LANDSCAPE,
                                        Orientation::PORTRAIT};

std::string size_text(Vec2 size) {
  char text[48];
  std::snprintf(text, sizeof text, "%d × %d", static_cast<int>(size.x), static_cast<int>(size.y));
  return text;
}

}  // namespace

SettingsPanel::SettingsPanel(std::string name) : Panel(std::move(name)) {
  place(ui::AnchorPreset::CENTER, PANEL_SIZE);
  set_title("Settings");
  set_title_visible(true);
  set_mouse_filter(ui::MouseFilter::STOP);
  set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});
  // It edits the settings of a paused table too.
  set_process_mode(ProcessMode::ALWAYS);
  set_process_input(true);
  build();
  hide();
}

ui::Control& SettingsPanel::add_row(Control& list, const char* name, const char* text) {
  auto& row = list.add<ui::Control>(name);
  row.set_size({0, ROW_HEIGHT});
  auto& label = row.add<ui::Label>("Label", text);
  label.place(ui::AnchorPreset::LEFT_WIDE, {LABEL_WIDTH, 0});
  label.set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  return row;
}

void SettingsPanel::build() {
  auto& list = add<ui::VBoxContainer>("Rows");
  list.place(ui::AnchorPreset::FULL_RECT);
  list.set_offsets(26, 18, -26, -18);
  list.set_separation(12);

  auto add_options = [this, &list](const char* row_name, const char* text) -> ui::OptionButton& {
    Control& row = add_row(list, row_name, text);
    auto& options = row.add<ui::OptionButton>("Options");
    options.set_anchors(0, 0, 1, 1);
    options.set_offsets(LABEL_WIDTH, 0, 0, 0);
    return options;
  };
  opt_window_mode_ = &add_options("WindowMode", "Window");
  opt_window_mode_->add_item("Windowed");
  opt_window_mode_->add_item("Full screen (F11)");
  opt_window_size_ = &add_options("WindowSize", "Window size");
  opt_orientation_ = &add_options("Orientation", "Table view");
  opt_orientation_->add_item("Follow the window's shape");
  opt_orientation_->add_item("Always wide (landscape)");
  opt_orientation_->add_item("Always tall (portrait)");
  opt_cpu_speed_ = &add_options("CpuSpeed", "Computer players");
  for (const CpuSpeed speed : {CpuSpeed::EASY, CpuSpeed::NORMAL, CpuSpeed::HARD})
    opt_cpu_speed_->add_item(std::string(cpu_speed_name(speed)));
  opt_cpu_speed_->set_tooltip(
      "How quickly the computer's seats play; a table in play keeps "
      "its pace until the next round");

  chk_lay_on_release_ = &list.add<ui::CheckBox>("ChkLayOnRelease", "Lay cards where I let go");
  chk_lay_on_release_->set_size({0, ROW_HEIGHT});
  chk_lay_on_release_->set_tooltip(
      "A card you drag is laid on the pile under it when you let go, instead of as soon as it "
      "passes over a pile that takes it");

  Control& volume_row = add_row(list, "Volume", "Sound volume");
  sld_volume_ = &volume_row.add<ui::HSlider>("Slider", 0.0, 1.0);
  sld_volume_->set_anchors(0, 0, 1, 1);
  sld_volume_->set_offsets(LABEL_WIDTH, 0, 0, 0);
  sld_volume_->set_format("%.0f %%");
  sld_volume_->set_display_scale(100.0);

  btn_back_ = &list.add<ui::Button>("BtnBack", "Back");
  btn_back_->set_size({0, 50});

  opt_window_mode_->item_selected.connect(*this, [this](int i) { _on_window_mode_selected(i); });
  opt_window_size_->item_selected.connect(*this, [this](int i) { _on_window_size_selected(i); });
  opt_orientation_->item_selected.connect(*this, [this](int i) { _on_orientation_selected(i); });
  opt_cpu_speed_->item_selected.connect(*this, [this](int i) { _on_cpu_speed_selected(i); });
  chk_lay_on_release_->toggled.connect(*this, [this](bool on) { _on_lay_on_release_toggled(on); });
  sld_volume_->value_committed.connect(*this, [this](double v) { _on_volume_changed(v); });
  btn_back_->pressed.connect(*this, [this] { close(); });
}

PlayerPrefs* SettingsPanel::prefs() const {
  return is_inside_tree() ? get_tree().find_singleton<PlayerPrefs>() : nullptr;
}

WindowWatcher* SettingsPanel::watcher() const {
  return is_inside_tree() ? get_tree().find_singleton<WindowWatcher>() : nullptr;
}

void SettingsPanel::open() {
  refresh();
  show();
}

void SettingsPanel::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  if (!visible() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  close();
}

void SettingsPanel::close() {
  hide();
  closed.emit();
}

void SettingsPanel::fill_sizes(Vec2 current) {
  sizes_.assign(WINDOW_SIZES.begin(), WINDOW_SIZES.end());
  if (std::find(sizes_.begin(), sizes_.end(), current) == sizes_.end()) sizes_.push_back(current);
  opt_window_size_->clear();
  for (const Vec2 size : sizes_) opt_window_size_->add_item(size_text(size));
  opt_window_size_->select(
      static_cast<int>(std::find(sizes_.begin(), sizes_.end(), current) - sizes_.begin()));
}

void SettingsPanel::refresh() {
  const GameSettings settings = read_game_settings(prefs());
  const WindowWatcher* w = watcher();
  const WindowMode mode = w ? w->mode() : WindowMode::WINDOWED;
  // Maximised counts as windowed, exclusive full screen as full screen.
  const bool full = mode == WindowMode::FULLSCREEN || mode == WindowMode::EXCLUSIVE_FULLSCREEN;
  opt_window_mode_->select(full ? 1 : 0);
  fill_sizes(w ? w->windowed_size()
               : Vec2{WindowSettings::DEFAULT_WIDTH, WindowSettings::DEFAULT_HEIGHT});
  opt_window_size_->set_disabled(full);
  opt_window_size_->set_tooltip(full ? "Used in the windowed mode" : "");
  const Orientation orientation = w ? w->orientation() : settings.orientation;
  for (int i = 0; i < 3; ++i)
    if (ORIENTATIONS[i] == orientation) opt_orientation_->select(i);
  opt_cpu_speed_->select(static_cast<int>(settings.cpu_speed));
  chk_lay_on_release_->set_pressed(settings.lay_on_release);
  sld_volume_->set_value(settings.sound_volume);
}

void SettingsPanel::_on_window_mode_selected(int index) {
  if (WindowWatcher* w = watcher()) w->change_mode(MODES[std::clamp(index, 0, 1)]);
  refresh();
}

void SettingsPanel::_on_window_size_selected(int index) {
  if (index < 0 || index >= static_cast<int>(sizes_.size())) return;
  if (WindowWatcher* w = watcher()) w->change_size(sizes_[static_cast<size_t>(index)]);
}

void SettingsPanel::_on_orientation_selected(int index) {
  if (WindowWatcher* w = watcher()) w->change_orientation(ORIENTATIONS[std::clamp(index, 0, 2)]);
}

void SettingsPanel::_on_cpu_speed_selected(int index) {
  const auto speed = static_cast<CpuSpeed>(std::clamp(index, 0, 2));
  if (PlayerPrefs* p = prefs()) store_cpu_speed(*p, speed);
  cpu_speed_changed.emit(speed);
}

void SettingsPanel::_on_lay_on_release_toggled(bool on) {
  if (PlayerPrefs* p = prefs()) store_lay_on_release(*p, on);
}

void SettingsPanel::_on_volume_changed(double volume) {
  if (PlayerPrefs* p = prefs()) store_sound_volume(*p, volume);
  // The player hears the new level.
  play_cue(get_tree(), SoundCue::LAY);
}

}  // namespace vorlin
