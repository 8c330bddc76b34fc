// What a round and a match came to, in words for the tally's panel: who won the round, the
// running totals, who won the match, and the deal that a start with --seed plays again.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/panel.hpp"
#include "game/play/round_end.hpp"
#include "game/seats.hpp"

namespace vorlin {

class HudLayout;

namespace ui {
class Button;
class Label;
}  // namespace ui

// What the panel shows, in seat-list order.
struct RoundResult {
  std::array<std::string, SEAT_COUNT> names;  // "You" for the local player's seat
  // The local player's seat: told apart by place, since another player may go by "You" too.
  std::optional<size_t> you;
  RoundScores scores{};
  std::array<int, SEAT_COUNT> totals{};  // the match's running totals, this round included
  int round = 1;
  int target = 50;
  std::optional<size_t> match_winner;
  std::string deal;                           // the table's seed text
  std::array<std::string, SEAT_COUNT> seeds;  // each seat's deck seed
};

// "You win!" (when `you`, the local player's seat, leads alone), "Player 3 wins", or, with a
// shared best total, "You and Player 3 tie".
std::string round_winner_text(const std::array<std::string, SEAT_COUNT>& names,
                              const RoundScores& scores, std::optional<size_t> you);
// "You win the match!", "Player 3 wins the match!", or what the match is played to.
std::string match_text(const RoundResult& result);

// The panel at the tally's end: headline, one row per seat (round score and match total), the
// match line, the deal's seeds, and the button that leads on.
class RoundResultPanel : public ui::Panel {
 public:
  explicit RoundResultPanel(HudLayout& layout);

  void show_result(const RoundResult& result);
  // The button stands still and says why: the next table is not this peer's to deal.
  void show_waiting(const std::string& text);

  ui::Label& headline() const { return *headline_; }
  ui::Label& deal_line() const { return *deal_line_; }
  // A seat's row: its name, its score this round, its match total.
  struct Row {
    ui::Label* name = nullptr;
    ui::Label* round = nullptr;
    ui::Label* match = nullptr;
  };
  const Row& row(size_t seat) const { return rows_.at(seat); }
  // "Next round", or "New match" once the match is won.
  ui::Button& next_button() const { return *next_button_; }

  Signal<> next_round;  // the button, while the match goes on
  Signal<> new_match;   // the button, once it is won

 private:
  ui::Label* headline_ = nullptr;
  std::array<Row, SEAT_COUNT> rows_{};
  ui::Label* match_line_ = nullptr;
  ui::Label* deal_line_ = nullptr;
  ui::Button* next_button_ = nullptr;
  bool match_over_ = false;
};

}  // namespace vorlin
