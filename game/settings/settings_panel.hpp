// The settings screen: a panel over the main menu or the paused table with the window mode and
// size, the table's orientation, the CPU opponents' speed, the cards' size and colours, "lay
// cards where I let go" and the sound volume. Every change takes effect at once and is saved in
// the preferences store; a change that could not be saved says so on the panel, and its row
// reads "not saved" until a later change of it is saved.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/panel.hpp"
#include "game/profile/game_settings.hpp"

namespace vorlin {

class PlayerPrefs;
class WindowWatcher;

namespace ui {
class Button;
class CheckBox;
class HSlider;
class Label;
class OptionButton;
class VBoxContainer;
}  // namespace ui

class SettingsPanel : public ui::Panel {
 public:
  // What a row shows after its label when its change could not be written.
  static constexpr std::string_view NOT_SAVED = tr_noop(" (not saved)");

  explicit SettingsPanel(std::string name = "SettingsPanel");

  // Shows the panel with the settings as they stand now.
  void open();
  // Hides the panel and raises `closed`.
  void close();
  Signal<> closed;
  // Raised after a new CPU speed is chosen, for a table in play to take it up.
  Signal<CpuSpeed> cpu_speed_changed;
  // Raised after the cards' size or colours are chosen, for a table in play to take them up.
  Signal<CardSize> card_size_changed;
  Signal<CardPalette> card_palette_changed;

  ui::OptionButton& opt_window_mode() const { return *opt_window_mode_; }
  ui::OptionButton& opt_window_size() const { return *opt_window_size_; }
  ui::OptionButton& opt_orientation() const { return *opt_orientation_; }
  ui::OptionButton& opt_cpu_speed() const { return *opt_cpu_speed_; }
  ui::OptionButton& opt_card_size() const { return *opt_card_size_; }
  ui::OptionButton& opt_card_palette() const { return *opt_card_palette_; }
  ui::CheckBox& chk_lay_on_release() const { return *chk_lay_on_release_; }
  ui::HSlider& sld_volume() const { return *sld_volume_; }
  ui::Button& btn_back() const { return *btn_back_; }
  // Empty while every change was saved.
  ui::Label& lbl_not_saved() const { return *lbl_not_saved_; }
  // The rows (by name) whose latest change could not be saved.
  const std::set<std::string>& unsaved_rows() const { return unsaved_; }

  // Escape closes the panel as Back does.
  void input(InputEvent& event) override;
  // Follows the window's size: the panel shrinks to fit a small window.
  void process(double dt) override;

 private:
  struct Row {
    std::string name;
    std::string text;
    ui::Label* label = nullptr;
    ui::Control* control = nullptr;
  };
  Control& add_row(Control& list, const char* name, const char* text);
  void build();
  void refresh();
  void fill_sizes(Vec2 current);
  // Shows whether the row's change reached the file.
  void saved(const std::string& row, bool ok);
  void fit(Vec2 viewport);
  PlayerPrefs* prefs() const;
  WindowWatcher* watcher() const;

  void _on_window_mode_selected(int index);
  void _on_window_size_selected(int index);
  void _on_orientation_selected(int index);
  void _on_cpu_speed_selected(int index);
  void _on_card_size_selected(int index);
  void _on_card_palette_selected(int index);
  void _on_lay_on_release_toggled(bool on);
  void _on_volume_changed(double volume);

  ui::OptionButton* opt_window_mode_ = nullptr;
  ui::OptionButton* opt_window_size_ = nullptr;
  ui::OptionButton* opt_orientation_ = nullptr;
  ui::OptionButton* opt_cpu_speed_ = nullptr;
  ui::OptionButton* opt_card_size_ = nullptr;
  ui::OptionButton* opt_card_palette_ = nullptr;
  ui::CheckBox* chk_lay_on_release_ = nullptr;
  ui::HSlider* sld_volume_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  ui::Label* lbl_not_saved_ = nullptr;
  ui::VBoxContainer* list_ = nullptr;
  std::vector<Row> rows_;
  std::set<std::string> unsaved_;
  std::vector<Vec2> sizes_;
  Vec2 fitted_viewport_{0.0};
};

}  // namespace vorlin
