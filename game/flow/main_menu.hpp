// The main menu: a panel of buttons on a card table's felt under the game's title, leading to a
// game against the computer, to online play, to the character editor and to the colour sample,
// with the settings, the "How to play" screen, the statistics and Quit below them and this
// device's id at the
// bottom. A screen whose scene is not in this build shows its button disabled. Escape asks
// whether to quit.
#pragma once

#include <optional>
#include <string>

#include "engine/ui/control.hpp"
#include "game/play/hud_layout.hpp"

namespace vorlin {

class Camera3D;
class ConfirmDialog;
class HowToPlayPanel;
class Label3D;
class Node3D;
class SettingsPanel;
class StatisticsPanel;

namespace ui {
class Button;
class Label;
}  // namespace ui

class MainMenu : public ui::Control {
 public:
  static constexpr double WIPE_SECONDS = 2.0;

  // Reads the device id; `device_id` stands in for it when given (tests, screenshots).
  explicit MainMenu(std::optional<std::string> device_id = std::nullopt,
                    std::string name = "main_menu");

  std::string device_id;

  ui::Button& btn_online() const { return *btn_online_; }
  ui::Button& btn_ai() const { return *btn_ai_; }
  ui::Button& btn_character_editor() const { return *btn_character_editor_; }
  ui::Button& btn_sample() const { return *btn_sample_; }
  ui::Button& btn_settings() const { return *btn_settings_; }
  ui::Button& btn_help() const { return *btn_help_; }
  ui::Button& btn_stats() const { return *btn_stats_; }
  ui::Button& btn_quit() const { return *btn_quit_; }
  SettingsPanel& settings_panel() const { return *settings_panel_; }
  StatisticsPanel& stats_panel() const { return *stats_panel_; }
  ConfirmDialog& quit_dialog() const { return *quit_dialog_; }
  // Made when first opened; none before.
  HowToPlayPanel* help_panel() const { return help_panel_; }

  void _on_btn_online_pressed();
  void _on_btn_ai_pressed();
  void _on_btn_character_editor_button_up();
  void _on_btn_sample_button_up();
  void _on_btn_settings_pressed();
  void _on_btn_help_pressed();
  void _on_btn_stats_pressed();
  void _on_btn_quit_pressed();

  void ready() override;
  // Follows the window's size.
  void process(double dt) override;
  // Escape asks whether to quit.
  void input(InputEvent& event) override;

 private:
  void build_felt();
  void dress_cards();
  // Draws the tagline small enough to fit across the window.
  void fit_tagline();
  void build();
  void build_extras(Control& list);
  // Shows or hides the button panel while a screen over it is open.
  void show_buttons(bool shown);
  ui::Button& add_menu_button(Control& list, const char* name, const char* text);
  // Covers the screen and opens `scene`.
  void wipe_to(std::string_view scene);
  // Enables the button only when its screen exists in this build.
  void offer(ui::Button& button, std::string_view scene);

  Node3D* felt_ = nullptr;
  Camera3D* camera_ = nullptr;
  Label3D* tagline_ = nullptr;
  // The tagline's width in its font's pixels, once measured.
  double tagline_width_ = 0.0;
  ui::Label* lbl_device_id_ = nullptr;
  ui::Label* lbl_version_ = nullptr;
  ui::Button* btn_online_ = nullptr;
  ui::Button* btn_ai_ = nullptr;
  ui::Button* btn_character_editor_ = nullptr;
  ui::Button* btn_sample_ = nullptr;
  ui::Button* btn_settings_ = nullptr;
  ui::Button* btn_help_ = nullptr;
  ui::Button* btn_stats_ = nullptr;
  ui::Button* btn_quit_ = nullptr;
  HudLayout layout_;
  ui::Control* menu_panel_ = nullptr;
  SettingsPanel* settings_panel_ = nullptr;
  StatisticsPanel* stats_panel_ = nullptr;
  HowToPlayPanel* help_panel_ = nullptr;
  ConfirmDialog* quit_dialog_ = nullptr;
};

}  // namespace vorlin
