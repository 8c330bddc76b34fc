// The table scene: four seats around the centre mat, the local player's pointer, the CPU
// opponents, two cameras, the clocks, the pause menu and the round's end. It seats the players
// offline or from the online match's seat list, so that the local player always sits nearest.
#pragma once

#include <array>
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
#include "game/play/next_deal.hpp"
#include "game/play/round_end.hpp"
#include "game/seats.hpp"

namespace vorlin {

class Camera3D;
class CenterPlayMat;
class ClipPlayer;
class Hand;
class CpuOpponent;
class Label3D;
class MatchTally;
class MeshInstance3D;
class OnlineMatch;
class PlayerPointer;
class RoundResultPanel;
class SeatBadges;

namespace ui {
class Button;
class Control;
class Label;
class Panel;
}  // namespace ui

class PlayGame : public Node3D, public RoundOverListener, public CustomRpcReceiver {
 public:
  static constexpr double OPENING_WIPE = 2.0;
  static constexpr double MENU_WIPE = 0.1;
  static constexpr double LEAVING_WIPE = 2.0;
  static constexpr double NEXT_ROUND_WIPE = 0.6;
  static constexpr double NOTICE_SECONDS = 10.0;

  struct Options {
    // Every seat, the near one too, is played by a CPU controller and nobody holds the
    // pointer: the headless simulator's table.
    bool all_cpu = false;
    // Online, the local player's seat too is played by a CPU controller, through the same road
    // as a person's moves: the headless arena's peers.
    bool cpu_plays_local_seat = false;
  };
  // Every peer sends the others its table's fingerprint when the round ends.
  static constexpr std::string_view DIGEST_METHOD = "table_digest";
  // The host's deal of the next table, to every peer once a round has ended.
  static constexpr std::string_view NEXT_DEAL_METHOD = "deal_next_round";
  // What a guest's "Next round" says: the host deals.
  static constexpr std::string_view WAITING_FOR_HOST_TEXT = "Waiting for the host";
  static constexpr std::string_view MATCH_ENDED_TEXT = "The match has ended";
  static constexpr std::string_view FORCE_END_TEXT = "Force end";
  static constexpr std::string_view HOST_ONLY_FORCE_END_TEXT = "Force end: host only";
  static constexpr std::string_view DIFFER_TEXT =
      "The online tables differ: this result may not match the other players' (tables differ)";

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
  void offer_force_end(bool offered);
  void change_camera(bool is_landscape);

  // --- Round's end ---
  bool round_end_started() const { return round_end_started_; }
  // The seat-list index of the seat that called the round's end; none before the end and for
  // a round ended by force.
  const std::optional<size_t>& round_caller() const { return round_caller_; }
  // The round of the match this table plays (1 without a match tally).
  int round_number() const;
  // The tally's scores, once the display has finished.
  const std::optional<RoundScores>& round_scores() const { return round_scores_; }
  // Raised when the totals are shown.
  Signal<> round_end_finished;
  // Every seat has been dealt and play is open at every seat.
  bool play_open() const { return dealt_seats_ == static_cast<int>(hand_nodes.size()); }
  // This table's fingerprint at the round's end (empty before), and whether another peer's
  // differed from it.
  const std::string& round_digest() const { return round_digest_; }
  bool tables_differ() const { return tables_differ_; }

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
  Camera3D& landscape_camera() const { return *landscape_camera_; }
  Camera3D& portrait_camera() const { return *portrait_camera_; }
  ClipPlayer& clip_player() const { return *clip_player_; }
  ui::Label& lbl_server() const { return *lbl_server_; }
  ui::Label& current_time_label() const { return *current_time_label_; }
  ui::Label& elapsed_time_label() const { return *elapsed_time_label_; }
  ui::Panel& pause_menu() const { return *pause_menu_; }
  ui::Button& btn_pause() const { return *btn_pause_; }
  ui::Button& main_button() const { return *main_button_; }
  ui::Button& btn_back_to_game() const { return *btn_back_to_game_; }
  ui::Button& btn_back_to_start() const { return *btn_back_to_start_; }
  ui::Button& btn_restart_game() const { return *btn_restart_game_; }
  ui::Button& btn_force_vorlin() const { return *btn_force_vorlin_; }
  const RoundEndDisplay& round_end_display() const { return display_; }
  RoundResultPanel& result_panel() const { return *result_panel_; }
  SeatBadges& seat_badges() const { return *seat_badges_; }
  // A line for the player about something that went wrong at set-up (an avatar that could not
  // be shown); hidden when there is nothing to say.
  ui::Label& notice_label() const { return *notice_label_; }
  // The layout of the table's screen controls, for controls that others add to it.
  HudLayout& hud_layout() { return layout_; }
  // Where lines for the player begin below the top band of clocks, badges and buttons, in
  // pixels at `scale`: the host's "Server" mark first, then the match's banner, then the
  // tables-differ warning, each a fixed step lower.
  double messages_top(double scale) const;
  static constexpr double SERVER_LINE = 34.0;
  static constexpr double BANNER_LINE = 92.0;
  // Pixels between the seat badges' band and the round's banner below it.
  static constexpr double BANNER_CLEARANCE = 8.0;
  // Whether one of the table's exits has begun to leave it; the others then do nothing.
  bool leaving() const { return leaving_; }

