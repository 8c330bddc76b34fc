/*
 * Takes the player away from a running table, or holds it behind the pause menu, with a question
 * first when a match is at stake. A way out hands its steps to ask_then, which runs them at once
 * or keeps them in pending_leave_ until the dialog calls answered. The steps usually empty the
 * match data and then call leave_for, which sets leaving_; while that is set, further requests are
 * dropped. new_match and next_table ask nothing.
 */
#include "game/play/table_exits.hpp"

#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/table_hud.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/player_pointer.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"

namespace vorlin {

TableExits::TableExits(Node3D& table, TableHud& hud, PlayerPointer* pointer,
                       std::function<void()> clear_display, std::function<bool()> match_at_stake)
    : table_(table),
      hud_(hud),
      pointer_(pointer),
      clear_display_(std::move(clear_display)),
      match_at_stake_(std::move(match_at_stake)) {
  // Added after the table's own keys, so that Escape answers the question before it reaches
  // the pause menu.
  leave_dialog_ =
      &table.add<ConfirmDialog>("LeaveDialog", tr("Leave the table"),
                                tr(std::string(LEAVE_MATCH_TEXT)), tr("Leave"), tr("Stay"));
  // Both answers end in answered. The connections belong to the dialog but call into this object,
  // which must therefore last as long as the dialog can answer.
  leave_dialog_->accepted.connect(*leave_dialog_, [this] { answered(true); });
  leave_dialog_->declined.connect(*leave_dialog_, [this] { answered(false); });
}

namespace {

// The questions, each with the button that agrees to it.
constexpr const char* LEAVE_TITLE = tr_noop("Leave the table");
constexpr const char* LEAVE = tr_noop("Leave");

}  // namespace

// Runs `leave` now when nothing is at stake, else after a "yes". The online wording is chosen by
// the table's kind at the moment of asking.
void TableExits::ask_then(const Question& question, const Question& online_question,
                          std::function<void()> leave) {
  // A second request while the question stands is dropped, so it cannot replace the steps the
  // player is being asked about.
  if (leaving_ || leave_dialog_->is_asking()) return;
  if (!match_at_stake_()) {
    leave();
    return;
  }
  SceneTree& tree = table_.get_tree();
  const bool online = is_online_table(tree);
  const Question& asked = online ? online_question : question;
  leave_dialog_->reword(tr(asked.title), tr(std::string(asked.text)), tr(asked.yes));
  pending_leave_ = std::move(leave);
  // A held card would stay glued to the pointer behind the question.
  if (pointer_) pointer_->let_go();
  // An online table plays on behind the question. Offline, the flag records a pause made here; if
  // the tree was paused already, as behind the pause menu, it stays false and "Stay" leaves that
  // pause alone.
  paused_for_question_ = !online && !tree.is_paused();
  if (paused_for_question_) tree.set_paused(true);
  leave_dialog_->ask();
}

void TableExits::answered(bool leave) {
  // The steps and the flag are taken out before anything runs, so the steps find no question
  // pending and may start another.
  std::function<void()> go = std::move(pending_leave_);
  pending_leave_ = nullptr;
  const bool resume = paused_for_question_;
  paused_for_question_ = false;
  // On leaving, the pause is not lifted here: the steps see to it, as leave_for does when it goes
  // without a wipe.
  if (leave && go) {
    go();
    return;
  }
  if (resume) table_.get_tree().set_paused(false);
}

// Without a Changer there is no wipe, and the tree's pause is set directly; menu_wipe_in is the
// counterpart and lifts it.
void TableExits::menu_wipe_out() {
  if (auto* changer = table_.get_tree().find_singleton<Changer>()) {
    changer->Out(MENU_WIPE, "", 0.0);
  } else {
    table_.get_tree().set_paused(true);
  }
}

void TableExits::menu_wipe_in() {
  if (auto* changer = table_.get_tree().find_singleton<Changer>()) {
    changer->In(MENU_WIPE, 0.0);
  } else {
    table_.get_tree().set_paused(false);
  }
}

// Must run before leave_for when the match is over for this player. next_table leaves it out, so
// the match data carries over to the next table.
void TableExits::empty_match_data() {
  SceneTree& tree = table_.get_tree();
  // Records still queued belong to this table; applied after it has gone they find no table.
  if (auto* manager = tree.find_singleton<MoveManager>()) manager->clear();
  if (auto* match = tree.find_singleton<OnlineMatch>()) {
    match->leave_table();
    // With an empty object here read_seat_list finds no "hands" and returns none.
    match->match_data = nlohmann::json::object();
  }
}

// True means the change is under way or done. With a Changer and a wipe above zero the Changer is
// given the path; otherwise the scene changes here, after the menu is hidden and the pause lifted.
bool TableExits::leave_for(std::string_view scene_path, double wipe) {
  if (leaving_) {
    log_info("PlayGame: the table is already being left; the second way out is ignored");
    return false;
  }
  // Set before clear_display_ runs, so a way out taken from within that call is turned away.
  leaving_ = true;
  clear_display_();
  SceneTree& tree = table_.get_tree();
  const std::string path(scene_path);
  auto* changer = tree.find_singleton<Changer>();
  if (changer && wipe > 0.0) {
    changer->Out(wipe, path, 1.0);
    return true;
  }
  hud_.pause_menu().hide();
  tree.set_paused(false);
  if (!tree.change_scene(path)) {
    log_error("PlayGame: no scene \"", path, "\" to go to");
    // The table is still there, so the ways out are opened again; the display stays cleared.
    leaving_ = false;
    return false;
  }
  return true;
}

void TableExits::toggle_pause() {
  if (leaving_) return;
  ui::Panel& menu = hud_.pause_menu();
  // Fitted just before it opens, since the round may have moved on since the last time.
  if (!menu.visible()) hud_.fit_pause_menu_to_round();
  menu.set_visible(!menu.visible());
  if (menu.visible()) {
    // A card held when the game stops would stay glued to the pointer, whose release the
    // paused table never sees.
    if (pointer_) pointer_->let_go();
    menu_wipe_out();
  } else {
    menu_wipe_in();
  }
}

void TableExits::back_to_game() {
  if (leaving_) return;
  // Hides the menu whether or not it was open, where toggle_pause would open a closed one.
  hud_.pause_menu().hide();
  menu_wipe_in();
}

void TableExits::back_to_start() {
  ask_then({LEAVE_TITLE, LEAVE_MATCH_TEXT, LEAVE}, {LEAVE_TITLE, LEAVE_ONLINE_TEXT, LEAVE}, [this] {
    empty_match_data();
    leave_for(scene_paths::SPLASH_STARTER, 0.0);
  });
}

void TableExits::restart() {
  constexpr const char* RESTART = tr_noop("Restart");
  ask_then({tr_noop("Restart the match"), LEAVE_MATCH_TEXT, RESTART},
           {LEAVE_TITLE, LEAVE_ONLINE_TEXT, LEAVE}, [this] {
             empty_match_data();
             leave_for(scene_paths::TABLE, 0.0);
           });
}

namespace {

// `end` is taken by value so that it lives in the coroutine across the wait. The table and the
// menu are references and must outlast the wipe. `end` runs after the wipe, or at once after the
// pause is lifted when there is no Changer.
Task close_then(Node& table, ui::Panel& menu, double wipe_seconds, std::function<void()> end) {
  menu.hide();
  if (auto* changer = table.get_tree().find_singleton<Changer>()) {
    Task wipe = changer->In(wipe_seconds, 0.0);
    co_await wipe;
  } else {
    table.get_tree().set_paused(false);
  }
  end();
}

}  // namespace

// With nothing at stake the returned Task covers the wipe and `end`. When a question is asked, the
// Task is empty and `end` has not run yet, so waiting on it does not wait for the round's end.
Task TableExits::close_menu_then(std::function<void()> end) {
  if (leaving_ || leave_dialog_->is_asking()) return Task();
  if (!match_at_stake_()) return close_then(table_, hud_.pause_menu(), MENU_WIPE, std::move(end));
  const Question end_round{tr_noop("End the round"), END_ROUND_TEXT, tr_noop("End round")};
  // The same question serves both kinds of table, as this ends the round without leaving. The
  // lambda is mutable so that it can move `end` out, which is good for one call.
  ask_then(end_round, end_round, [this, end = std::move(end)]() mutable {
    close_then(table_, hud_.pause_menu(), MENU_WIPE, std::move(end));
  });
  return Task();
}

void TableExits::main_menu() {
  ask_then({LEAVE_TITLE, LEAVE_MATCH_TEXT, LEAVE}, {LEAVE_TITLE, LEAVE_ONLINE_TEXT, LEAVE}, [this] {
    empty_match_data();
    // The main menu when the program has one, else the start.
    const bool has_menu = table_.get_tree().has_scene(std::string(scene_paths::MAIN_MENU));
    leave_for(has_menu ? scene_paths::MAIN_MENU : scene_paths::SPLASH_STARTER, LEAVING_WIPE);
  });
}

// Starts over without a question, even if match_at_stake_ would say yes; the caller must be sure
// the old match may go.
void TableExits::new_match() {
  if (leaving_) return;
  empty_match_data();
  leave_for(scene_paths::TABLE, NEXT_ROUND_WIPE);
}

void TableExits::next_table() {
  if (leaving_) return;
  leave_for(scene_paths::TABLE, NEXT_ROUND_WIPE);
}

}  // namespace vorlin
