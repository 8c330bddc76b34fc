#include "game/play/round_result.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/label.hpp"
#include "game/play/hud_layout.hpp"
#include "game/play/match_tally.hpp"

namespace vorlin {

namespace {

constexpr Vec2 PANEL_SIZE{520.0, 330.0};
constexpr double ROW_HEIGHT = 30.0;

std::string signed_number(int n) {
  return n > 0 ? "+" + std::to_string(n) : std::to_string(n);
}

}  // namespace

std::string round_winner_text(const std::array<std::string, 4>& names, const RoundScores& scores) {
  std::array<int, 4> totals{};
  for (size_t i = 0; i < scores.size(); ++i) totals[i] = scores[i].total();
  const std::vector<size_t> top = leaders(totals);
  if (top.size() == 1) {
    const std::string& name = names[top.front()];
    return name == "You" ? "You win!" : name + " wins";
  }
  std::string text;
  for (size_t k = 0; k < top.size(); ++k) {
    if (k) text += k + 1 == top.size() ? " and " : ", ";
    text += names[top[k]];
  }
  return text + " tie";
}

std::string match_text(const RoundResult& result) {
  if (result.match_winner) {
    const std::string& name = result.names[*result.match_winner];
    return (name == "You" ? std::string("You win") : name + " wins") + " the match!";
  }
  return "First to " + std::to_string(result.target) + " points wins the match";
}

RoundResultPanel::RoundResultPanel(HudLayout& layout) : ui::Panel("RoundResultPanel") {
  set_title_visible(false);
  set_mouse_filter(ui::MouseFilter::STOP);
  hide();

  headline_ = &add<ui::Label>("Headline");
  layout.place(*headline_, ui::AnchorPreset::TOP_WIDE, {0, 44}, {20, 14}, 1.7);
  headline_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  headline_->set_bold(true);
  headline_->set_color(Color::hex("f5c542"));

  for (size_t i = 0; i < rows_.size(); ++i) {
    auto& row = add<ui::Label>("Row" + std::to_string(i + 1));
    layout.place(row, ui::AnchorPreset::TOP_WIDE, {0, ROW_HEIGHT},
                 {36, 70 + ROW_HEIGHT * static_cast<double>(i)}, 1.15);
    row.set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
    rows_[i] = &row;
  }

  match_line_ = &add<ui::Label>("MatchLine");
  layout.place(*match_line_, ui::AnchorPreset::TOP_WIDE, {0, 30}, {20, 196}, 1.1);
  match_line_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  match_line_->set_color(ui::palette::ACCENT);

  deal_line_ = &add<ui::Label>("DealLine");
  layout.place(*deal_line_, ui::AnchorPreset::TOP_WIDE, {0, 24}, {20, 228}, 0.8);
  deal_line_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  deal_line_->set_color(ui::palette::TEXT_MUTED);

  next_button_ = &add<ui::Button>("BtnNextRound", "Next round");
  layout.place(*next_button_, ui::AnchorPreset::CENTER_BOTTOM, {220, 46}, {0, 18}, 1.15);
  next_button_->pressed.connect(*this, [this] {
    if (match_over_) {
      new_match.emit();
    } else {
      next_round.emit();
    }
  });
  layout.place(*this, ui::AnchorPreset::CENTER_BOTTOM, PANEL_SIZE, {0, 24});
}

void RoundResultPanel::show_result(const RoundResult& result) {
  headline_->set_text("Round " + std::to_string(result.round) + ": " +
                      round_winner_text(result.names, result.scores));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const RoundScore& s = result.scores[i];
    rows_[i]->set_text(result.names[i] + ":  " + signed_number(s.total()) + " this round (+" +
                       std::to_string(s.played) + " played, -" + std::to_string(s.left) +
                       " left),  match " + std::to_string(result.totals[i]));
    rows_[i]->set_bold(result.names[i] == "You");
  }
  match_line_->set_text(match_text(result));
  std::string seeds;
  for (size_t i = 0; i < result.seeds.size(); ++i) seeds += (i ? " " : "") + result.seeds[i];
  deal_line_->set_text("Deal " + result.deal + "   seats " + seeds);
  match_over_ = result.match_winner.has_value();
  next_button_->set_text(match_over_ ? "New match" : "Next round");
  next_button_->set_visible(result.can_deal_next || match_over_);
  show();
}

}  // namespace vorlin
