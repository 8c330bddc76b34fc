// The table's screen controls: the clocks, the host's "Server" mark, the Main menu and Pause
// buttons, the seat badges, the tables-differ warning, a notice line, the round's results panel
// and the pause menu with its settings and rules. It lays them out with the window and tells
// the table what the player pressed; it decides nothing itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/signal.hpp"
#include "engine/io/translate.hpp"
#include "game/play/hud_layout.hpp"

namespace vorlin {

class CpuSeats;
class Node3D;
class RoundResultPanel;
class SeatBadges;

namespace ui {
class Button;
class Control;
class Label;
class Panel;
class VBoxContainer;
}  // namespace ui

class TableHud : public Lifetime {
 public:
  static constexpr std::string_view FORCE_END_TEXT = tr_noop("Force end");
  static constexpr std::string_view HOST_ONLY_FORCE_END_TEXT = tr_noop("Force end: host only");
  static constexpr std::string_view DIFFER_TEXT = tr_noop(
      "The online tables differ: this result may not match the other players' (tables "
      "differ)");
  static constexpr double NOTICE_SECONDS = 10.0;
  static constexpr double SERVER_LINE = 34.0;
  static constexpr double BANNER_LINE = 92.0;

  // What the controls ask of the table.
  struct Actions {
    std::function<void()> pause;  // the Pause button and Escape
    std::function<void()> back_to_game;
    std::function<void()> back_to_start;
    std::function<void()> restart;
    std::function<void()> force_end;
    std::function<void()> main_menu;
    std::function<void()> next_round;
    std::function<void()> new_match;
    // A sideways swipe moves between the results panel and the tally under it, once shown.
    std::function<bool()> tally_shown;
  };

  // Builds the controls under `table` ("Hud" and its children, the keys beside it).
  TableHud(Node3D& table, CpuSeats& cpus, Actions actions);

  HudLayout& layout() { return layout_; }
  const HudLayout& layout() const { return layout_; }
  ui::Control& root() const { return *hud_; }
  ui::Label& lbl_server() const { return *lbl_server_; }
  ui::Label& current_time_label() const { return *current_time_label_; }
  ui::Label& elapsed_time_label() const { return *elapsed_time_label_; }
  ui::Label& ready_label() const { return *ready_label_; }
  ui::Label& notice_label() const { return *notice_label_; }
  ui::Label& differ_label() const { return *differ_label_; }
  ui::Panel& pause_menu() const { return *pause_menu_; }
  ui::Button& btn_pause() const { return *btn_pause_; }
  ui::Button& main_button() const { return *main_button_; }
  ui::Button& btn_back_to_game() const { return *btn_back_to_game_; }
  ui::Button& btn_back_to_start() const { return *btn_back_to_start_; }
  ui::Button& btn_restart_game() const { return *btn_restart_game_; }
  ui::Button& btn_force_vorlin() const { return *btn_force_vorlin_; }
  RoundResultPanel& result_panel() const { return *result_panel_; }
  SeatBadges& seat_badges() const { return *seat_badges_; }

  // Where lines for the player begin below the top band of clocks, badges and buttons, in
  // pixels at `scale`.
  double messages_top(double scale) const;
  // Whether the pause menu offers the force end; a guest at an online table is told it is the
  // host's.
  void offer_force_end(bool offered);
  // Before the pause menu opens: a round that is already over has nothing left to end by force,
  // so the force end is left out of the menu until the next round.
  void fit_pause_menu_to_round();
  // Shows `text` on the notice line long enough to read, then hides it (the wait runs on while
  // paused).
  void show_notice(const std::string& text);
  // The clocks: the time of day and `elapsed` seconds at the table.
  void show_clocks(double elapsed);

 private:
  void build(Node3D& table, CpuSeats& cpus);
  void build_pause_menu(Node3D& table, CpuSeats& cpus);
  // As tall as the buttons it shows, whoever added them.
  void size_pause_menu(double scale);

  Node3D& table_;
  Actions actions_;
  HudLayout layout_;
  ui::Control* hud_ = nullptr;
  ui::Label* lbl_server_ = nullptr;
  ui::Label* current_time_label_ = nullptr;
  ui::Label* elapsed_time_label_ = nullptr;
  ui::Label* ready_label_ = nullptr;
  ui::Label* notice_label_ = nullptr;
  ui::Label* differ_label_ = nullptr;
  ui::Panel* pause_menu_ = nullptr;
  ui::VBoxContainer* pause_buttons_ = nullptr;
  ui::Button* btn_pause_ = nullptr;
  ui::Button* main_button_ = nullptr;
  ui::Button* btn_back_to_game_ = nullptr;
  ui::Button* btn_back_to_start_ = nullptr;
  ui::Button* btn_restart_game_ = nullptr;
  ui::Button* btn_force_vorlin_ = nullptr;
  RoundResultPanel* result_panel_ = nullptr;
  SeatBadges* seat_badges_ = nullptr;
};

}  // namespace vorlin
