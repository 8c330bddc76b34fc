#include "game/play/play_game.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/time/waits.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/audio/sound_board.hpp"
#include "game/character/player_character.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/online_table_watch.hpp"
#include "game/play/round_result.hpp"
#include "game/play/seat_badges.hpp"
#include "game/play/seating.hpp"
#include "game/play/table_clips.hpp"
#include "game/play/table_digest.hpp"
#include "game/play/table_framing.hpp"
#include "game/play/table_layout.hpp"
#include "game/play/table_settings.hpp"
#include "game/presentation/swipe_detector.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/seat/player_pointer.hpp"
#include "game/seat/seat_label.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/clock_text.hpp"
#include "game/shell/window_watcher.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_table_scenery.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/portrait.hpp"

namespace vorlin {

namespace {

using namespace table_layout;

// Escape opens and closes the pause menu, also while the game is paused.
class PauseKey : public Node {
 public:
  explicit PauseKey(std::function<void()> on_escape)
      : Node("PauseKey"), on_escape_(std::move(on_escape)) {
    set_process_mode(ProcessMode::ALWAYS);
    set_process_input(true);
  }
  void input(InputEvent& event) override {
    const auto* key = event.as<KeyEvent>();
    if (!key || !key->pressed || key->echo || key->key_name != "Escape") return;
    event.set_handled();
    on_escape_();
  }

 private:
  std::function<void()> on_escape_;
};

// On a touch screen a sideways swipe at the tally moves between the results panel and the
// tally's own columns under it.
class TallySwipe : public Node {
 public:
  explicit TallySwipe(std::function<void()> on_sideways)
      : Node("TallySwipe"), on_sideways_(std::move(on_sideways)) {
    set_process_mode(ProcessMode::ALWAYS);
    set_process_input(true);
  }
  void input(InputEvent& event) override {
    const auto* swipe = event.as<InputEventSwipe>();
    if (!swipe || swipe->direction.x == 0.0) return;
    event.set_handled();
    on_sideways_();
  }

