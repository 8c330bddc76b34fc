// The ways off the table and the pause between: the pause menu's wipe, Back to start, Restart,
// Main menu, and the way on to the next table. Only one way out is ever taken; the others then
// do nothing.
#pragma once

#include <functional>
#include <string_view>

#include "engine/time/task.hpp"

namespace vorlin {

class Node3D;
class PlayerPointer;
class TableHud;

class TableExits {
 public:
  static constexpr double MENU_WIPE = 0.1;
  static constexpr double LEAVING_WIPE = 2.0;
  static constexpr double NEXT_ROUND_WIPE = 0.6;

  // `clear_display` makes the round's darkened display clear again on the way out.
  TableExits(Node3D& table, TableHud& hud, PlayerPointer* pointer,
             std::function<void()> clear_display);

  // Whether one of the table's exits has begun to leave it.
  bool leaving() const { return leaving_; }

  void toggle_pause();
  void back_to_game();
  void back_to_start();
  void restart();
  void main_menu();
  // The pause menu closes (behind its wipe), then `end` ends the round.
  Task close_menu_then(std::function<void()> end);
  // A new match at this table, its totals forgotten.
  void new_match();
  // The next table of the match, which the match's count has already been told of.
  void next_table();
  // Starts leaving for `scene_path` (behind a wipe of `wipe` seconds when there is a wipe);
  // false when the table is already on its way out.
  bool leave_for(std::string_view scene_path, double wipe);

 private:
  // Records still queued and the match's seat list belong to this table.
  void empty_match_data();
  void menu_wipe_out();
  void menu_wipe_in();

  Node3D& table_;
  TableHud& hud_;
  PlayerPointer* pointer_;
  std::function<void()> clear_display_;
  bool leaving_ = false;
};

}  // namespace vorlin
