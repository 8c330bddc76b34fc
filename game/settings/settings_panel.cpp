/*
 * Builds the settings rows once, in the constructor, and afterwards keeps them in step with the
 * window watcher and the preferences store, which are looked up in the scene tree at each use.
 * open() copies the settings in force into the controls, fits the panel to the viewport and then
 * shows it. A choice runs a handler that passes the value on and gives the result to saved(),
 * which marks or clears the row. Handlers find their rows by name, and list positions become
 * values through the order of the arrays.
 */
#include "game/settings/settings_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/audio/sound_board.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/shell/notices.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin {

namespace {

constexpr Vec2 PANEL_SIZE{600, 600};
constexpr double ROW_HEIGHT = 40.0;
constexpr double LABEL_WIDTH = 220.0;
constexpr double SEPARATION = 10.0;
// Kept free on each side when fit() works out the room: a viewport 624 wide leaves 600, just
// enough for scale 1.
constexpr double MARGIN = 12.0;
constexpr double DESIGN_HEIGHT = 648.0;  // kept free around the panel in a small window
constexpr Color NOT_SAVED_COLOR{1.0, 0.72, 0.3, 1.0};

// The entries of the mode list, in order.
constexpr WindowMode MODES[] = {WindowMode::WINDOWED, WindowMode::FULLSCREEN};
// Must keep the order in which build() adds the texts, since list positions are turned into
// values, and back, through this array.
constexpr Orientation ORIENTATIONS[] = {Orientation::FOLLOW_WINDOW, Orientation::LANDSCAPE,
                                        Orientation::PORTRAIT};

std::string size_text(Vec2 size) {
  char text[48];
  std::snprintf(text, sizeof text, "%d × %d", static_cast<int>(size.x), static_cast<int>(size.y));
  return text;
}

// A value that is not in the array gives 0, so the list then shows its first entry; LANDSCAPE in
// ORIENTATIONS gives 1.
template <class T, size_t N>
int index_in(const T (&values)[N], T value) {
  for (size_t i = 0; i < N; ++i)
    if (values[i] == value) return static_cast<int>(i);
  return 0;
}

}  // namespace

SettingsPanel::SettingsPanel(std::string name) : Panel(std::move(name)) {
  place(ui::AnchorPreset::CENTER, PANEL_SIZE);
  set_title(tr("Settings"));
  set_title_visible(true);
  set_mouse_filter(ui::MouseFilter::STOP);
  set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});
  // It edits the settings of a paused table too.
  set_process_mode(ProcessMode::ALWAYS);
  set_process_input(true);
  set_process(true);
  build();
  hide();
}

// Takes the text untranslated (callers mark it with tr_noop) and returns the row, so that the
// caller can put its control beside the label. The child name "Label" matters: fit() tells label
// and control apart by it.
ui::Control& SettingsPanel::add_row(Control& list, const char* name, const char* text) {
  auto& row = list.add<ui::Control>(name);
  row.set_size({0, ROW_HEIGHT});
  auto& label = row.add<ui::Label>("Label", tr(text));
  label.place(ui::AnchorPreset::LEFT_WIDE, {LABEL_WIDTH, 0});
  label.set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  // The unmarked text is kept because saved() rebuilds the label from it each time; appending to
  // the shown text would pile up marks.
  rows_.push_back({name, label.text(), &label, &row});
  return row;
}