 private:
  std::function<void()> on_sideways_;
};

Label3D& add_heading(Node3D& parent, const char* name, const char* text) {
  auto& label = parent.add<Label3D>(name, text);
  label.set_font_size(56);
  label.set_pixel_size(0.006);
  label.billboard = true;
  label.outline_size = 8;
  label.modulate = Color::hex("f5c542");
  label.outline_modulate = Color::hex("1a0f05");
  label.set_visible(false);
  return label;
}

ui::Label& add_badge(HudLayout& layout, ui::Control& parent, const char* name, Vec2 margin) {
  auto& label = parent.add<ui::Label>(name);
  layout.place(label, ui::AnchorPreset::TOP_LEFT, {220, 34}, margin, 1.1);
  label.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  label.set_background(Color{0.0, 0.0, 0.0, 0.55});
  label.set_shadow(true);
  return label;
}

// The tally writes its counts beside the lined-up portraits, high above the table: they face
// the camera and stand over the cards they count, large enough to read from either camera.
void style_tally_labels(Portrait& portrait) {
  for (Label3D* label :
       {&portrait.center_mat_score(), &portrait.score_pile_score(), &portrait.total_score()}) {
    label->billboard = true;
    label->no_depth_test = true;
    label->set_font_size(60);
    label->set_pixel_size(0.005);
    label->modulate = Color::hex("ffffff");
    label->outline_size = 10;
    label->outline_modulate = Color::hex("101010");
  }
  portrait.total_score().modulate = Color::hex("f5c542");
}

}  // namespace

PlayGame::PlayGame(Options options) : Node3D("main"), options_(options) {
  add_to_group(std::string(RoundOverListener::GROUP));
  offer_calls();
  set_process(true);
  build_scenery();
  build_seats();
  build_cameras();
  build_hud();
  build_clips();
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
  cursor_marker_ = &add<PlayerPointer>("cursor_marker");
}

void PlayGame::build_cameras() {
  landscape_camera_ = &add<Camera3D>("LandscapeCamera");
  landscape_camera_->set_position(LANDSCAPE_CAMERA_AT);
  landscape_camera_->look_at(LANDSCAPE_CAMERA_LOOK);
  landscape_camera_->set_fov(LANDSCAPE_FOV);
  portrait_camera_ = &add<Camera3D>("PortraitCamera");
  portrait_camera_->set_position(PORTRAIT_CAMERA_AT);
  portrait_camera_->look_at(PORTRAIT_CAMERA_LOOK);
  portrait_camera_->set_fov(PORTRAIT_FOV);
  // The markers hang below their cameras; their world places are those of the layout.
  landscape_spot_ = &landscape_camera_->add<Node3D>("PortraitSpot");
  landscape_spot_->set_global_position(LANDSCAPE_PORTRAIT_SPOT);
  portrait_spot_ = &portrait_camera_->add<Node3D>("PortraitSpot");
  portrait_spot_->set_global_position(PORTRAIT_PORTRAIT_SPOT);
  build_round_end(*landscape_camera_);
}

// The display's parent cancels its camera's transform, so that its children stand in table
// coordinates, where the tally's world positions are reckoned.
void PlayGame::build_round_end(Camera3D& camera) {
  round_end_root_ = &camera.add<Node3D>("RoundEnd");
  round_end_root_->set_global_transform(Transform{});

  auto& banner = round_end_root_->add<Label3D>("RoundEndLabel");
  banner.set_font_size(72);
  banner.set_pixel_size(0.008);
  banner.billboard = true;
  banner.no_depth_test = true;
  banner.outline_size = 12;
  banner.modulate = Color::hex("f5c542");
  banner.outline_modulate = Color::hex("1a0f05");
  banner.set_visible(false);
  auto& spot = round_end_root_->add<Node3D>("RoundEndSpot");
  spot.set_position(ROUND_END_SPOT);

  auto material = Material::make(round_end::CLEAR);
  material->transparent = true;
  material->unshaded = true;
  material->double_sided = true;
  material->render_priority = -10;
  auto& overlay =
      round_end_root_->add<MeshInstance3D>("RoundOverMesh", Mesh::plane(OVERLAY_SIZE), material);
  overlay.set_position({0.0, OVERLAY_HEIGHT, 0.0});

  display_.banner = &banner;
  display_.banner_spot = &spot;
  display_.overlay = &overlay;
  display_.played_heading = &add_heading(*round_end_root_, "PlayedCardsLabel", "Played");
  display_.left_heading = &add_heading(*round_end_root_, "VorlinPileLabel", "Left");
  display_.total_heading = &add_heading(*round_end_root_, "RoundTotalLabel", "Total");
  display_.center_mat = center_mat_;

  // The player's own character watches from the near right corner of the table. The headless
  // simulator has no player and nobody to look at it.
  if (!options_.all_cpu) {
    auto& body = add<PlayerCharacter>();
    body.set_position(CHARACTER_AT);
    body.set_rotation({0.0, CHARACTER_TURN, 0.0});
    body.set_scale(Vec3(CHARACTER_SCALE));
  }
}

void PlayGame::build_hud() {
  auto& hud = add<ui::Control>("Hud");
  hud.place(ui::AnchorPreset::FULL_RECT);
  current_time_label_ = &add_badge(layout_, hud, "CurrentTimeLabel", {16, 16});
  elapsed_time_label_ = &add_badge(layout_, hud, "ElapsedTimeLabel", {16, 56});
  current_time_label_->set_text(time_of_day_text());
  elapsed_time_label_->set_text(elapsed_text(0.0));

  lbl_server_ = &hud.add<ui::Label>("LblServer");
  // Under the top band, where it stands clear of the badges in a wide and a tall window.
  layout_.on_scale([this](double s) {
    lbl_server_->place(ui::AnchorPreset::TOP_LEFT, Vec2{220, 30} * s, {16 * s, messages_top(s)});
    lbl_server_->set_font_scale(s);
  });
  lbl_server_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  lbl_server_->set_bold(true);
  lbl_server_->set_shadow(true);
  lbl_server_->set_color(ui::palette::ACCENT);

  main_button_ = &hud.add<ui::Button>("MainButton", "Main menu");
  layout_.place(*main_button_, ui::AnchorPreset::TOP_RIGHT, {150, 44}, {16, 16});
  main_button_->pressed.connect(*this, [this] { _on_main_button_pressed(); });
  // Leaving must work from the paused table too (the pause menu, the tally), or the button
  // would sit there dead.
  main_button_->set_process_mode(ProcessMode::ALWAYS);

  btn_pause_ = &hud.add<ui::Button>("BtnPause", "Pause");
  layout_.place(*btn_pause_, ui::AnchorPreset::TOP_RIGHT, {110, 44}, {178, 16});
  btn_pause_->set_process_mode(ProcessMode::ALWAYS);
  btn_pause_->pressed.connect(*this, [this] { _on_btn_pause_pressed(); });

  differ_label_ = &hud.add<ui::Label>("TablesDifferLabel");
  // Below the match's banner, and clear of the results panel at the bottom of a tall window.
  layout_.on_scale([this](double s) {
    const double width = std::min(620.0 * s, layout_.viewport().x - 32.0 * s);
    differ_label_->place(ui::AnchorPreset::CENTER_TOP, {width, 56.0 * s},
                         {0.0, messages_top(s) + (SERVER_LINE + BANNER_LINE) * s});
    differ_label_->set_font_scale(0.95 * s);
  });
  differ_label_->set_autowrap(true);
  differ_label_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  differ_label_->set_background(Color{0.45, 0.0, 0.0, 0.8});
  differ_label_->set_shadow(true);
  differ_label_->set_text(std::string(DIFFER_TEXT));
  differ_label_->set_visible(false);

  ready_label_ = &hud.add<ui::Label>("ReadyLabel");
  layout_.place(*ready_label_, ui::AnchorPreset::CENTER, {600, 120}, {0, 0}, 4.0);
  ready_label_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  ready_label_->set_bold(true);
  ready_label_->set_shadow(true);
  ready_label_->set_color(Color::hex("f5c54200"));

  seat_badges_ = &hud.add<SeatBadges>(layout_);

  notice_label_ = &hud.add<ui::Label>("NoticeLabel");
  layout_.place(*notice_label_, ui::AnchorPreset::CENTER_BOTTOM, {560, 56}, {0, 16}, 0.95);
  notice_label_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  notice_label_->set_autowrap(true);
  notice_label_->set_background(Color{0.35, 0.05, 0.05, 0.85});
  notice_label_->hide();

  result_panel_ = &hud.add<RoundResultPanel>(layout_);
  result_panel_->set_process_mode(ProcessMode::ALWAYS);
  result_panel_->next_round.connect(*this, [this] { _on_btn_next_round_pressed(); });
  result_panel_->new_match.connect(*this, [this] { _on_btn_new_match_pressed(); });

  pause_menu_ = &hud.add<ui::Panel>("PauseMenu");
  pause_menu_->set_title("Paused");
  pause_menu_->set_title_visible(true);
  pause_menu_->set_process_mode(ProcessMode::ALWAYS);
  pause_menu_->hide();
  auto& list = pause_menu_->add<ui::VBoxContainer>("Buttons");
  list.place(ui::AnchorPreset::FULL_RECT);
  auto add_menu_button = [&list](const char* name, const char* text) -> ui::Button& {
    return list.add<ui::Button>(name, text);
  };
  btn_back_to_game_ = &add_menu_button("BtnBackToGame", "Back to game");
  btn_back_to_start_ = &add_menu_button("BtnBackToStart", "Back to start");
  btn_restart_game_ = &add_menu_button("BtnRestartGame", "Restart");
  btn_force_vorlin_ = &add_menu_button("BtnForceVorlin", FORCE_END_TEXT.data());
  btn_back_to_game_->pressed.connect(*this, [this] { _on_btn_back_to_game_pressed(); });
  btn_back_to_start_->pressed.connect(*this, [this] { _on_btn_back_to_start_pressed(); });
  btn_restart_game_->pressed.connect(*this, [this] { _on_btn_restart_game_pressed(); });
  btn_force_vorlin_->pressed.connect(*this, [this] { _on_btn_force_vorlin_pressed(); });

  add<PauseKey>([this] { _on_btn_pause_pressed(); });
  add_pause_menu_settings(*this, *pause_menu_, list);
  // The menu is as tall as its buttons, whoever added them, at every scale.
  layout_.on_scale([this, &list](double s) {
    constexpr double BUTTON = 52.0, GAP = 14.0, EDGE = 24.0, SIDE = 28.0, WIDTH = 380.0;
    constexpr double TITLE = 70.0;  // the "Paused" title bar above the buttons' area
    double buttons = 0.0;
    for (const auto& child : list.children()) {
      if (auto* button = dynamic_cast<ui::Button*>(child.get())) {
        button->set_size({0, BUTTON * s});
        button->set_font_scale(1.1 * s);
        ++buttons;
      }
    }
    list.set_offsets(SIDE * s, EDGE * s, -SIDE * s, -EDGE * s);
    list.set_separation(GAP * s);
    const double height = TITLE + 2 * EDGE + buttons * BUTTON + std::max(buttons - 1.0, 0.0) * GAP;
    pause_menu_->place(ui::AnchorPreset::CENTER, Vec2{WIDTH, height} * s);
  });
  add<SwipeDetector>().set_process_mode(ProcessMode::ALWAYS);
  add<TallySwipe>([this] {
    if (round_scores_) result_panel_->set_visible(!result_panel_->visible());
  });
}

void PlayGame::build_clips() {
  clip_player_ = &add<ClipPlayer>("AnimationPlayer");
  clip_player_->set_process_mode(ProcessMode::ALWAYS);
  add_table_clips(*clip_player_, *ready_label_, *display_.banner);
}

// ---------------------------------------------------------------- set-up

void PlayGame::ready() {
  SceneTree& tree = get_tree();
  // The simulator seeds its own rounds and plays no match.
  tally_ = options_.all_cpu ? nullptr : tree.find_singleton<MatchTally>();
  if (tally_) tally_->open_table();
  auto* match = tree.find_singleton<OnlineMatch>();
  if (match && !options_.all_cpu && !match->match_data.empty()) {
    set_up_online(*match);
  } else {
    if (match) match->set_online(false);
    // Every offline table deals from the match's seed text, so each start deals afresh and a
    // start with the same --seed deals the same tables again.
    if (tally_) tree.rng().seed_from_text(tally_->deal_text());
    set_up_offline();
  }
  // Records still queued from an earlier table name the same paths as this one's cards and
  // piles; applied here they would move this table's cards. Records of this deal that came
  // early wait until every seat has been dealt.
  if (auto* manager = tree.find_singleton<MoveManager>()) manager->begin_table(table_id_);
  for (Hand* seat : hand_nodes) {
    style_tally_labels(*seat->portrait);
    seat->opens_play_itself = false;
    seat->dealt.connect(*this, [this] { _on_seat_dealt(); });
    seat->after_ready();
  }
  replace_unusable_avatar();
  if (online_table_ && match) name_online_seats(*match);
  seat_badges_->bind(hand_nodes, local_index.value_or(-1));
  watch_window();
  if (auto* changer = tree.find_singleton<Changer>()) changer->In(OPENING_WIPE, 1.0);
  clip_player_->queue(std::string(table_clips::READY));
  clip_player_->queue(std::string(table_clips::GO));
  if (!options_.all_cpu) show_help_at_first_table(*this);
}

void PlayGame::set_up_offline() {
  if (options_.all_cpu) {
    bind_cpu(*hand_cpus[0], *hand_nodes[0]);
  } else {
    hand_nodes[0]->cursor = cursor_marker_;
    local_index = 0;
  }
  for (size_t i = 1; i < hand_nodes.size(); ++i) bind_cpu(*hand_cpus[i], *hand_nodes[i]);
}

void PlayGame::set_up_online(OnlineMatch& match) {
  const std::optional<SeatList> seats = read_seat_list(match.match_data);
  if (!seats) {
    log_error(
        "PlayGame: the match data holds no usable list of four seats (\"hands\"); "
        "the table opens offline");
    match.set_online(false);
    set_up_offline();
    return;
  }
  match.set_online(true);
  online_table_ = true;
  table_id_ = table_id_of(*seats);
  add<OnlineTableWatch>(*this, match);
  const bool host = match.is_network_server();
  size_t next_cpu = 0;
  for (size_t i = 0; i < seats->size(); ++i) {
    const SeatEntry& entry = (*seats)[i];
    Hand& seat = *hand_nodes[i];
    seat.my_info = {{"seed", entry.seed}, {"id", entry.id}};
    if (entry.id == match.get_my_session_id()) {
      local_index = static_cast<int>(i);
      if (!options_.cpu_plays_local_seat) seat.cursor = cursor_marker_;
    }
    if (host) {
      lbl_server_->set_text("Server");
      if (entry.is_cpu() && next_cpu < hand_cpus.size()) bind_cpu(*hand_cpus[next_cpu++], seat);
    }
  }
  if (!host) offer_force_end(false);
  if (options_.cpu_plays_local_seat && local_index && next_cpu < hand_cpus.size())
    bind_cpu(*hand_cpus[next_cpu++], *hand_nodes[static_cast<size_t>(*local_index)]);
  if (local_index && *local_index != 0) rotate_seats(*local_index);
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
         compare_digest(args[0].get<std::int64_t>(), args[1].get<std::string>());
         return true;
       }},
      // The host deals each next table.
      {std::string(NEXT_DEAL_METHOD), RemoteCallRule::host_only(),
       [this](const nlohmann::json& args) {
         if (!args.is_array() || args.size() != 1) return false;
         receive_next_deal(args[0]);
         return true;
       }},
  });
}

