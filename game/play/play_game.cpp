#include "game/play/play_game.hpp"

#include <string>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "game/character/player_character.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/online_table_watch.hpp"
#include "game/play/round_stats.hpp"
#include "game/play/seat_badges.hpp"
#include "game/play/table_cameras.hpp"
#include "game/play/table_clips.hpp"
#include "game/play/table_digest.hpp"
#include "game/play/table_exits.hpp"
#include "game/play/table_framing.hpp"
#include "game/play/table_layout.hpp"
#include "game/play/table_seating.hpp"
#include "game/play/table_settings.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/cpu_seats.hpp"
#include "game/seat/hand.hpp"
#include "game/seat/player_pointer.hpp"
#include "game/shell/changer.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_table_scenery.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"

namespace vorlin {

using namespace table_layout;

PlayGame::PlayGame(Options options) : Node3D("main"), options_(options) {
  add_to_group(std::string(RoundOverListener::GROUP));
  offer_calls();
  set_process(true);
  build_scenery();
  build_seats();
  build_parts();
}

PlayGame::~PlayGame() = default;

void PlayGame::build_scenery() {
  auto& env = add<WorldEnvironment>();
  env.background_color = Color::hex("120d0a");
  env.ambient_energy = 0.55;
  auto& sun = add<DirectionalLight3D>("Sun");
  sun.set_rotation({-1.05, 0.35, 0.0});
  sun.energy = 0.8;
  add_card_table(*this, {.top_centre = TABLE_TOP, .size = TABLE_SIZE});
  // What the cards fall onto: its top face lies half a card below the piles' level, so a card
  // laid at a pile's height rests there.
  auto& top = add<StaticBody3D>("TableTop");
  top.add_box({TABLE_SIZE.x / 2.0, 0.1, TABLE_SIZE.y / 2.0},
              {0.0, -0.1 - CardBody::HEIGHT_SIZE / 2.0, 0.0});
  center_mat_ = &static_cast<CenterPlayMat&>(add_child(CenterPlayMat::build()));
}

void PlayGame::build_seats() {
  auto& hands = add<Node3D>("Hands");
  for (int i = 0; i < SEAT_COUNT; ++i) {
    auto& seat = hands.add<Hand>("Hand" + std::to_string(i + 1), i + 1);
    seat.set_position(SEATS[i].position);
    seat.set_rotation(SEATS[i].rotation);
    hand_nodes[i] = &seat;
  }
  for (int i = 0; i < SEAT_COUNT; ++i) {
    auto& cpu = hands.add<CpuOpponent>("HandCPU" + std::to_string(i + 1));
    cpu.center_mat = center_mat_;
    hand_cpus[i] = &cpu;
  }
  // The pace the player chose is read when the table opens.
  cpus_ = std::make_unique<CpuSeats>(hand_cpus, CpuPause{});
  cursor_marker_ = &add<PlayerPointer>("cursor_marker");
}

void PlayGame::build_parts() {
  cameras_ = std::make_unique<TableCameras>(*this);
  round_end_ = std::make_unique<TableRoundEnd>(*this, cameras_->landscape(), *center_mat_,
                                               round_end_finished);
  // The player's own character watches from the near right corner of the table. The headless
  // simulator has no player and nobody to look at it.
  if (!options_.all_cpu) {
    auto& body = add<PlayerCharacter>();
    body.set_position(CHARACTER_AT);
    body.set_rotation({0.0, CHARACTER_TURN, 0.0});
    body.set_scale(Vec3(CHARACTER_SCALE));
  }
  hud_ =
      std::make_unique<TableHud>(*this, *cpus_,
                                 TableHud::Actions{
                                     .pause = [this] { _on_btn_pause_pressed(); },
                                     .back_to_game = [this] { _on_btn_back_to_game_pressed(); },
                                     .back_to_start = [this] { _on_btn_back_to_start_pressed(); },
                                     .restart = [this] { _on_btn_restart_game_pressed(); },
                                     .force_end = [this] { _on_btn_force_vorlin_pressed(); },
                                     .main_menu = [this] { _on_main_button_pressed(); },
                                     .next_round = [this] { _on_btn_next_round_pressed(); },
                                     .new_match = [this] { _on_btn_new_match_pressed(); },
                                     .tally_shown = [this] { return round_scores().has_value(); },
                                 });
  exits_ = std::make_unique<TableExits>(
      *this, *hud_, dynamic_cast<PlayerPointer*>(cursor_marker_),
      [this] { round_end_->clear_overlay(); }, [this] { return match_at_stake(); });
  clip_player_ = &add<ClipPlayer>("AnimationPlayer");
  clip_player_->set_process_mode(ProcessMode::ALWAYS);
  add_table_clips(*clip_player_, hud_->ready_label(), *round_end_->display().banner);
}

// ---------------------------------------------------------------- set-up

void PlayGame::ready() {
  SceneTree& tree = get_tree();
  // The simulator seeds its own rounds and plays no match.
  tally_ = options_.all_cpu ? nullptr : tree.find_singleton<MatchTally>();
  if (tally_) tally_->open_table();
  cpus_->set_pace(cpu_pause_range(read_cpu_speed(tree.find_singleton<PlayerPrefs>())));
  const TableSeating seating{.seats = hand_nodes,
                             .pointer = cursor_marker_,
                             .cpus = cpus_.get(),
                             .hud = hud_.get(),
                             .all_cpu = options_.all_cpu,
                             .cpu_plays_local_seat = options_.cpu_plays_local_seat};
  auto* match = tree.find_singleton<OnlineMatch>();
  SeatedTable seated;
  if (match && !options_.all_cpu && !match->match_data.empty()) {
    seated = seat_online(seating, *match);
  } else {
    if (match) match->set_online(false);
    // Every offline table deals from the match's seed text, so each start deals afresh and a
    // start with the same --seed deals the same tables again.
    if (tally_) tree.rng().seed_from_text(tally_->deal_text());
    seated = seat_offline(seating);
  }
  local_index = seated.local_index;
  seated_table_id_ = seated.table_id;
  if (online_table() && match)
    add<OnlineTableWatch>(OnlineTableWatch::Table{
                              .hud = hud_.get(),
                              .seats = &hand_nodes,
                              .local_index = &local_index,
                              .cpus = cpus_.get(),
                              .round_ended = [this] { return round_end_started(); },
                              .gone_offline = [this] { offer_force_end(true); },
                          },
                          *match);
  round_end_->set_table({.seats = &hand_nodes,
                         .clips = clip_player_,
                         .cameras = cameras_.get(),
                         .hud = hud_.get(),
                         .tally = tally_,
                         .local_index = &local_index,
                         .banner_clearance = BANNER_CLEARANCE,
                         .on_started =
                             [this] {
                               round_seconds_ = elapsed;
                               online_.send_digest();
                             },
                         .after_finished = [this] { online_.open_next_deal(); },
                         .on_tallied = [this](const RoundScores& scores) { count_round(scores); }});
  online_.set_table({.sender = this,
                     .hud = hud_.get(),
                     .tally = tally_,
                     .table_id = seated.table_id,
                     .seats = seated.seats,
                     .fingerprint = [this] { return table_digest(*this); },
                     .tally_done = [this] { return round_scores().has_value(); },
                     .leaving = [this] { return leaving(); },
                     .open_table = [this] { exits_->next_table(); }});
  // Records still queued from an earlier table name the same paths as this one's cards and
  // piles; applied here they would move this table's cards. Records of this deal that came
  // early wait until every seat has been dealt.
  if (auto* manager = tree.find_singleton<MoveManager>()) manager->begin_table(seated.table_id);
  open_seats();
  replace_unusable_avatar(seating, seated);
  if (online_table() && match) name_online_seats(seating, seated, *match);
  auto* moves = tree.find_singleton<MoveManager>();
  hud_->seat_badges().bind(hand_nodes, local_index.value_or(-1),
                           moves ? &moves->table_model() : nullptr);
  if (moves)
    moves->lost_race.connect(
        *this, [this](const MoveStamp& mine, int first) { tell_lost_race(mine, first); });
  cameras_->watch_window(*this, tree);
  if (auto* changer = tree.find_singleton<Changer>()) changer->In(OPENING_WIPE, 1.0);
  clip_player_->queue(std::string(table_clips::READY));
  clip_player_->queue(std::string(table_clips::GO));
  if (!options_.all_cpu) show_help_at_first_table(*this);
}

// The player's card came too late for a centre pile: the pile says who was first, in that seat's
// colour, while the card flies home.
void PlayGame::tell_lost_race(const MoveStamp& mine, int first_seat) {
  const Hand* local = local_index ? hand_nodes[*local_index] : nullptr;
  if (!local || mine.client != local->name()) return;
  auto* pile = get_tree().root().get_node_as<Pile>(mine.to_pile_path);
  const auto first = static_cast<size_t>(first_seat);
  if (!pile || first >= hand_nodes.size() || !hand_nodes[first]) return;
  const Hand& winner = *hand_nodes[first];
  pile->view().show_notice(winner.player_name + " was first", Color::hex(Hand::HAND_COLORS[first]));
}

void PlayGame::open_seats() {
  for (Hand* seat : hand_nodes) {
    style_tally_labels(*seat->portrait);
    seat->opens_play_itself = false;
    seat->dealt.connect(*this, [this] { _on_seat_dealt(); });
    seat->after_ready();
  }
}

// Play opens at every seat in the same frame, and only once all four have been dealt: no seat
// moves against a table still being dealt, on this peer or, through the host, on any other.
void PlayGame::_on_seat_dealt() {
  if (++dealt_seats_ != static_cast<int>(hand_nodes.size())) return;
  for (Hand* seat : hand_nodes) seat->open_play();
  if (auto* manager = get_tree().find_singleton<MoveManager>()) manager->open_play();
}

void PlayGame::offer_calls() {
  offer_remote_methods({
      // Every peer sends its own table's fingerprint, so any player may.
      {std::string(DIGEST_METHOD), RemoteCallRule::any_player(),
       [this](const nlohmann::json& args) {
         if (!args.is_array() || args.size() != 2) return false;
         if (!args[0].is_number_integer() || !args[1].is_string()) {
           log_error("PlayGame: a table fingerprint wants a deal number and a text");
           return false;
         }
         online_.compare_digest(args[0].get<std::int64_t>(), args[1].get<std::string>());
         return true;
       }},
      // The host deals each next table.
      {std::string(NEXT_DEAL_METHOD), RemoteCallRule::host_only(),
       [this](const nlohmann::json& args) {
         if (!args.is_array() || args.size() != 1) return false;
         online_.receive_next_deal(args[0]);
         return true;
       }},
  });
}

// ---------------------------------------------------------------- the frame

Camera3D& PlayGame::landscape_camera() const {
  return cameras_->landscape();
}

Camera3D& PlayGame::portrait_camera() const {
  return cameras_->portrait();
}

void PlayGame::change_camera(bool is_landscape) {
  cameras_->change(is_landscape);
}

void PlayGame::process(double dt) {
  const Vec2 size = get_tree().viewport_size();
  hud_->layout().fit(size);
  if (!cameras_->framed_for(size)) {
    if (!round_end_started())
      cameras_->frame_table(size, SeatBadges::band_height(size, hud_->layout().scale()),
                            table_points(hand_nodes, *center_mat_));
    else if (round_scores())
      round_end_->frame_tally();
  }
  elapsed += dt;
  // The clocks are texts for the eye: a tree that draws nothing (the simulator) skips them.
  if (get_tree().frame_hooks()) hud_->show_clocks(elapsed);
}

// ---------------------------------------------------------------- the round's end

void PlayGame::round_over(Node* seat) {
  round_end_->end(seat);
}

// Only a person's own round at an offline table counts: the simulator's and the arena's rounds
// are played by the computer, and an online round's level is not the player's choice.
void PlayGame::count_round(const RoundScores& scores) {
  if (options_.all_cpu || options_.cpu_plays_local_seat || online_table() || !local_index ||
      is_online_table(get_tree()))
    return;
  const CpuSpeed level = read_cpu_speed(get_tree().find_singleton<PlayerPrefs>());
  record_round(get_tree(), round_record(scores, static_cast<size_t>(*local_index), level,
                                        round_seconds_, tally_));
}

void PlayGame::end_round_by_force() {
  auto* manager = get_tree().find_singleton<MoveManager>();
  if (!is_online_table(get_tree()) || !manager) {
    round_over(nullptr);
    return;
  }
  // Every peer ends the round at the same place in the host's order, so the tables agree.
  const Hand* own = hand_nodes[static_cast<size_t>(local_index.value_or(0))];
  manager->end_round_by_force(own->name());
}

// ---------------------------------------------------------------- controls

// Online the match goes on for the others whatever this table's state; offline a match is lost
// unless it has been won already. Nobody is asked at the simulator's table.
bool PlayGame::match_at_stake() const {
  if (options_.all_cpu) return false;
  if (online_table() && is_online_table(get_tree())) return true;
  return !(tally_ && tally_->match_winner());
}

ConfirmDialog& PlayGame::leave_dialog() const {
  return exits_->leave_dialog();
}

bool PlayGame::leaving() const {
  return exits_->leaving();
}

void PlayGame::_on_btn_pause_pressed() {
  exits_->toggle_pause();
}

void PlayGame::_on_btn_back_to_game_pressed() {
  exits_->back_to_game();
}

void PlayGame::_on_btn_back_to_start_pressed() {
  exits_->back_to_start();
}

void PlayGame::_on_btn_restart_game_pressed() {
  exits_->restart();
}

Task PlayGame::_on_btn_force_vorlin_pressed() {
  return exits_->close_menu_then([this] { end_round_by_force(); });
}

void PlayGame::_on_main_button_pressed() {
  exits_->main_menu();
}

void PlayGame::_on_btn_next_round_pressed() {
  if (leaving()) return;
  if (online_table()) {
    online_.deal_next();
    return;
  }
  if (!tally_ || !tally_->ask_next_round()) return;
  exits_->next_table();
}

void PlayGame::_on_btn_new_match_pressed() {
  if (leaving()) return;
  if (online_table()) {
    online_.deal_next();
    return;
  }
  exits_->new_match();
}

}  // namespace vorlin
