/*
 * Shows the "play again" button and a line telling who has chosen. A press goes to the followed
 * PrivateTable, whose `changed` signal brings the new state back to show_view(), so the button is
 * disabled by the table's answer and not by the press itself. The wording is made by
 * play_again_status(), which needs no widgets.
 */
#include "game/friends/play_again_box.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/label.hpp"
#include "game/friends/player_faces.hpp"

namespace vorlin {

namespace {

constexpr double BUTTON_HEIGHT = 46.0;
constexpr double LINE_HEIGHT = 30.0;

std::string name_of(const TablePlayer& player, const PlayerFaces* faces) {
  return faces ? faces->name_of(player.user_id, player.username) : player.username;
}

// Joins with commas and a last "and": three names give "A, B and C", two give "A and B", one
// stands alone.
std::string joined_names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

// An error takes precedence over the choices, and players who have left count on neither side.
// Before this player chooses, the line names those who have, as in "Ana and Ben want to play
// again."; afterwards it names those still undecided.
std::string play_again_status(const PrivateTableView& view, bool chose, const PlayerFaces* faces) {
  if (!view.error.empty()) return view.error;
  std::vector<std::string> chosen, waited;
  for (const TablePlayer& player : view.players) {
    if (!player.present) continue;
    (player.plays_again ? chosen : waited).push_back(name_of(player, faces));
  }
  if (!chose) {
    if (chosen.empty()) return "";
    return joined_names(chosen) + (chosen.size() == 1 ? " wants" : " want") + " to play again.";
  }
  if (waited.empty()) return "Everyone is in: dealing...";
  return "Waiting for " + joined_names(waited) + " to choose.";
}

PlayAgainBox::PlayAgainBox(std::string name) : Control(std::move(name)) {
  btn_play_again_ = &add<ui::Button>("BtnPlayAgain", "Play again with the same players");
  lbl_waiting_ = &add<ui::Label>("LblWaiting", "");
  lbl_waiting_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_waiting_->set_color(ui::palette::TEXT_MUTED);
  btn_play_again_->pressed.connect(*this, [this] {
    // There is no table before follow() or after stop(), and a press then does nothing.
    if (table_) table_->play_again();
  });
  fit(1.0);
}

void PlayAgainBox::follow(PrivateTable& table, PlayerFaces* faces) {
  table_ = &table;
  faces_ = faces;
  watching_ = std::make_unique<Lifetime>();
  // The handler uses `table_` unchecked, which holds because stop() ends the connection before
  // clearing the pointer.
  table.changed.connect(*watching_,
                        [this] { show_view(table_->view(), table_->chose_to_play_again()); });
  // The signal tells of later changes, so the present state is drawn here.
  show_view(table.view(), table.chose_to_play_again());
}

void PlayAgainBox::stop() {
  watching_.reset();
  table_ = nullptr;
  faces_ = nullptr;
}

void PlayAgainBox::show_view(const PrivateTableView& view, bool chose) {
  btn_play_again_->set_disabled(chose);
  lbl_waiting_->set_text(play_again_status(view, chose, faces_));
}

void PlayAgainBox::fit(double scale) {
  btn_play_again_->place(ui::AnchorPreset::TOP_WIDE, Vec2{0.0, BUTTON_HEIGHT * scale});
  btn_play_again_->set_font_scale(scale);
  lbl_waiting_->place(ui::AnchorPreset::TOP_WIDE, Vec2{0.0, LINE_HEIGHT * scale},
                      Vec2{0.0, (BUTTON_HEIGHT + 6.0) * scale});
  lbl_waiting_->set_font_scale(scale);
}

}  // namespace vorlin