void SettingsPanel::build() {
  auto& list = add<ui::VBoxContainer>("Rows");
  list_ = &list;
  list.place(ui::AnchorPreset::FULL_RECT);
  // fit() sets these offsets again times its scale, so a change here has to be made there too.
  list.set_offsets(26, 18, -26, -18);
  list.set_separation(SEPARATION);

  auto add_options = [this, &list](const char* row_name, const char* text) -> ui::OptionButton& {
    Control& row = add_row(list, row_name, text);
    auto& options = row.add<ui::OptionButton>("Options");
    options.set_anchors(0, 0, 1, 1);
    options.set_offsets(LABEL_WIDTH, 0, 0, 0);
    return options;
  };
  opt_window_mode_ = &add_options("WindowMode", tr_noop("Window"));
  opt_window_mode_->add_item(tr("Windowed"));
  opt_window_mode_->add_item(tr("Full screen (F11)"));
  opt_window_size_ = &add_options("WindowSize", tr_noop("Window size"));
  opt_orientation_ = &add_options("Orientation", tr_noop("Table view"));
  opt_orientation_->add_item(tr("Follow the window's shape"));
  opt_orientation_->add_item(tr("Always wide (landscape)"));
  opt_orientation_->add_item(tr("Always tall (portrait)"));
  opt_cpu_speed_ = &add_options("CpuSpeed", tr_noop("Computer players"));
  for (const CpuSpeed speed : CPU_SPEEDS_GENTLEST_FIRST)
    opt_cpu_speed_->add_item(std::string(cpu_speed_name(speed)));
  opt_cpu_speed_->set_tooltip(
      tr("How quickly the computer's seats play, from Learning (time to look around) to Hard; a "
         "table in play keeps its pace until the next round"));
  opt_card_size_ = &add_options("CardSize", tr_noop("Card size"));
  for (const CardSize size : CARD_SIZES) opt_card_size_->add_item(std::string(card_size_name(size)));
  opt_card_palette_ = &add_options("CardPalette", tr_noop("Card colours"));
  for (const CardPalette palette : CARD_PALETTES)
    opt_card_palette_->add_item(std::string(card_palette_name(palette)));
  opt_card_palette_->set_tooltip(
      tr("High contrast keeps the four colours apart for every eye; each colour also has its own "
         "mark in the card's corner"));

  // A check box carries its own text, so it bypasses add_row() and gets a Row with a null label;
  // fit() and saved() rely on that null to treat it apart.
  chk_lay_on_release_ = &list.add<ui::CheckBox>("ChkLayOnRelease", tr("Lay cards where I let go"));
  chk_lay_on_release_->set_size({0, ROW_HEIGHT});
  chk_lay_on_release_->set_tooltip(
      tr("A card you drag is laid on the pile under it when you let go, instead of as soon as it "
         "passes over a pile that takes it"));
  rows_.push_back({"ChkLayOnRelease", chk_lay_on_release_->text(), nullptr, chk_lay_on_release_});

  Control& volume_row = add_row(list, "Volume", tr_noop("Sound volume"));
  sld_volume_ = &volume_row.add<ui::HSlider>("Slider", 0.0, 1.0);
  sld_volume_->set_anchors(0, 0, 1, 1);
  sld_volume_->set_offsets(LABEL_WIDTH, 0, 0, 0);
  sld_volume_->set_format("%.0f %%");
  sld_volume_->set_display_scale(100.0);

  lbl_not_saved_ = &list.add<ui::Label>("LblNotSaved", "");
  lbl_not_saved_->set_size({0, ROW_HEIGHT});
  lbl_not_saved_->set_autowrap(true);
  lbl_not_saved_->set_color(NOT_SAVED_COLOR);
  lbl_not_saved_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);

  btn_back_ = &list.add<ui::Button>("BtnBack", tr("Back"));
  btn_back_->set_size({0, 50});

  opt_window_mode_->item_selected.connect(*this, [this](int i) { _on_window_mode_selected(i); });
  opt_window_size_->item_selected.connect(*this, [this](int i) { _on_window_size_selected(i); });
  opt_orientation_->item_selected.connect(*this, [this](int i) { _on_orientation_selected(i); });
  opt_cpu_speed_->item_selected.connect(*this, [this](int i) { _on_cpu_speed_selected(i); });
  opt_card_size_->item_selected.connect(*this, [this](int i) { _on_card_size_selected(i); });
  opt_card_palette_->item_selected.connect(*this, [this](int i) { _on_card_palette_selected(i); });
  chk_lay_on_release_->toggled.connect(*this, [this](bool on) { _on_lay_on_release_toggled(on); });
  sld_volume_->value_committed.connect(*this, [this](double v) { _on_volume_changed(v); });
  btn_back_->pressed.connect(*this, [this] { close(); });
}

// Null outside the tree or when the tree holds no store. The handlers check for it and then save
// nothing, though those with a signal still raise it.
PlayerPrefs* SettingsPanel::prefs() const {
  return is_inside_tree() ? get_tree().find_singleton<PlayerPrefs>() : nullptr;
}

WindowWatcher* SettingsPanel::watcher() const {
  return is_inside_tree() ? get_tree().find_singleton<WindowWatcher>() : nullptr;
}

void SettingsPanel::open() {
  refresh();
  if (is_inside_tree()) fit(get_tree().viewport_size());
  show();
}

