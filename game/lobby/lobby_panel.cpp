/*
 * Takes matched players from the lobby to the table. The match's signals add a row for each player
 * and mark those who go; a press of Ready is sent as a remote call, and player_is_ready() records
 * it in ready_players. Each Ready and each departure leads to start_when_everyone_ready(), which
 * goes on only at the host. There start_game() draws the seats and sends them out, and
 * transition_to_game() stores them and opens the table on each peer.
 */
#include "game/lobby/lobby_panel.hpp"

#include <algorithm>
#include <functional>

#include "engine/core/scene_tree.hpp"
#include "engine/io/base64.hpp"
#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/vbox_container.hpp"
#include "game/lobby/player_status_row.hpp"
#include "game/play/seat_draw.hpp"
#include "game/play/seating.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"

namespace vorlin {

namespace {

constexpr Vec2 READY_BUTTON_SIZE{0.0, 48.0};

// The local avatar picture as base64 text: every row shows it, since pictures are not exchanged
// between peers. Empty (a row then shows no picture) when the file cannot be read.
std::string avatar_text() {
  const auto path = PlayerPrefs::avatar_path();
  const std::optional<std::string> bytes = read_file(path);
  if (!bytes) {
    log_error("Lobby: the avatar picture ", path.string(), " cannot be read");
    return {};
  }
  return base64_encode(*bytes);
}

}  // namespace

LobbyPanel::LobbyPanel(std::string name) : Panel(std::move(name)) {
  offer_calls();
  set_title(tr("Lobby"));
  set_title_visible(true);
  set_mouse_filter(ui::MouseFilter::STOP);
  list_ = &add<ui::VBoxContainer>("List");
  list_->place(ui::AnchorPreset::FULL_RECT);
  list_->set_offsets(20, 12, -20, -20);
  list_->set_separation(10);
  btn_ready_ = &list_->add<ui::Button>("BtnReady", tr("Ready"));
  btn_ready_->set_size(READY_BUTTON_SIZE);
  btn_ready_->set_font_scale(1.15);
  btn_ready_->hide();
  btn_ready_->pressed.connect(*this, [this] { _on_btn_ready_pressed(); });
  // The button and this label are added first, so the player rows, which come with the match,
  // follow them in the list.
  lbl_notice_ = &list_->add<ui::Label>("LblNotice");
  lbl_notice_->set_size({0, 44});
  lbl_notice_->set_autowrap(true);
}

void LobbyPanel::ready() {
  // Connected here and not in the constructor, because match() finds nothing until the panel is in
  // the tree.
  OnlineMatch* m = match();
  if (!m) return;
  m->matchmaker_matched.connect(*this, [this](const MatchPlayers& p) { add_players(p); });
  m->player_left.connect(
      *this, [this](const Player& p) { player_gone(p, LEFT, tr_noop("{name} left.")); });
  m->player_dropped.connect(*this, [this](const Player& p) {
    player_gone(p, DROPPED, tr_noop("{name} did not come into the match in time and was dropped."));
  });
}

// A player who is gone keeps a row that says so, no longer counts for the start, and may be the
// last one the others were waiting for.
void LobbyPanel::player_gone(const Player& player, const char* status, const char* notice) {
  if (PlayerStatusRow* status_row = row(player.session_id)) status_row->set_status(status);
  lbl_notice_->set_text(
      fill_in(tr(notice), "{name}", player.username.empty() ? tr("A player") : player.username));
  // The check counts the players the match still lists, so the match must have removed this one
  // before raising its signal for the departure to matter.
  start_when_everyone_ready();
}

OnlineMatch* LobbyPanel::match() const {
  return is_inside_tree() ? get_tree().find_singleton<OnlineMatch>() : nullptr;
}

void LobbyPanel::offer_calls() {
  // A handler returns false only for a wrong number of arguments. The Ready rule reads the
  // sender's session id from the first argument, so _on_btn_ready_pressed() must keep the id in
  // front of the status.
  offer_remote_methods({
      {std::string(READY_METHOD), RemoteCallRule::self_only(first_argument_text),
       [this](const nlohmann::json& args) {
         if (args.size() != 2) return false;
         // Checked before get<std::string>(), which throws on a value that is not text.
         if (!args[0].is_string() || !args[1].is_string()) {
           log_error("Lobby: player_is_ready needs a session id and a status text");
           return true;
         }
         player_is_ready(args[0].get<std::string>(), args[1].get<std::string>());
         return true;
       }},
      {std::string(START_METHOD), RemoteCallRule::host_only(),
       [this](const nlohmann::json& args) {
         if (args.size() != 1) return false;
         transition_to_game(args[0]);
         return true;
       }},
  });
}

void LobbyPanel::add_players(const MatchPlayers& players) {
  btn_ready_->show();
  // Fetched once before the loop, so that the rows share a single texture.
  const std::shared_ptr<Texture> avatar = avatar_picture(avatar_text());
  for (const Player& player : players) {
    // The session id becomes the row's name, which is how row() finds it again.
    auto& status_row = list_->add<PlayerStatusRow>(player.session_id);
    status_row.set_username(player.username);
    status_row.show_avatar(avatar);
    status_row.set_status(NOT_READY);
  }
}

std::shared_ptr<Texture> LobbyPanel::avatar_picture(const std::string& text) {
  const std::pair key{std::hash<std::string>{}(text), text.size()};
  if (const auto known = avatars_.find(key); known != avatars_.end()) return known->second;
  std::shared_ptr<Texture> picture = PlayerStatusRow::decode_avatar(text, "the local player");
  avatars_.emplace(key, picture);
  return picture;
}

PlayerStatusRow* LobbyPanel::row(std::string_view session_id) const {
  // The list also holds the button and the notice; the cast gives null for a child that is no
  // status row, whatever its name.
  for (const auto& child : list_->children())
    if (child->name() == session_id) return dynamic_cast<PlayerStatusRow*>(child.get());
  return nullptr;
}

bool LobbyPanel::is_ready(std::string_view session_id) const {
  return std::find(ready_players.begin(), ready_players.end(), session_id) != ready_players.end();
}

void LobbyPanel::_on_btn_ready_pressed() {
  OnlineMatch* m = match();
  if (!m || m->get_my_session_id().empty()) {
    log_error("Lobby: this player is in no match, so Ready was not sent");
    return;
  }
  // Nothing is marked here: the row and ready_players change when the call arrives at
  // player_is_ready(), on this peer as on the others.
  m->custom_rpc_sync(*this, std::string(READY_METHOD),
                     nlohmann::json::array({m->get_my_session_id(), READY}));
}

void LobbyPanel::player_is_ready(const std::string& id, const std::string& status) {
  if (PlayerStatusRow* status_row = row(id)) status_row->set_status(status);
  // A repeated Ready updates the row but adds no second entry, so start_game() cannot list a
  // player twice.
  if (!is_ready(id)) ready_players.push_back(id);

  start_when_everyone_ready();
}

void LobbyPanel::start_when_everyone_ready() {
  OnlineMatch* m = match();
  if (!m || !m->is_network_server()) return;
  if (m->match_state() == MatchState::READY && everyone_ready(*m)) {
    m->start_playing();
    start_game();
  }
}

// A player who left keeps its row and its readiness, but only the players still in the match
// decide whether the game starts, and only they get a seat: a departed player's Ready must not
// stand in for one who has not pressed it yet.
bool LobbyPanel::everyone_ready(const OnlineMatch& m) const {
  // With A, B and C matched and a minimum of two, A and C press Ready and C leaves: ready_players
  // still holds two ids, but B is not among them, so the game waits. The size test matters too,
  // since all_of is true for an empty list.
  const MatchPlayers& players = m.players();
  return static_cast<int>(players.size()) >= m.min_players &&
         std::all_of(players.begin(), players.end(),
                     [this](const Player& p) { return is_ready(p.session_id); });
}

void LobbyPanel::start_game() {
  OnlineMatch* m = match();
  if (!m) return;
  const std::string& own = m->get_my_session_id();
  std::vector<std::string> others;
  // The host is handed over separately and players who left are skipped: if A hosts, [B, A, D]
  // with D gone gives [B].
  for (const std::string& id : ready_players)
    if (id != own && find_player(m->players(), id)) others.push_back(id);
  const SeatList seats = draw_seat_list(get_tree().rng(), own, others);
  // The outer array makes the whole seat list one argument, as the handler for this call expects
  // exactly one.
  m->custom_rpc_sync(*this, std::string(START_METHOD),
                     nlohmann::json::array({seat_list_json(seats)}));
}

void LobbyPanel::transition_to_game(const nlohmann::json& hands) {
  // The list is checked before anything is stored, so a refused one leaves the match data and the
  // screen as they were. The reader wants it under "hands", hence the wrapping object.
  if (!read_seat_list(nlohmann::json{{"hands", hands}})) {
    log_error("Lobby: the seat list to open the table with was refused");
    return;
  }
  OnlineMatch* m = match();
  if (!m) return;
  // Stored before the wipe starts, so the seats are in place by the time the table opens.
  m->match_data["hands"] = hands;
  wipe_to_scene(get_tree(), scene_paths::TABLE, WIPE_SECONDS);
}

}  // namespace vorlin
