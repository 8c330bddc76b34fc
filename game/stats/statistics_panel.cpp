/*
 * Shows the statistics as a grid of labels that is built once and refilled at each opening. The
 * constructor creates the controls and hides the panel; open loads the file, fills the cells,
 * sizes the panel and shows it, and process then follows the window while the panel is visible. A
 * reset goes through the dialog first. Back and Escape both end in close, which raises `closed`.
 */
#include "game/stats/statistics_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/notices.hpp"

namespace vorlin {

namespace {

// The area under the title strip.
constexpr Vec2 PANEL_SIZE{680, 420};
constexpr double DESIGN_HEIGHT = 648.0;
constexpr double MARGIN = 12.0;
// The level columns share what is left of the width: (680 - 48 - 240) / 4 = 98 units each.
constexpr double FIRST_COLUMN = 240.0;
constexpr double ROW_HEIGHT = 36.0;
constexpr double TOP = 52.0;
constexpr Vec2 BUTTON_SIZE{240, 46};
// The order must match the cases in figure. The texts are only marked for translation here; build
// passes them through tr.
constexpr const char* ROW_NAMES[] = {
    tr_noop("Rounds played"), tr_noop("Rounds won"),        tr_noop("Matches played"),
    tr_noop("Matches won"),   tr_noop("Fastest round won"), tr_noop("Cards played to the centre")};
constexpr int ROWS = 6;
constexpr int COLUMNS = 4;

std::string seconds_text(std::optional<double> seconds) {
  if (!seconds) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", *seconds);
  return text;
}

std::string figure(const LevelStats& s, int row) {
  switch (row) {
    case 0:
      return std::to_string(s.rounds_played);
    case 1:
      return std::to_string(s.rounds_won);
    case 2:
      return std::to_string(s.matches_played);
    case 3:
      return std::to_string(s.matches_won);
    case 4:
      return seconds_text(s.fastest_round_won);
    default:
      return std::to_string(s.cards_to_centre);
  }
}

}  // namespace

StatisticsPanel::StatisticsPanel(std::string name) : Panel(std::move(name)) {
  place(ui::AnchorPreset::CENTER, PANEL_SIZE + Vec2{0.0, TITLE_HEIGHT});
  set_title(tr("Statistics"));
  set_title_visible(true);
  set_mouse_filter(ui::MouseFilter::STOP);
  set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});
  set_process_input(true);
  set_process(true);
  build();
  hide();
}

// labels_ is filled in a fixed order, the four column heads and then the six row names, and fit
// relies on it to find a row name at COLUMNS + row. Call this once: a second call would append
// grid labels that fit and show_stats do not reach.
void StatisticsPanel::build() {
  for (int column = 0; column < COLUMNS; ++column) {
    auto& head = add<ui::Label>("Head" + std::to_string(column),
                                std::string(cpu_speed_name(CPU_SPEEDS_GENTLEST_FIRST[column])));
    head.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
    head.set_color(ui::palette::TEXT_MUTED);
    labels_.push_back(&head);
  }
  for (int row = 0; row < ROWS; ++row) {
    auto& name = add<ui::Label>("Row" + std::to_string(row), tr(ROW_NAMES[row]));
    name.set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
    labels_.push_back(&name);
    cells_.emplace_back();
    for (int column = 0; column < COLUMNS; ++column) {
      auto& cell = add<ui::Label>("Cell" + std::to_string(row) + "_" + std::to_string(column), "0");
      cell.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
      cells_.back().push_back(&cell);
    }
  }
  lbl_empty_ = &add<ui::Label>("LblEmpty", tr("No rounds played against the computer yet."));
  lbl_empty_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_empty_->set_color(ui::palette::TEXT_MUTED);
  btn_reset_ = &add<ui::Button>("BtnReset", tr("Reset statistics"));
  btn_back_ = &add<ui::Button>("BtnBack", tr("Back"));
  reset_dialog_ = &add<ConfirmDialog>("ResetDialog", tr("Reset statistics"),
                                      tr("Empty all your statistics? They cannot be brought back."),
                                      tr("Reset"), tr("Keep them"));
  btn_reset_->pressed.connect(*this, [this] { reset_dialog_->ask(); });
  btn_back_->pressed.connect(*this, [this] { close(); });
  // If the file could not be written, the old figures stay on screen and reset_stats has already
  // told the player.
  reset_dialog_->accepted.connect(*this, [this] {
    if (reset_stats(get_tree())) show_stats(PlayerStats{});
  });
}

