#include "game/play/online_table_watch.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/time/tween.hpp"
#include "engine/ui/label.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/server_table_feed.hpp"
#include "game/play/table_hud.hpp"
#include "game/seat/cpu_seats.hpp"
#include "game/seat/hand.hpp"

namespace vorlin {

namespace {

// At the table's design size; the table's layout scales it with the window.
constexpr Vec2 BANNER_SIZE{620, 84};
constexpr double BANNER_FONT = 1.1;
constexpr double BANNER_BACKGROUND_ALPHA = 0.7;

// A reason from the coordinator, in the words a player reads at the table.
std::string lost_words(const std::string& why) {
  if (why == "Host has disconnected") return tr("The host has left the match.");
  if (why.empty()) return tr("The connection to the game server was lost.");
  return fill_in(tr("The connection to the game server failed ({why})."), "{why}", why);
}

}  // namespace

OnlineTableWatch::OnlineTableWatch(Table table, OnlineMatch& match)
    : Node("OnlineTableWatch"), table_(std::move(table)), match_(match) {
  // The words matter most while the table is paused (the tally, the pause menu).
  set_process_mode(ProcessMode::ALWAYS);
}

void OnlineTableWatch::ready() {
  TableHud& hud = *table_.hud;
  banner_ = &hud.root().add<ui::Label>("LblMatchBanner");
  // Below the "Server" mark, as wide as the window allows, growing with the table's controls.
  HudLayout& layout = hud.layout();
  layout.on_scale([this, &hud, &layout](double s) {
    const double width = std::min(BANNER_SIZE.x * s, layout.viewport().x - 32.0 * s);
    banner_->place(ui::AnchorPreset::CENTER_TOP, {width, BANNER_SIZE.y * s},
                   {0.0, hud.messages_top(s) + TableHud::SERVER_LINE * s});
    banner_->set_font_scale(BANNER_FONT * s);
  });
  banner_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  banner_->set_autowrap(true);
  banner_->set_shadow(true);
  banner_->set_process_mode(ProcessMode::ALWAYS);
  banner_color_ = banner_->color();
  banner_->hide();

  match_.player_left.connect(*this, [this](const Player& p) { _on_online_match_player_left(p); });
  match_.player_dropped.connect(*this,
                                [this](const Player& p) { _on_online_match_player_left(p); });
  match_.error.connect(*this, [this](const std::string& why) { _on_online_match_lost(why); });
  match_.disconnected.connect(*this, [this] { _on_online_match_lost(""); });
  if (auto* online = get_tree().find_singleton<Online>())
    online->connection_changed.connect(
        *this, [this](ConnectionState state) { _on_connection_changed(state); });
  if (match_.authority() == MatchAuthority::SERVER) watch_server_order();
}

void OnlineTableWatch::watch_server_order() {
  if (auto* manager = get_tree().find_singleton<MoveManager>())
    add<ServerTableFeed>(match_, *manager);
  match_.player_away.connect(*this, [this](const Player& p) { _on_player_away(p); });
  match_.player_back.connect(*this, [this](const Player& p) { _on_player_back(p); });
  match_.seats_changed.connect(*this, [this](const ServerSeats&) { take_computer_seats(); });
  ran_cpu_seats_ = match_.runs_cpu_seats();
}

void OnlineTableWatch::say(const std::string& text, bool lasting) {
  log_info("Table: ", text);
  banner_->set_text(text);
  set_banner_strength(1.0);
  banner_->show();
  if (banner_fade_) banner_fade_->kill();
  banner_fade_.reset();
  if (lasting) return;
  // A newer message stands its own full time. The fade runs while the table is paused too: the
  // pause menu and the tally stand over the same band.
  banner_fade_ = banner_->create_tween();
  banner_fade_->set_pause_mode(Tween::PauseMode::PROCESS);
  banner_fade_->tween_interval(BANNER_SECONDS);
  banner_fade_->tween_method([this](double a) { set_banner_strength(a); }, 1.0, 0.0,
                             BANNER_FADE_SECONDS);
  banner_fade_->tween_callback([this] { banner_->hide(); });
}

void OnlineTableWatch::set_banner_strength(double alpha) {
  Color text = banner_color_;
  text.a *= alpha;
  banner_->set_color(text);
  banner_->set_background(Color{0.0, 0.0, 0.0, BANNER_BACKGROUND_ALPHA * alpha});
}

Hand* OnlineTableWatch::seat_of(const std::string& client_id) const {
  for (Hand* seat : *table_.seats)
    if (seat && seat->name() == client_id) return seat;
  return nullptr;
}

void OnlineTableWatch::_on_online_match_player_left(const Player& player) {
  if (lost_) return;
  Hand* seat = seat_of(player.session_id);
  const std::string name = player.username.empty() ? tr("A player") : player.username;
  if (!seat) {
    say(fill_in(tr("{name} left the match."), "{name}", name));
    return;
  }
  say(fill_in(tr("{name} left; the computer plays on for them."), "{name}", name));
  if (table_.round_ended()) return;
  if (match_.runs_cpu_seats()) table_.cpus->take(*seat);
}

// The coordinator has reset itself: nothing more comes from the others, so this table plays on
// by itself rather than stand still with frozen seats.
void OnlineTableWatch::_on_online_match_lost(const std::string& why) {
  if (lost_) return;
  lost_ = true;
  match_.set_online(false);
  say(lost_words(why) + tr(PLAYS_ON_OFFLINE));
  // The table is this peer's own now, to end early too.
  table_.gone_offline();
  if (table_.round_ended()) return;
  const std::optional<int>& local = *table_.local_index;
  const Hand* own = local ? (*table_.seats)[static_cast<size_t>(*local)] : nullptr;
  for (Hand* seat : *table_.seats)
    if (seat && seat != own) table_.cpus->take(*seat);
}

// The socket was lost and the session opens it again: the match waits for this peer (the
// server, or the host, plays on), and so does the table.
void OnlineTableWatch::_on_connection_changed(ConnectionState state) {
  if (lost_) return;
  const bool waits = match_.rejoins_after_drop() && match_.authority() == MatchAuthority::SERVER;
  if (state == ConnectionState::RECONNECTING && waits) {
    reconnecting_ = true;
    say(tr(RECONNECTING), true);
  } else if (state == ConnectionState::CONNECTED && reconnecting_) {
    reconnecting_ = false;
    say(tr("Connected again: back at the table."));
  }
}

void OnlineTableWatch::_on_player_away(const Player& player) {
  if (lost_) return;
  const std::string name = player.username.empty() ? tr("A player") : player.username;
  Hand* seat = seat_of(player.session_id);
  if (!seat) return;
  say(fill_in(tr("{name} dropped out; the computer plays for them until they are back."), "{name}",
              name));
  if (!table_.round_ended() && match_.runs_cpu_seats()) table_.cpus->take(*seat);
}

void OnlineTableWatch::_on_player_back(const Player& player) {
  Hand* seat = seat_of(player.session_id);
  if (lost_ || !seat) return;
  say(fill_in(tr("{name} is back."), "{name}",
              player.username.empty() ? tr("A player") : player.username));
  // The player plays the seat again: a computer that stood in for them here stops, or each of
  // its records would be refused as the seat's own come in.
  table_.cpus->release(*seat);
}

bool OnlineTableWatch::stands_in_for_others(const Hand& seat) const {
  if (!seat.listed) return false;
  const bool cpu = seat.listed->is_cpu();
  return cpu || (seat.listed->id != match_.my_seat_id() && !match_.is_present(seat.listed->id));
}

// The peer that ran the computer's seats has gone, and the server named this one: the CPU seats
// and the seats of players who are away are played from here now.
void OnlineTableWatch::take_computer_seats() {
  const bool runs = match_.runs_cpu_seats();
  const bool became = runs && !ran_cpu_seats_;
  const bool gave_up = !runs && ran_cpu_seats_;
  ran_cpu_seats_ = runs;
  if (gave_up && !lost_) give_computer_seats_back();
  if (!became || lost_ || table_.round_ended()) return;
  log_info("Table: this peer plays the computer's seats from now on");
  // The round may be ended early from here now (the server lets only this peer do it).
  table_.hud->offer_force_end(true);
  for (Hand* seat : *table_.seats)
    if (seat && stands_in_for_others(*seat)) table_.cpus->take(*seat);
}

// The server named another peer to run the computer's seats: the computers here stop playing
// every seat but this peer's own, which the other peer now plays.
void OnlineTableWatch::give_computer_seats_back() {
  log_info("Table: another peer plays the computer's seats from now on");
  table_.hud->offer_force_end(false);
  for (Hand* seat : *table_.seats)
    if (seat && seat->listed && seat->listed->id != match_.my_seat_id())
      table_.cpus->release(*seat);
}

}  // namespace vorlin