void SettingsPanel::process(double /*dt*/) {
  if (visible()) fit(get_tree().viewport_size());
}

// The panel is drawn for a window of the design height; in a smaller window it shrinks, text
// and all, so that Back stays on screen.
void SettingsPanel::fit(Vec2 viewport) {
  if (viewport == fitted_viewport_) return;
  fitted_viewport_ = viewport;
  const double room = std::min((viewport.x - 2 * MARGIN) / PANEL_SIZE.x,
                               (viewport.y - 2 * MARGIN) / PANEL_SIZE.y);
  // It grows with a large window as the rest of the screen's controls do, from the height the
  // screens are drawn for.
  const double grown = std::min(viewport.x, viewport.y) / DESIGN_HEIGHT;
  // A viewport of 800 × 500 has room for min(776, 476) / 600 = 0.793 and a growth of 500 / 648 =
  // 0.772, so the scale is 0.772 and the panel about 463 square. The lower limit of 0.3 wins over
  // the margins once a side is under 204.
  const double s = std::clamp(std::min(room, grown), 0.3, 2.0);
  place(ui::AnchorPreset::CENTER, PANEL_SIZE * s);
  set_font_scale(s);
  list_->set_offsets(26 * s, 18 * s, -26 * s, -18 * s);
  list_->set_separation(SEPARATION * s);
  for (const auto& child : list_->children()) {
    auto* control = dynamic_cast<ui::Control*>(child.get());
    if (!control) continue;
    // Worked out from the unscaled constants and not from the present size, so repeated fits do
    // not compound.
    control->set_size({0, (control == btn_back_ ? 50.0 : ROW_HEIGHT) * s});
    control->set_font_scale(s);
    for (const auto& part : control->children())
      if (auto* inner = dynamic_cast<ui::Control*>(part.get())) {
        inner->set_font_scale(s);
        // The label is placed below through rows_; whatever else is in the row starts where the
        // scaled label ends.
        if (inner->name() != "Label") inner->set_offsets(LABEL_WIDTH * s, 0, 0, 0);
      }
    for (const Row& row : rows_)
      if (row.control == control && row.label) row.label->place(ui::AnchorPreset::LEFT_WIDE, {LABEL_WIDTH * s, 0});
  }
}

void SettingsPanel::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  if (!visible() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  close();
}

// Hidden first, so listeners to closed find the panel gone. A plain hide() skips the signal, which
// add_pause_menu_settings() relies on when the Pause button is pressed.
void SettingsPanel::close() {
  hide();
  closed.emit();
}

// Rebuilds sizes_ and the list together: entry i of the list is sizes_[i], which is how
// _on_window_size_selected() finds the size. Without a watcher the list holds just the current
// size.
void SettingsPanel::fill_sizes(Vec2 current) {
  const WindowWatcher* w = watcher();
  sizes_ = w ? w->offered_sizes() : std::vector<Vec2>{};
  // The window's own size stays among the choices, whatever it is.
  if (std::find(sizes_.begin(), sizes_.end(), current) == sizes_.end()) {
    sizes_.push_back(current);
    // In its place among them: wide before tall, smaller first.
    std::stable_sort(sizes_.begin(), sizes_.end(), [](Vec2 a, Vec2 b) {
      // A square counts as wide. 720 × 1280, 1280 × 720 and 800 × 600 come out as 800 × 600, 1280
      // × 720, 720 × 1280; equal widths of one shape keep their order.
      const bool a_wide = a.x >= a.y, b_wide = b.x >= b.y;
      return a_wide != b_wide ? a_wide : a.x < b.x;
    });
  }
  opt_window_size_->clear();
  for (const Vec2 size : sizes_) opt_window_size_->add_item(size_text(size));
  opt_window_size_->select(
      static_cast<int>(std::find(sizes_.begin(), sizes_.end(), current) - sizes_.begin()));
}

// With a watcher, the window rows and the orientation show what is in force and not what is
// stored. unsaved_ and the row texts are left alone, so "not saved" marks outlast closing and
// reopening.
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
  opt_window_size_->set_tooltip(full ? tr("Used in the windowed mode") : tr("Sizes that fit this screen"));
  const Orientation orientation = w ? w->orientation() : settings.orientation;
  opt_orientation_->select(index_in(ORIENTATIONS, orientation));
  opt_cpu_speed_->select(index_in(CPU_SPEEDS_GENTLEST_FIRST, settings.cpu_speed));
  opt_card_size_->select(index_in(CARD_SIZES, settings.card_size));
  opt_card_palette_->select(index_in(CARD_PALETTES, settings.card_palette));
  chk_lay_on_release_->set_pressed(settings.lay_on_release);
  sld_volume_->set_value(settings.sound_volume);
}

