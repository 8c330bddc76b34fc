// The settings screen: a panel over the main menu or the paused table with the window mode and
// size, the table's orientation, the CPU opponents' speed, "lay cards where I let go" and the
// sound volume. Every change takes effect at once and is saved in the preferences store.
#pragma once

#include <array>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/panel.hpp"
#include "game/profile/game_settings.hpp"

namespace vorlin {

class PlayerPrefs;
class WindowWatcher;

namespace ui {
class Button;
class CheckBox;
class HSlider;
class OptionButton;
}  // namespace ui

class SettingsPanel : public ui::Panel {
 public:
  // The windowed sizes offered; a saved size that is none of them is offered as well.
  static constexpr std::array<Vec2, 4> WINDOW_SIZES{Vec2{1152, 648}, Vec2{1280, 720},
                                                    Vec2{1600, 900}, Vec2{1920, 1080}};

  explicit SettingsPanel(std::string name = "SettingsPanel");

  // Shows the panel with the settings as they stand now.
  void open();
  // Hides the panel and raises `closed`.
  void close();
  Signal<> closed;
  // Raised after a new CPU speed is stored, for a table in play to take it up.
  Signal<CpuSpeed> cpu_speed_changed;

  ui::OptionButton& opt_window_mode() const { return *opt_window_mode_; }
  ui::OptionButton& opt_window_size() const { return *opt_window_size_; }
  ui::OptionButton& opt_orientation() const { return *opt_orientation_; }
  ui::OptionButton& opt_cpu_speed() const { return *opt_cpu_speed_; }
  ui::CheckBox& chk_lay_on_release() const { return *chk_lay_on_release_; }
  ui::HSlider& sld_volume() const { return *sld_volume_; }
  ui::Button& btn_back() const { return *btn_back_; }

  // Escape closes the panel as Back does.
  void input(InputEvent& event) override;

 private:
  Control& add_row(Control& list, const char* name, const char* text);
  void build();
  void refresh();
  void fill_sizes(Vec2 current);
  PlayerPrefs* prefs() const;
  WindowWatcher* watcher() const;

  void _on_window_mode_selected(int index);
  void _on_window_size_selected(int index);
  void _on_orientation_selected(int index);
  void _on_cpu_speed_selected(int index);
  void _on_lay_on_release_toggled(bool on);
  void _on_volume_changed(double volume);

  ui::OptionButton* opt_window_mode_ = nullptr;
  ui::OptionButton* opt_window_size_ = nullptr;
  ui::OptionButton* opt_orientation_ = nullptr;
  ui::OptionButton* opt_cpu_speed_ = nullptr;
  ui::CheckBox* chk_lay_on_release_ = nullptr;
  ui::HSlider* sld_volume_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  std::vector<Vec2> sizes_;
};

}  // namespace vorlin