// The panel is drawn for a window of the design height and grows and shrinks with the window,
// held down so that it always fits.
void StatisticsPanel::fit(Vec2 viewport) {
  // process calls this every frame while the panel is visible, so an unchanged window stops here.
  // The stored size starts at zero, so the first real window is laid out.
  if (viewport == fitted_viewport_) return;
  fitted_viewport_ = viewport;
  // The title strip keeps its height at every scale, above the rows and buttons that scale.
  const double room = std::min((viewport.x - 2 * MARGIN) / PANEL_SIZE.x,
                               (viewport.y - 2 * MARGIN - TITLE_HEIGHT) / PANEL_SIZE.y);
  // The window's shorter side sets the scale unless the panel has less room than that. A 400 by
  // 900 window gives 400 / 648 = 0.617, but the room across is only 376 / 680 = 0.553, so 0.553 is
  // used.
  const double s =
      std::clamp(std::min(room, std::min(viewport.x, viewport.y) / DESIGN_HEIGHT), 0.3, 2.0);
  place(ui::AnchorPreset::CENTER, PANEL_SIZE * s + Vec2{0.0, TITLE_HEIGHT});
  set_font_scale(s);
  const double column_width = (PANEL_SIZE.x - 2 * 24 - FIRST_COLUMN) / COLUMNS;
  auto at = [s](ui::Control& c, double x, double y, double w, double h) {
    c.place(ui::AnchorPreset::TOP_LEFT, Vec2{w, h} * s, Vec2{x, y} * s);
    c.set_font_scale(s);
  };
  for (int column = 0; column < COLUMNS; ++column)
    at(*labels_[static_cast<size_t>(column)], 24 + FIRST_COLUMN + column * column_width, TOP,
       column_width, ROW_HEIGHT);
  for (int row = 0; row < ROWS; ++row) {
    const double y = TOP + (row + 1) * ROW_HEIGHT;
    at(*labels_[static_cast<size_t>(COLUMNS + row)], 24, y, FIRST_COLUMN, ROW_HEIGHT);
    for (int column = 0; column < COLUMNS; ++column)
      at(*cells_[static_cast<size_t>(row)][static_cast<size_t>(column)],
         24 + FIRST_COLUMN + column * column_width, y, column_width, ROW_HEIGHT);
  }
  // Starts at 52 + 7 * 36 = 304 units, directly under the last row, which starts at 268.
  at(*lbl_empty_, 24, TOP + (ROWS + 1) * ROW_HEIGHT, PANEL_SIZE.x - 48, ROW_HEIGHT);
  btn_reset_->place(ui::AnchorPreset::BOTTOM_LEFT, BUTTON_SIZE * s, Vec2{24, 18} * s);
  btn_reset_->set_font_scale(s);
  btn_back_->place(ui::AnchorPreset::BOTTOM_RIGHT, BUTTON_SIZE * s, Vec2{24, 18} * s);
  btn_back_->set_font_scale(s);
}

// The columns follow the same list as the heads in build, so each figure stands under its own
// level.
void StatisticsPanel::show_stats(const PlayerStats& stats) {
  for (int row = 0; row < ROWS; ++row)
    for (int column = 0; column < COLUMNS; ++column)
      cells_[static_cast<size_t>(row)][static_cast<size_t>(column)]->set_text(
          figure(stats.of(CPU_SPEEDS_GENTLEST_FIRST[column]), row));
  lbl_empty_->set_visible(stats.empty());
  btn_reset_->set_disabled(stats.empty());
}

// The search stops at the last column, so a level not found before it reads that one. A row
// outside 0 to 5 throws std::out_of_range.
const std::string& StatisticsPanel::cell(int row, CpuSpeed level) const {
  int column = 0;
  while (column < COLUMNS - 1 && CPU_SPEEDS_GENTLEST_FIRST[column] != level) ++column;
  return cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column))->text();
}

// Reading the file at each opening brings in rounds recorded since the last one. Outside the tree
// the notice and the fitting are skipped, and the panel keeps the size it had. Fitting comes
// before showing, so the panel does not appear at an old size.
void StatisticsPanel::open() {
  const PlayerStats stats = PlayerStats::load();
  if (stats.damaged_notice() && is_inside_tree())
    notify_player(get_tree(), *stats.damaged_notice());
  show_stats(stats);
  if (is_inside_tree()) fit(get_tree().viewport_size());
  show();
}

void StatisticsPanel::process(double /*dt*/) {
  if (visible()) fit(get_tree().viewport_size());
}

void StatisticsPanel::close() {
  // The question is taken down with the panel, and both are hidden before listeners hear `closed`.
  reset_dialog_->hide();
  hide();
  closed.emit();
}

void StatisticsPanel::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  // While the question is asked, Escape is left to the dialog. Repeats from a held key are
  // ignored, and the null test has to come before the key's fields are read, since other kinds of
  // event also arrive here.
  if (!visible() || reset_dialog_->is_asking() || !key || !key->pressed || key->echo ||
      key->key_name != "Escape")
    return;
  event.set_handled();
  close();
}

}  // namespace vorlin