// Records the outcome of the row's latest change. If CardSize and Volume both fail and Volume is
// then saved, only Volume loses its mark; the notice stays until unsaved_ is empty.
void SettingsPanel::saved(const std::string& row_name, bool ok) {
  if (ok)
    unsaved_.erase(row_name);
  else
    unsaved_.insert(row_name);
  for (const Row& row : rows_) {
    if (row.name != row_name) continue;
    const std::string text = ok ? row.text : row.text + tr(std::string(NOT_SAVED));
    if (row.label) {
      row.label->set_text(text);
      row.label->set_color(ok ? ui::palette::TEXT : NOT_SAVED_COLOR);
    } else if (row.control == chk_lay_on_release_) {
      chk_lay_on_release_->set_text(text);
    }
  }
  if (unsaved_.empty()) {
    lbl_not_saved_->set_text("");
    return;
  }
  lbl_not_saved_->set_text(
      tr("Some settings could not be saved (is the disk full or read-only?). They apply until "
         "the game is closed."));
  // Also reached after a success while other rows are still unsaved; only a fresh failure is
  // announced.
  if (!ok && is_inside_tree())
    notify_player(get_tree(),
                  fill_in(tr("A setting could not be saved: {file} cannot be written. It applies "
                             "until the game is closed."),
                          "{file}", prefs() ? prefs()->prefs_path().string() : std::string()));
}

// refresh() follows because the mode decides whether the size list is enabled, and it sets the
// mode list back to the mode in force if the change did not take.
void SettingsPanel::_on_window_mode_selected(int index) {
  if (WindowWatcher* w = watcher()) saved("WindowMode", w->change_mode(MODES[std::clamp(index, 0, 1)]));
  refresh();
}

void SettingsPanel::_on_window_size_selected(int index) {
  if (index < 0 || index >= static_cast<int>(sizes_.size())) return;
  if (WindowWatcher* w = watcher())
    saved("WindowSize", w->change_size(sizes_[static_cast<size_t>(index)]));
}

void SettingsPanel::_on_orientation_selected(int index) {
  if (WindowWatcher* w = watcher())
    saved("Orientation", w->change_orientation(ORIENTATIONS[std::clamp(index, 0, 2)]));
}

void SettingsPanel::_on_cpu_speed_selected(int index) {
  // The clamp limit is a literal, so it has to be adjusted by hand when the array changes length,
  // as in the other handlers that clamp.
  const CpuSpeed speed = CPU_SPEEDS_GENTLEST_FIRST[std::clamp(index, 0, 3)];
  if (PlayerPrefs* p = prefs()) saved("CpuSpeed", store_cpu_speed(*p, speed));
  // Raised whether or not the value was stored, so a table in play takes up even a change that
  // could not be saved.
  cpu_speed_changed.emit(speed);
}

void SettingsPanel::_on_card_size_selected(int index) {
  const CardSize size = CARD_SIZES[std::clamp(index, 0, 2)];
  if (PlayerPrefs* p = prefs()) saved("CardSize", store_card_size(*p, size));
  card_size_changed.emit(size);
}

void SettingsPanel::_on_card_palette_selected(int index) {
  const CardPalette palette = CARD_PALETTES[std::clamp(index, 0, 1)];
  if (PlayerPrefs* p = prefs()) saved("CardPalette", store_card_palette(*p, palette));
  card_palette_changed.emit(palette);
}

// Raises no signal: PlayerPointer reads this preference afresh at every lift, so a table in play
// follows by itself.
void SettingsPanel::_on_lay_on_release_toggled(bool on) {
  if (PlayerPrefs* p = prefs()) saved("ChkLayOnRelease", store_lay_on_release(*p, on));
}

// Stored before the cue plays, so the new level has been handed to the store when the sound is
// asked for.
void SettingsPanel::_on_volume_changed(double volume) {
  if (PlayerPrefs* p = prefs()) saved("Volume", store_sound_volume(*p, volume));
  // The player hears the new level.
  play_cue(get_tree(), SoundCue::LAY);
}

}  // namespace vorlin
