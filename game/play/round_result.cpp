/*
 * Words a finished round and match, and shows them in a panel with one button that leads on. The
 * caller passes a filled RoundResult to show_result, which derives every text from it and then
 * makes the panel visible. The constructor only builds and places the labels and button, so their
 * texts stay blank or provisional until then. match_over_, set by show_result, decides which of
 * the two signals a press emits.
 */
#include "game/play/round_result.hpp"

#include "engine/io/translate.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/label.hpp"
#include "game/play/hud_layout.hpp"
#include "game/play/match_tally.hpp"

namespace vorlin {

namespace {

constexpr Vec2 PANEL_SIZE{380.0, 330.0};
constexpr double SIDE = 22.0;
constexpr double ROW_HEIGHT = 30.0;
constexpr double COLUMN_WIDTH = 80.0;
// The name column runs from 22 to 178, this one to 258, and the match column from 270 to 350. That
// keeps the last column's right edge inside the side margin, which starts at 380 - 22 = 358.
constexpr double ROUND_COLUMN = 178.0;
constexpr double MATCH_COLUMN = 270.0;

// A negative number brings its own minus from to_string and zero stays bare, so 7, 0 and -5 read
// "+7", "0" and "-5".
std::string signed_number(int n) {
  return n > 0 ? "+" + std::to_string(n) : std::to_string(n);
}

}  // namespace

std::string round_winner_text(const std::array<std::string, SEAT_COUNT>& names,
                              const RoundScores& scores, std::optional<size_t> you) {
  std::array<int, SEAT_COUNT> totals{};
  for (size_t i = 0; i < scores.size(); ++i) totals[i] = scores[i].total();
  // Holds the seat indexes that share the best total, so its size alone tells a win, a shared lead
  // and a full tie apart.
  const std::vector<size_t> top = leaders(totals);
  if (top.size() == totals.size()) return tr("A tie all round");
  if (top.size() == 1) {
    // An empty `you` equals no index, so without a local seat the winner is always named.
    return top.front() == you ? std::string(tr("You win!"))
                              : fill_in(tr("{name} wins"), "{name}", names[top.front()]);
  }
  std::string text;
  for (size_t k = 0; k < top.size(); ++k) {
    // The last name is joined with "and", the earlier ones with commas: three leaders give "A, B
    // and C", two give "A and B".
    if (k) text += k + 1 == top.size() ? tr(" and ") : tr(", ");
    text += names[top[k]];
  }
  return fill_in(tr("{names} tie"), "{names}", text);
}

std::string match_text(const RoundResult& result) {
  if (result.match_winner) {
    const size_t winner = *result.match_winner;
    if (winner == result.you) return tr("You win the match!");
    return fill_in(tr("{name} wins the match!"), "{name}", result.names[winner]);
  }
  return fill_in(tr("First to {points} points wins the match"), "{points}",
                 std::to_string(result.target));
}

ui::Label& add_text(ui::Control& parent, HudLayout& layout, const std::string& name, Vec2 at,
                    Vec2 size, double font, ui::HAlign align) {
  auto& label = parent.add<ui::Label>(name);
  layout.place(label, ui::AnchorPreset::TOP_LEFT, size, at, font);
  label.set_align(align, ui::VAlign::CENTER);
  return label;
}

RoundResultPanel::RoundResultPanel(HudLayout& layout) : ui::Panel("RoundResultPanel") {
  using ui::HAlign;
  set_title_visible(false);
  set_mouse_filter(ui::MouseFilter::STOP);
  hide();
  const double inner = PANEL_SIZE.x - 2 * SIDE;

  headline_ = &add_text(*this, layout, "Headline", {SIDE, 12}, {inner, 40}, 1.35, HAlign::CENTER);
  headline_->set_bold(true);
  headline_->set_color(Color::hex("f5c542"));
  add_text(*this, layout, "RoundHeading", {ROUND_COLUMN, 56}, {COLUMN_WIDTH, 22}, 0.85,
           HAlign::RIGHT)
      .set_text(pgettext("the tally's column of this round's points", "Round"));
  add_text(*this, layout, "MatchHeading", {MATCH_COLUMN, 56}, {COLUMN_WIDTH, 22}, 0.85,
           HAlign::RIGHT)
      .set_text(pgettext("the tally's column of the match's points", "Match"));
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Rows start at 80, 110, 140 and 170, so the fourth ends at 200, just above the match line at
    // 206. A taller row would need the lines below moved too.
    const double y = 80 + ROW_HEIGHT * static_cast<double>(i);
    const std::string n = std::to_string(i + 1);
    rows_[i].name = &add_text(*this, layout, "Name" + n, {SIDE, y},
                              {ROUND_COLUMN - SIDE, ROW_HEIGHT}, 1.15, HAlign::LEFT);
    rows_[i].round = &add_text(*this, layout, "Round" + n, {ROUND_COLUMN, y},
                               {COLUMN_WIDTH, ROW_HEIGHT}, 1.15, HAlign::RIGHT);
    rows_[i].match = &add_text(*this, layout, "Match" + n, {MATCH_COLUMN, y},
                               {COLUMN_WIDTH, ROW_HEIGHT}, 1.15, HAlign::RIGHT);
  }
  match_line_ =
      &add_text(*this, layout, "MatchLine", {SIDE, 206}, {inner, 26}, 1.0, HAlign::CENTER);
  match_line_->set_color(ui::palette::ACCENT);
  deal_line_ = &add_text(*this, layout, "DealLine", {SIDE, 232}, {inner, 36}, 0.75, HAlign::CENTER);
  deal_line_->set_autowrap(true);
  deal_line_->set_color(ui::palette::TEXT_MUTED);

