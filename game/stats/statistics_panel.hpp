// The statistics screen: a panel over the main menu with the player's figures for each pace of
// the computer's seats, a button that empties them after asking, and Back.
#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/panel.hpp"
#include "game/stats/player_stats.hpp"

namespace vorlin {

class ConfirmDialog;

namespace ui {
class Button;
class Label;
}  // namespace ui

class StatisticsPanel : public ui::Panel {
 public:
  explicit StatisticsPanel(std::string name = "StatisticsPanel");

  // Reads the file and shows the panel.
  void open();
  // Hides the panel and raises `closed`.
  void close();
  Signal<> closed;

  ui::Button& btn_reset() const { return *btn_reset_; }
  ui::Button& btn_back() const { return *btn_back_; }
  ConfirmDialog& reset_dialog() const { return *reset_dialog_; }
  // The shown text of one figure: `row` 0 to 5 (rounds played, rounds won, matches played,
  // matches won, fastest round won, cards played to the centre), `level` as the columns.
  const std::string& cell(int row, CpuSpeed level) const;

  // Escape closes the panel (or answers no while the question is asked).
  void input(InputEvent& event) override;
  // Follows the window's size.
  void process(double dt) override;

 private:
  void build();
  void show_stats(const PlayerStats& stats);
  void fit(Vec2 viewport);

  std::vector<std::vector<ui::Label*>> cells_;  // [row][column]
  std::vector<ui::Label*> labels_;
  ui::Label* lbl_empty_ = nullptr;
  ui::Button* btn_reset_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  ConfirmDialog* reset_dialog_ = nullptr;
  Vec2 fitted_viewport_{0.0};
};

}  // namespace vorlin