  void ready() override;
  void process(double dt) override;

 private:
  // The table of remote calls the table takes.
  void offer_calls();
  void build_scenery();
  void build_seats();
  void build_cameras();
  void build_round_end(Camera3D& camera);
  void build_hud();
  void build_clips();

  void set_up_online(OnlineMatch& match);
  void set_up_offline();
  void bind_cpu(CpuOpponent& cpu, Hand& seat);
  void rotate_seats(int local);
  void watch_window();
  void clear_overlay();
  void empty_match_data();
  // Starts leaving for `scene_path` (behind a wipe of `wipe` seconds when there is a wipe);
  // false when the table is already on its way out.
  bool leave_for(std::string_view scene_path, double wipe);
  void show_round_result(const RoundScores& scores);
  PlayerPointer* pointer() const;
  // Brings each camera as near as the window's shape allows while every seat stays in view;
  // the round's end puts them back where the layout has them, where its display is laid out.
  void frame_cameras();
  void unframe_cameras();
  // At the tally in a wide window: the landscape camera comes as near as it can while the
  // tally's columns stand whole between the window's left edge and the results panel.
  void frame_tally();
  // The local player's avatar, when it cannot be shown: the default picture instead, and why.
  void replace_unusable_avatar();
  // Online, each other human seat takes its player's lobby name and the default avatar (players'
  // own pictures are not sent); CPU seats keep theirs.
  void name_online_seats(const OnlineMatch& match);
  Task hide_notice_later();
  // The invisible wipe of the pause menu; without a wipe the pause switches at once.
  void pause_menu_wipe_out();
  void pause_menu_wipe_in();
  Task play_round_end_for(std::optional<size_t> caller);
  void _on_seat_dealt();
  void send_digest();
  // Online: the host deals the next table for every peer; a guest says it waits for the host.
  void deal_next_online();
  void receive_next_deal(const nlohmann::json& deal);
  // Goes on to the table the host dealt, once this table's tally is done.
  void open_next_deal();
  void compare_digest(std::int64_t table, const std::string& digest);

  Options options_;
  Node3D* cursor_marker_ = nullptr;
  CenterPlayMat* center_mat_ = nullptr;
  Camera3D* landscape_camera_ = nullptr;
  Camera3D* portrait_camera_ = nullptr;
  Node3D* landscape_spot_ = nullptr;
  Node3D* portrait_spot_ = nullptr;
  ClipPlayer* clip_player_ = nullptr;
  ui::Label* lbl_server_ = nullptr;
  ui::Label* current_time_label_ = nullptr;
  ui::Label* elapsed_time_label_ = nullptr;
  ui::Label* ready_label_ = nullptr;
  ui::Panel* pause_menu_ = nullptr;
  ui::Button* btn_pause_ = nullptr;
  ui::Button* main_button_ = nullptr;
  ui::Button* btn_back_to_game_ = nullptr;
  ui::Button* btn_back_to_start_ = nullptr;
  ui::Button* btn_restart_game_ = nullptr;
  ui::Button* btn_force_vorlin_ = nullptr;
  Node3D* round_end_root_ = nullptr;
  RoundResultPanel* result_panel_ = nullptr;
  SeatBadges* seat_badges_ = nullptr;
  ui::Label* notice_label_ = nullptr;
  Vec2 framed_for_{0.0};
  MatchTally* tally_ = nullptr;
  HudLayout layout_;
  RoundEndDisplay display_;
  bool leaving_ = false;
  bool round_end_started_ = false;
  std::optional<RoundScores> round_scores_;
  std::optional<size_t> round_caller_;
  ui::Label* differ_label_ = nullptr;
  int dealt_seats_ = 0;
  std::int64_t table_id_ = 0;
  std::string round_digest_;
  // Fingerprints other peers sent before this table's round had ended.
  std::vector<std::pair<std::int64_t, std::string>> early_digests_;
  bool tables_differ_ = false;
  // The table was set up from the match's seat list.
  bool online_table_ = false;
  // The host's deal of the next table, held until this table's tally is done.
  std::optional<NextDeal> next_deal_;
};

}  // namespace vorlin