void PlayGame::send_digest() {
  round_digest_ = table_digest(*this);
  OnlineMatch* match = online_table_match(get_tree());
  if (!match) return;
  match->custom_rpc(*this, std::string(DIGEST_METHOD),
                    nlohmann::json::array({table_id_, round_digest_}));
  std::vector<std::pair<std::int64_t, std::string>> early = std::move(early_digests_);
  early_digests_.clear();
  for (const auto& [table, digest] : early) compare_digest(table, digest);
}

void PlayGame::compare_digest(std::int64_t table, const std::string& digest) {
  if (table != table_id_) return;
  if (round_digest_.empty()) {
    // Another peer reached the round's end first; compared once this table gets there.
    if (early_digests_.size() < hand_nodes.size()) early_digests_.emplace_back(table, digest);
    return;
  }
  if (digest == round_digest_ || tables_differ_) return;
  tables_differ_ = true;
  log_error("PlayGame: the online tables differ: this table's fingerprint is ", round_digest_,
            ", another peer's ", digest.substr(0, 16));
  differ_label_->set_visible(true);
}

void PlayGame::bind_cpu(CpuOpponent& cpu, Hand& seat) {
  cpu.hand = &seat;
  const CpuPause pause = cpu_pause_range(read_cpu_speed(get_tree().find_singleton<PlayerPrefs>()));
  cpu.process_min = pause.min;
  cpu.process_max = pause.max;
  cpu.add_cpu();
}

