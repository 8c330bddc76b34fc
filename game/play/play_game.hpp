// The table scene: four seats around the centre mat, the local player's pointer, the CPU
// opponents, two cameras, the clocks, the pause menu and the round's end. It puts the table's
// parts together: who sits where (table_seating), the screen's controls (TableHud), the cameras
// (TableCameras), the round's end (TableRoundEnd), what the peers tell each other about a round
// (OnlineRounds) and the ways off the table (TableExits).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/node3d.hpp"
#include "engine/core/signal.hpp"
#include "engine/time/task.hpp"
#include "game/moves/round_over_listener.hpp"
#include "game/online/online_match.hpp"
#include "game/play/hud_layout.hpp"
#include "game/play/online_rounds.hpp"
#include "game/play/round_end.hpp"
#include "game/play/table_exits.hpp"
#include "game/play/table_hud.hpp"
#include "game/play/table_round_end.hpp"
#include "game/seats.hpp"

namespace vorlin {

class Camera3D;
class CenterPlayMat;
class ClipPlayer;
class ConfirmDialog;
class CpuOpponent;
class CpuSeats;
class Hand;
class MatchTally;
struct MoveStamp;
class PlayerPointer;
class RoundResultPanel;
class SeatBadges;
class TableCameras;

namespace ui {
class Button;
class Label;
class Panel;
}  // namespace ui

class PlayGame : public Node3D, public RoundOverListener, public CustomRpcReceiver {
 public:
  static constexpr double OPENING_WIPE = 2.0;
  static constexpr double MENU_WIPE = TableExits::MENU_WIPE;
  static constexpr double LEAVING_WIPE = TableExits::LEAVING_WIPE;
  static constexpr double NEXT_ROUND_WIPE = TableExits::NEXT_ROUND_WIPE;
  static constexpr double NOTICE_SECONDS = TableHud::NOTICE_SECONDS;

  struct Options {
    // Every seat, the near one too, is played by a CPU controller and nobody holds the
    // pointer: the headless simulator's table.
    bool all_cpu = false;
    // Online, the local player's seat too is played by a CPU controller, through the same road
    // as a person's moves: the headless arena's peers.
    bool cpu_plays_local_seat = false;
  };
  static constexpr std::string_view DIGEST_METHOD = OnlineRounds::DIGEST_METHOD;
  static constexpr std::string_view NEXT_DEAL_METHOD = OnlineRounds::NEXT_DEAL_METHOD;
  static constexpr std::string_view WAITING_FOR_HOST_TEXT = OnlineRounds::WAITING_FOR_HOST_TEXT;
  static constexpr std::string_view MATCH_ENDED_TEXT = OnlineRounds::MATCH_ENDED_TEXT;
  static constexpr std::string_view FORCE_END_TEXT = TableHud::FORCE_END_TEXT;
  static constexpr std::string_view HOST_ONLY_FORCE_END_TEXT = TableHud::HOST_ONLY_FORCE_END_TEXT;
  static constexpr std::string_view DIFFER_TEXT = TableHud::DIFFER_TEXT;

  explicit PlayGame(Options options);
  PlayGame() : PlayGame(Options{}) {}
  ~PlayGame() override;

  // --- State ---
  std::array<Hand*, SEAT_COUNT> hand_nodes{};  // Hands/Hand1 to Hands/Hand4, always in this order
  std::array<CpuOpponent*, SEAT_COUNT> hand_cpus{};  // Hands/HandCPU1 to Hands/HandCPU4
  double elapsed = 0.0;
  // The seat-list index of the local player's seat; none when no seat holds the pointer.
  std::optional<int> local_index;

  // --- Interfaces ---
  // Ends the round in the name of `seat`; with none (or a seat not at this table) the round
  // ends with nobody named as its caller.
  void round_over(Node* seat) override;
  // The pause menu's force end: the round ends and nobody called it. Online it ends for every
  // peer, through the host's order of moves; only the host may (a guest's menu does not offer
  // it).
  void end_round_by_force();
  // Whether the pause menu offers the force end; a guest at an online table is told it is the
  // host's.
  void offer_force_end(bool offered) { hud_->offer_force_end(offered); }
  void change_camera(bool is_landscape);