  next_button_ = &add<ui::Button>("BtnNextRound", tr("Next round"));
  layout.place(*next_button_, ui::AnchorPreset::CENTER_BOTTOM, {300, 44}, {0, 14}, 1.15);
  // The flag is read at the time of the press, so this single connection serves both the next
  // round and a new match.
  next_button_->pressed.connect(*this, [this] {
    if (match_over_) {
      new_match.emit();
    } else {
      next_round.emit();
    }
  });
  // Beside the tally's columns in a wide window, below them in a tall one.
  layout.on_scale([this, &layout](double s) {
    // The panel's own place() gets numbers already multiplied by s, while layout.place() above is
    // given unscaled ones. At s = 2 the panel is 760 by 660 with a margin of 32.
    if (layout.landscape()) {
      place(ui::AnchorPreset::CENTER_RIGHT, PANEL_SIZE * s, Vec2{16.0 * s, 0.0});
    } else {
      place(ui::AnchorPreset::CENTER_BOTTOM, PANEL_SIZE * s, Vec2{0.0, 16.0 * s});
    }
  });
}

// Sets every text before show(), so the panel does not appear with an earlier round's result. It
// may be called again for each round, since nothing is appended to what the labels held.
void RoundResultPanel::show_result(const RoundResult& result) {
  headline_->set_text(round_winner_text(result.names, result.scores, result.you));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const bool you = i == result.you;
    rows_[i].name->set_text(result.names[i]);
    rows_[i].round->set_text(signed_number(result.scores[i].total()));
    rows_[i].match->set_text(std::to_string(result.totals[i]));
    for (ui::Label* label : {rows_[i].name, rows_[i].round, rows_[i].match}) label->set_bold(you);
  }
  match_line_->set_text(match_text(result));
  std::string seeds;
  for (size_t i = 0; i < result.seeds.size(); ++i) seeds += (i ? " " : "") + result.seeds[i];
  // The wording follows whether there is a deal text: the shorter template has no {deal} mark, so
  // that mark is filled only when the text exists.
  std::string deal = result.deal.empty() ? tr("Round {round}\nSeats {seeds}")
                                         : tr("Round {round}, deal {deal}\nSeats {seeds}");
  deal = fill_in(std::move(deal), "{round}", std::to_string(result.round));
  if (!result.deal.empty()) deal = fill_in(std::move(deal), "{deal}", result.deal);
  deal_line_->set_text(fill_in(std::move(deal), "{seeds}", seeds));
  match_over_ = result.match_winner.has_value();
  next_button_->set_text(match_over_ ? tr("New match") : tr("Next round"));
  // Undoes the disabling by show_waiting, which would otherwise carry over into the next result.
  next_button_->set_disabled(false);
  show();
}

// Changes the button alone: the result stays on show and match_over_ keeps its value. The button
// remains disabled until the next show_result.
void RoundResultPanel::show_waiting(const std::string& text) {
  next_button_->set_text(text);
  next_button_->set_disabled(true);
}

}  // namespace vorlin
