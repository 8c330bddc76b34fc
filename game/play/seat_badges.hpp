// The table's overlay of who is where and how far each seat has come: one badge per seat with
// its portrait picture, its name ("You" for the local player) and the cards left in its score
// pile in large figures. The badges stand in a row across the top of the window.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/ui/panel.hpp"
#include "game/model/table_model.hpp"
#include "game/play/hud_layout.hpp"
#include "game/seats.hpp"

namespace vorlin {

class Hand;
class HudLayout;

namespace ui {
class Label;
class TextureRect;
}  // namespace ui

class SeatBadge : public ui::Panel {
 public:
  SeatBadge(std::string name, HudLayout& layout);

  // Takes the seat's name, colour and picture; `you` marks the local player's seat.
  void show_seat(const Hand& seat, bool you);
  // The cards left in the seat's score pile; none while it is still being dealt, when an empty
  // pile means nothing yet and "0 left" would read as a seat that has finished.
  void set_count(std::optional<int> cards_left);

  ui::Label& name_label() const { return *name_; }
  ui::Label& count_label() const { return *count_; }
  ui::TextureRect& avatar() const { return *avatar_; }

 private:
  ui::TextureRect* avatar_ = nullptr;
  ui::Label* name_ = nullptr;
  ui::Label* count_ = nullptr;
  ui::Label* caption_ = nullptr;
  std::optional<int> shown_count_ = -1;
};

class SeatBadges : public ui::Control {
 public:
  static constexpr double BADGE_WIDTH = 132.0;
  static constexpr double BADGE_HEIGHT = 58.0;
  static constexpr double GAP = 8.0;
  // Where the row stands: in a wide window between the clocks and the buttons, otherwise under
  // them. A window is wide enough when the clocks, the row and the buttons fit side by side.
  static constexpr double WIDE_TOP = 12.0;
  static constexpr double TALL_TOP = 100.0;
  static bool in_top_row(Vec2 viewport, double scale) {
    return viewport.x + 0.5 >= hud_scale::WIDE_ROW * scale;
  }

  explicit SeatBadges(HudLayout& layout);

  // Seats in seat-list order; the local player's badge comes first. The counts follow the
  // table's model from then on (`table`, none for a table without one: then the score piles).
  void bind(const std::array<Hand*, SEAT_COUNT>& seats, int local_index,
            const model::TableModel* table = nullptr);
  // Reads the score piles' counts.
  void refresh();
  // The height of the band at the top of the window that the overlay covers, in pixels.
  static double band_height(Vec2 viewport, double scale);

  SeatBadge& badge(size_t seat) const { return *badges_.at(seat); }

 private:
  std::array<SeatBadge*, SEAT_COUNT> badges_{};
  std::array<const Hand*, SEAT_COUNT> seats_{};
  const model::TableModel* table_ = nullptr;
  model::TableModel::Subscription table_notes_;
};

}  // namespace vorlin