  // --- Round's end ---
  bool round_end_started() const { return round_end_->started(); }
  // The seat-list index of the seat that called the round's end; none before the end and for
  // a round ended by force.
  const std::optional<size_t>& round_caller() const { return round_end_->caller(); }
  // The round of the match this table plays (1 without a match tally).
  int round_number() const { return round_end_->round_number(); }
  // The tally's scores, once the display has finished.
  const std::optional<RoundScores>& round_scores() const { return round_end_->scores(); }
  // Raised when the totals are shown.
  Signal<> round_end_finished;
  // Every seat has been dealt and play is open at every seat.
  bool play_open() const { return dealt_seats_ == static_cast<int>(hand_nodes.size()); }
  // This table's fingerprint at the round's end (empty before), and whether another peer's
  // differed from it.
  const std::string& round_digest() const { return online_.round_digest(); }
  bool tables_differ() const { return online_.tables_differ(); }

  // --- Handlers of the table's controls ---
  void _on_btn_pause_pressed();
  void _on_btn_back_to_game_pressed();
  void _on_btn_back_to_start_pressed();
  void _on_btn_restart_game_pressed();
  Task _on_btn_force_vorlin_pressed();
  void _on_main_button_pressed();
  void _on_btn_next_round_pressed();
  void _on_btn_new_match_pressed();

  // --- Parts ---
  Node3D& cursor_marker() const { return *cursor_marker_; }
  CenterPlayMat& center_mat() const { return *center_mat_; }
  Camera3D& landscape_camera() const;
  Camera3D& portrait_camera() const;
  ClipPlayer& clip_player() const { return *clip_player_; }
  ui::Label& lbl_server() const { return hud_->lbl_server(); }
  ui::Label& current_time_label() const { return hud_->current_time_label(); }
  ui::Label& elapsed_time_label() const { return hud_->elapsed_time_label(); }
  ui::Panel& pause_menu() const { return hud_->pause_menu(); }
  ui::Button& btn_pause() const { return hud_->btn_pause(); }
  ui::Button& main_button() const { return hud_->main_button(); }
  ui::Button& btn_back_to_game() const { return hud_->btn_back_to_game(); }
  ui::Button& btn_back_to_start() const { return hud_->btn_back_to_start(); }
  ui::Button& btn_restart_game() const { return hud_->btn_restart_game(); }
  ui::Button& btn_force_vorlin() const { return hud_->btn_force_vorlin(); }
  const RoundEndDisplay& round_end_display() const { return round_end_->display(); }
  RoundResultPanel& result_panel() const { return hud_->result_panel(); }
  SeatBadges& seat_badges() const { return hud_->seat_badges(); }
  // A line for the player about something that went wrong at set-up (an avatar that could not
  // be shown); hidden when there is nothing to say.
  ui::Label& notice_label() const { return hud_->notice_label(); }
  // The layout of the table's screen controls, for controls that others add to it.
  HudLayout& hud_layout() { return hud_->layout(); }
  // Where lines for the player begin below the top band of clocks, badges and buttons, in
  // pixels at `scale`: the host's "Server" mark first, then the match's banner, then the
  // tables-differ warning, each a fixed step lower.
  double messages_top(double scale) const { return hud_->messages_top(scale); }
  static constexpr double SERVER_LINE = TableHud::SERVER_LINE;
  static constexpr double BANNER_LINE = TableHud::BANNER_LINE;
  // Pixels between the seat badges' band and the round's banner below it.
  static constexpr double BANNER_CLEARANCE = 8.0;
  // Whether one of the table's exits has begun to leave it; the others then do nothing.
  bool leaving() const;
  // Main menu, Restart and Back to start ask it while a match is at stake ("LeaveDialog").
  ConfirmDialog& leave_dialog() const;

  void ready() override;
  void process(double dt) override;

 private:
  // The table of remote calls the table takes.
  void offer_calls();
  void build_scenery();
  void build_seats();
  void build_parts();
  void tell_lost_race(const MoveStamp& mine, int first_seat);
  void open_seats();
  void _on_seat_dealt();
  bool online_table() const { return seated_table_id_ != 0; }
  bool match_at_stake() const;
  // Adds the local player's round to the statistics, where it counts.
  void count_round(const RoundScores& scores);

  Options options_;
  Node3D* cursor_marker_ = nullptr;
  CenterPlayMat* center_mat_ = nullptr;
  ClipPlayer* clip_player_ = nullptr;
  MatchTally* tally_ = nullptr;
  std::unique_ptr<CpuSeats> cpus_;
  std::unique_ptr<TableCameras> cameras_;
  std::unique_ptr<TableRoundEnd> round_end_;
  std::unique_ptr<TableHud> hud_;
  std::unique_ptr<TableExits> exits_;
  OnlineRounds online_;
  int dealt_seats_ = 0;
  std::int64_t seated_table_id_ = 0;
  double round_seconds_ = 0.0;  // the table's clock when the round's end was called
};

}  // namespace vorlin
