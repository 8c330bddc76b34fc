// "Play again with the same players", for the tally at a match's end: the button, then who has
// chosen it and for whom the table still waits. The new match begins when everyone still at the
// table has chosen (the computer takes the seats of those who left); PrivateTable raises
// `dealt` then.
#pragma once

#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "game/friends/private_table.hpp"

namespace vorlin {

class PlayerFaces;

namespace ui {
class Button;
class Label;
}  // namespace ui

class PlayAgainBox : public ui::Control {
 public:
  explicit PlayAgainBox(std::string name = "PlayAgainBox");

  // Follows `table` (and names players through `faces`, which may be null); both must outlive
  // the box's use of them (until stop()).
  void follow(PrivateTable& table, PlayerFaces* faces);
  void stop();

  ui::Button& btn_play_again() const { return *btn_play_again_; }
  ui::Label& lbl_waiting() const { return *lbl_waiting_; }

  // Shows the choices as they stand; `chose` whether this player has chosen.
  void show_view(const PrivateTableView& view, bool chose);

  // Lays the button and the line out in the box's width at `scale`.
  void fit(double scale);

 private:
  PrivateTable* table_ = nullptr;
  PlayerFaces* faces_ = nullptr;
  std::unique_ptr<Lifetime> watching_;
  ui::Button* btn_play_again_ = nullptr;
  ui::Label* lbl_waiting_ = nullptr;
};

// The line under the button: who is waited for, by name.
std::string play_again_status(const PrivateTableView& view, bool chose, const PlayerFaces* faces);

}  // namespace vorlin