void PlayGame::rotate_seats(int local) {
  std::array<Transform, SEAT_COUNT> poses;
  for (size_t k = 0; k < poses.size(); ++k) poses[k] = hand_nodes[k]->global_transform();
  for (size_t k = 0; k < poses.size(); ++k)
    hand_nodes[k]->set_global_transform(poses[rotated_pose(static_cast<int>(k), local)]);
}

double PlayGame::messages_top(double scale) const {
  // The clocks reach this far down in a wide window, where the badges stand beside them.
  constexpr double CLOCKS_BOTTOM = 96.0;
  return std::max(SeatBadges::band_height(layout_.viewport(), scale), CLOCKS_BOTTOM * scale);
}

void PlayGame::replace_unusable_avatar() {
  if (!local_index) return;
  Portrait& portrait = *hand_nodes[static_cast<size_t>(*local_index)]->portrait;
  const std::string problem = portrait.picture_problem();
  if (problem.empty()) return;
  portrait.set_image_text(PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
  notice_label_->set_text("Your avatar picture cannot be shown: " + problem +
                          ". The default picture stands in for it.");
  notice_label_->show();
  hide_notice_later();
}

// Long enough to read, then out of the way; the wait runs on while paused.
void PlayGame::name_online_seats(const OnlineMatch& match) {
  for (size_t i = 0; i < hand_nodes.size(); ++i) {
    Hand& seat = *hand_nodes[i];
    if (local_index && *local_index == static_cast<int>(i)) continue;
    const std::string id = seat.my_info.value("id", std::string());
    if (is_cpu_seat_id(id)) continue;
    seat.portrait->set_image_text(PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
    // A player who left before the table opened is no longer listed: the seat keeps its number.
    const Player* player = find_player(match.players(), id);
    if (!player || player->username.empty()) continue;
    seat.player_name = player->username;
    seat.portrait->set_player_name(player->username);
  }
}

Task PlayGame::hide_notice_later() {
  TimerAwait shown = wait_seconds(*this, NOTICE_SECONDS, true);
  co_await shown;
  notice_label_->hide();
}

void PlayGame::watch_window() {
  SceneTree& tree = get_tree();
  if (auto* watcher = tree.find_singleton<WindowWatcher>()) {
    watcher->size_change.connect(*this, [this](bool is_landscape) { change_camera(is_landscape); });
    watcher->resize_watch();
    return;
  }
  const Vec2 size = tree.viewport_size();
  change_camera(size.x >= size.y);
}

void PlayGame::frame_cameras() {
  const Vec2 size = get_tree().viewport_size();
  framed_for_ = size;
  if (size.x <= 0.0 || size.y <= 0.0) return;
  const FramePoints points = table_points(hand_nodes, *center_mat_);
  FrameBox box;
  box.top = 1.0 - 2.0 * SeatBadges::band_height(size, layout_.scale()) / size.y;
  const double aspect = size.x / size.y;
  const struct {
    Camera3D* camera;
    CameraAim aim;
  } cameras[] = {
      {landscape_camera_, {LANDSCAPE_CAMERA_AT, LANDSCAPE_CAMERA_LOOK, LANDSCAPE_FOV}},
      {portrait_camera_, {PORTRAIT_CAMERA_AT, PORTRAIT_CAMERA_LOOK, PORTRAIT_FOV}},
  };
  for (const auto& c : cameras) {
    c.camera->set_position(framed_eye(c.aim, aspect, points, box));
    c.camera->look_at(c.aim.look);
  }
}

void PlayGame::unframe_cameras() {
  landscape_camera_->set_position(LANDSCAPE_CAMERA_AT);
  landscape_camera_->look_at(LANDSCAPE_CAMERA_LOOK);
  portrait_camera_->set_position(PORTRAIT_CAMERA_AT);
  portrait_camera_->look_at(PORTRAIT_CAMERA_LOOK);
}

namespace {

// The tally's portraits and the labels beside them, with room for the labels' text.
FramePoints tally_points(const std::array<Hand*, 4>& seats, const RoundEndDisplay& display) {
  constexpr double PORTRAIT_ROOM = 0.6;
  constexpr double LABEL_ROOM = 0.45;
  FramePoints points;
  auto add_around = [&points](Vec3 at, double room) {
    for (double dx : {-room, room})
      for (double dz : {-room, room}) points.clear.push_back(at + Vec3(dx, 0.0, dz));
  };
  for (const Hand* seat : seats) {
    add_around(seat->portrait->global_position(), PORTRAIT_ROOM);
    for (const Label3D* label :
         {&seat->portrait->center_mat_score(), &seat->portrait->score_pile_score(),
          &seat->portrait->total_score()})
      if (label->visible()) add_around(label->global_position(), LABEL_ROOM);
  }
  for (const Label3D* heading :
       {display.played_heading, display.left_heading, display.total_heading})
    if (heading && heading->visible()) add_around(heading->global_position(), LABEL_ROOM);
  return points;
}

}  // namespace

void PlayGame::frame_tally() {
  const Vec2 size = get_tree().viewport_size();
  framed_for_ = size;
  if (!landscape_camera_->is_current() || !result_panel_->visible() || size.x <= 0.0 ||
      size.y <= 0.0)
    return;
  constexpr double GAP = 12.0;  // pixels between the tally and the panel
  FrameBox box;
  box.top = 1.0 - 2.0 * SeatBadges::band_height(size, layout_.scale()) / size.y;
  box.right =
      2.0 * (result_panel_->global_rect().position.x - GAP * layout_.scale()) / size.x - 1.0;
  const CameraAim aim =
      framed_off_centre({LANDSCAPE_CAMERA_AT, LANDSCAPE_CAMERA_LOOK, LANDSCAPE_FOV},
                        size.x / size.y, tally_points(hand_nodes, display_), box);
  landscape_camera_->set_position(aim.eye);
  landscape_camera_->look_at(aim.look);
  // The display's objects stand in table coordinates, not the camera's.
  round_end_root_->set_global_transform(Transform{});
}

void PlayGame::change_camera(bool is_landscape) {
  (is_landscape ? landscape_camera_ : portrait_camera_)->make_current();
}

void PlayGame::process(double dt) {
  layout_.fit(get_tree().viewport_size());
  if (framed_for_ != get_tree().viewport_size()) {
    if (!round_end_started_)
      frame_cameras();
    else if (round_scores_)
      frame_tally();
  }
  seat_badges_->refresh();
  elapsed += dt;
  // The clocks are texts for the eye: a tree that draws nothing (the simulator) skips them.
  if (!get_tree().frame_hooks()) return;
  current_time_label_->set_text(time_of_day_text());
  elapsed_time_label_->set_text(elapsed_text(elapsed));
}

// ---------------------------------------------------------------- round's end

int PlayGame::round_number() const {
  return tally_ ? tally_->round() : 1;
}

void PlayGame::round_over(Node* seat) {
  if (round_end_started_) {
    log_info("PlayGame: the round has already ended; another call to end it is ignored");
    return;
  }
  std::optional<size_t> caller;
  for (size_t i = 0; i < hand_nodes.size(); ++i)
    if (seat && hand_nodes[i] == seat) caller = i;
  if (seat && !caller)
    log_error(
        "PlayGame: the round was ended for a seat that is not at this table; the display "
        "names nobody as its caller");
  round_end_started_ = true;
  round_caller_ = caller;
  play_cue(get_tree(), SoundCue::VORLIN_CALL);
  unframe_cameras();
  // The round's result is what the tally shows: when the game resumes afterwards (the pause
  // menu's "Back to game"), nobody plays on and every card stays where the display puts it
  // (the display's own interpolations belong to the table and run regardless).
  for (Hand* hand : hand_nodes) hand->end_play();
  if (Node* hands = get_node("Hands")) hands->set_process_mode(ProcessMode::DISABLED);
  send_digest();
  play_round_end_for(caller);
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

void PlayGame::offer_force_end(bool offered) {
  btn_force_vorlin_->set_disabled(!offered);
  btn_force_vorlin_->set_text(offered ? std::string(FORCE_END_TEXT)
                                      : std::string(HOST_ONLY_FORCE_END_TEXT));
  btn_force_vorlin_->set_tooltip(
      offered ? std::string() : std::string("Only the host can end an online round early"));
}

Task PlayGame::play_round_end_for(std::optional<size_t> caller) {
  std::vector<RoundEndSeat> seats;
  for (Hand* hand : hand_nodes)
    seats.push_back({hand->seat_number, hand->player_name, hand->portrait, hand->score_pile,
                     hand->vorlin_label});
  RoundEndDisplay display = display_;
  display.portrait_spot = portrait_camera_->is_current() ? portrait_spot_ : landscape_spot_;
  display.clips = clip_player_;
  display.camera = get_tree().current_camera();
  display.covered_top =
      SeatBadges::band_height(get_tree().viewport_size(), hud_layout().scale()) + BANNER_CLEARANCE;
  TaskOf<RoundScores> shown =
      play_round_end(*this, display, std::move(seats), caller, round_number());
  const RoundScores scores = co_await shown;
  round_scores_ = scores;
  play_cue(get_tree(), SoundCue::ROUND_END);
  if (tally_) tally_->record_round(scores);
  show_round_result(scores);
  frame_tally();
  round_end_finished.emit();
  if (next_deal_) open_next_deal();
}

void PlayGame::show_round_result(const RoundScores& scores) {
  RoundResult result;
  result.scores = scores;
  result.round = round_number();
  result.target = MatchTally::TARGET_SCORE;
  if (local_index) result.you = static_cast<size_t>(*local_index);
  for (size_t i = 0; i < hand_nodes.size(); ++i) {
    result.names[i] = local_index && *local_index == static_cast<int>(i)
                          ? std::string("You")
                          : hand_nodes[i]->player_name;
    result.seeds[i] = hand_nodes[i]->seed_text;
    result.totals[i] = scores[i].total();
  }
  if (tally_) {
    result.totals = tally_->totals();
    result.match_winner = tally_->match_winner();
    result.deal = is_online_table(get_tree()) ? std::string() : tally_->deal_text();
  }
  result_panel_->show_result(result);
}

// ---------------------------------------------------------------- controls

void PlayGame::pause_menu_wipe_out() {
  if (auto* changer = get_tree().find_singleton<Changer>()) {
    changer->Out(MENU_WIPE, "", 0.0);
  } else {
    get_tree().set_paused(true);
  }
}

void PlayGame::pause_menu_wipe_in() {
  if (auto* changer = get_tree().find_singleton<Changer>()) {
    changer->In(MENU_WIPE, 0.0);
  } else {
    get_tree().set_paused(false);
  }
}

void PlayGame::clear_overlay() {
  if (auto& material = display_.overlay->material_override())
    material->albedo_color = round_end::CLEAR;
}

void PlayGame::empty_match_data() {
  SceneTree& tree = get_tree();
  // Records still queued belong to this table; applied after it has gone they find no table.
  if (auto* manager = tree.find_singleton<MoveManager>()) manager->clear();
  if (auto* match = tree.find_singleton<OnlineMatch>()) {
    match->leave_table();
    match->match_data = nlohmann::json::object();
  }
}

PlayerPointer* PlayGame::pointer() const {
  return dynamic_cast<PlayerPointer*>(cursor_marker_);
}

bool PlayGame::leave_for(std::string_view scene_path, double wipe) {
  if (leaving_) {
    log_info("PlayGame: the table is already being left; the second way out is ignored");
    return false;
  }
  leaving_ = true;
  clear_overlay();
  const std::string path(scene_path);
  auto* changer = get_tree().find_singleton<Changer>();
  if (changer && wipe > 0.0) {
    changer->Out(wipe, path, 1.0);
    return true;
  }
  pause_menu_->hide();
  get_tree().set_paused(false);
  if (!get_tree().change_scene(path)) {
    log_error("PlayGame: no scene \"", path, "\" to go to");
    leaving_ = false;
    return false;
  }
  return true;
}

void PlayGame::_on_btn_pause_pressed() {
  if (leaving_) return;
  pause_menu_->set_visible(!pause_menu_->visible());
  if (pause_menu_->visible()) {
    // A card held when the game stops would stay glued to the pointer, whose release the
    // paused table never sees.
    if (PlayerPointer* p = pointer()) p->let_go();
    pause_menu_wipe_out();
  } else {
    pause_menu_wipe_in();
  }
}

void PlayGame::_on_btn_back_to_game_pressed() {
  if (leaving_) return;
  pause_menu_->hide();
  pause_menu_wipe_in();
}

void PlayGame::_on_btn_back_to_start_pressed() {
  if (leaving_) return;
  empty_match_data();
  leave_for(scene_paths::SPLASH_STARTER, 0.0);
}

void PlayGame::_on_btn_restart_game_pressed() {
  if (leaving_) return;
  empty_match_data();
  leave_for(scene_paths::TABLE, 0.0);
}

Task PlayGame::_on_btn_force_vorlin_pressed() {
  if (leaving_) co_return;
  pause_menu_->hide();
  if (auto* changer = get_tree().find_singleton<Changer>()) {
    Task wipe = changer->In(MENU_WIPE, 0.0);
    co_await wipe;
  } else {
    get_tree().set_paused(false);
  }
  end_round_by_force();
}

void PlayGame::_on_main_button_pressed() {
  if (leaving_) return;
  empty_match_data();
  // The main menu when the program has one, else the start.
  const bool has_menu = get_tree().has_scene(std::string(scene_paths::MAIN_MENU));
  leave_for(has_menu ? scene_paths::MAIN_MENU : scene_paths::SPLASH_STARTER, LEAVING_WIPE);
}

void PlayGame::_on_btn_next_round_pressed() {
  if (leaving_) return;
  if (online_table_) {
    deal_next_online();
    return;
  }
  if (!tally_ || !tally_->ask_next_round()) return;
  leave_for(scene_paths::TABLE, NEXT_ROUND_WIPE);
}

void PlayGame::_on_btn_new_match_pressed() {
  if (leaving_) return;
  if (online_table_) {
    deal_next_online();
    return;
  }
  empty_match_data();
  leave_for(scene_paths::TABLE, NEXT_ROUND_WIPE);
}

// ---------------------------------------------------------------- the next online table

// Only the host deals: it alone knows that its round has ended in its order of moves, and a
// player who never presses cannot hold the others at the tally. Its deal names the table it
// follows, and each peer opens it only once its own tally of that table is done, so every peer
// leaves the same ended round for the same next one.
void PlayGame::deal_next_online() {
  OnlineMatch* match = online_table_match(get_tree());
  if (!match) {
    log_info("PlayGame: the online match has ended; there is no next round to deal");
    result_panel_->show_waiting(std::string(MATCH_ENDED_TEXT));
    return;
  }
  if (!match->is_network_server()) {
    log_info("PlayGame: the host deals the next round; this table waits for it");
    result_panel_->show_waiting(std::string(WAITING_FOR_HOST_TEXT));
    return;
  }
  const std::optional<MatchTally::Standing> standing =
      tally_ ? tally_->next_standing() : std::nullopt;
  const std::optional<SeatList> seats = read_seat_list(match->match_data);
  if (!standing || !seats || next_deal_) {
    log_info("PlayGame: no next round before this one is tallied, nor twice");
    return;
  }
  // The deals of a match follow from its seed text, as offline.
  RandomNumberGenerator rng;
  rng.seed_from_text(tally_->seed_text() + "/seats/" + std::to_string(tally_->deal_number() + 1));
  auto still_playing = [match](const std::string& id) {
    return find_player(match->players(), id) != nullptr;
  };
  next_deal_ = NextDeal{table_id_, *standing, next_seat_list(*seats, still_playing, rng)};
  match->custom_rpc(*this, std::string(NEXT_DEAL_METHOD),
                    nlohmann::json::array({next_deal_->to_json()}));
  open_next_deal();
}

void PlayGame::receive_next_deal(const nlohmann::json& deal) {
  std::optional<NextDeal> next = NextDeal::from_json(deal);
  if (!next) return;
  if (next->after != table_id_) {
    log_warning("PlayGame: the host dealt a table to follow another deal than this one; ignored");
    return;
  }
  if (next_deal_ || leaving_) {
    log_info("PlayGame: the next table is already on its way; a second deal is ignored");
    return;
  }
  next_deal_ = std::move(next);
  // A table that cannot follow the host's order will never reach its round's end here.
  const auto* manager = get_tree().find_singleton<MoveManager>();
  if (round_scores_ || (manager && manager->diverged())) open_next_deal();
}

void PlayGame::open_next_deal() {
  auto* match = get_tree().find_singleton<OnlineMatch>();
  if (!next_deal_ || leaving_ || !match) return;
  if (tally_) {
    // Every peer counts the same rounds; should one differ, the host's count stands for all.
    if (tally_->next_standing() != next_deal_->standing)
      log_warning(
          "PlayGame: this table's count of the match differs from the host's; the "
          "host's stands");
    tally_->continue_at(next_deal_->standing);
  }
  match->match_data["hands"] = seat_list_json(next_deal_->seats);
  leave_for(scene_paths::TABLE, NEXT_ROUND_WIPE);
}

}  // namespace vorlin
