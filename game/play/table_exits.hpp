// The ways off the table and the pause between: the pause menu's wipe, Back to start, Restart,
// Main menu, and the way on to the next table. Only one way out is ever taken; the others then
// do nothing. While a match is at stake, the ways that end it ask first: offline the game stands
// still while the player answers, online the race goes on.
#pragma once

#include <functional>
#include <string_view>

#include "engine/io/translate.hpp"
#include "engine/time/task.hpp"

namespace vorlin {

class ConfirmDialog;
class Node3D;
class PlayerPointer;
class TableHud;

class TableExits {
 public:
  static constexpr double MENU_WIPE = 0.1;
  static constexpr double LEAVING_WIPE = 2.0;
  static constexpr double NEXT_ROUND_WIPE = 0.6;
  static constexpr std::string_view LEAVE_MATCH_TEXT =
      tr_noop("Leave this match? Its totals are lost.");
  static constexpr std::string_view LEAVE_ONLINE_TEXT = tr_noop("Leave the online match?");
  static constexpr std::string_view END_ROUND_TEXT =
      tr_noop("End this round now? It is scored as the cards lie.");

  // `clear_display` makes the round's darkened display clear again on the way out;
  // `match_at_stake` says whether leaving now would lose a match (the question is asked then).
  TableExits(Node3D& table, TableHud& hud, PlayerPointer* pointer,
             std::function<void()> clear_display, std::function<bool()> match_at_stake);

  // The question before Main menu, Restart and Back to start ("LeaveDialog").
  ConfirmDialog& leave_dialog() const { return *leave_dialog_; }

  // Whether one of the table's exits has begun to leave it.
  bool leaving() const { return leaving_; }

  void toggle_pause();
  void back_to_game();
  void back_to_start();
  void restart();
  void main_menu();
  // Once the player has said yes while a match is at stake, the pause menu closes (behind its
  // wipe) and `end` ends the round.
  // The task is the closing, when it began at once.
  Task close_menu_then(std::function<void()> end);
  // A new match at this table, its totals forgotten.
  void new_match();
  // The next table of the match, which the match's count has already been told of.
  void next_table();
  // Starts leaving for `scene_path` (behind a wipe of `wipe` seconds when there is a wipe);
  // false when the table is already on its way out.
  bool leave_for(std::string_view scene_path, double wipe);

 private:
  // What the question says and the button that agrees to it.
  struct Question {
    const char* title;
    std::string_view text;
    const char* yes;
  };
  // Goes at once when nothing is at stake, else once the player has said yes to `question`
  // (online, to the online one).
  void ask_then(const Question& question, const Question& online_question,
                std::function<void()> leave);
  void answered(bool leave);
  // Records still queued and the match's seat list belong to this table.
  void empty_match_data();
  void menu_wipe_out();
  void menu_wipe_in();

  Node3D& table_;
  TableHud& hud_;
  PlayerPointer* pointer_;
  std::function<void()> clear_display_;
  std::function<bool()> match_at_stake_;
  ConfirmDialog* leave_dialog_ = nullptr;
  std::function<void()> pending_leave_;
  // The question stopped the game, which goes on when the player stays.
  bool paused_for_question_ = false;
  bool leaving_ = false;
};

}  // namespace vorlin
