#include "game/online/online_match.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "game/online/online.hpp"
#include "game/online/peer_text.hpp"

namespace vorlin {

namespace {

constexpr const char* UNABLE_TO_JOIN_MATCH = "Unable to join match";
constexpr const char* UNABLE_TO_JOIN_POOL = "Unable to join match making pool";
constexpr const char* MATCHMAKER_ERROR = "Matchmaker error";
constexpr const char* WEBSOCKET_ERROR = "Websocket connection error";
constexpr const char* HOST_DISCONNECTED = "Host has disconnected";
constexpr const char* HOST_NEVER_JOINED = "The host did not join the match";

Player* find_player_to_rename(MatchPlayers& players, const std::string& session_id) {
  if (session_id.empty()) return nullptr;
  const auto it = std::find_if(players.begin(), players.end(),
                               [&](const Player& p) { return p.session_id == session_id; });
  return it == players.end() ? nullptr : &*it;
}

}  // namespace

OnlineMatch::OnlineMatch() : Node("OnlineMatch") {
  // Remote calls arrive and leave while the table is paused (the round end, the pause menu).
  set_process_mode(ProcessMode::ALWAYS);
  set_process(true);
}

// ---------------------------------------------------------------- the socket

void OnlineMatch::enter_tree() {
  watch_session();
}

void OnlineMatch::set_rejoins_after_drop(bool on) {
  rejoins_after_drop_ = on;
  watch_session();
}

void OnlineMatch::watch_session() {
  if (!rejoins_after_drop_ || watching_session_ || !is_inside_tree()) return;
  Online* online = get_tree().find_singleton<Online>();
  if (!online) return;
  watching_session_ = true;
  online->socket_reconnected.connect(*this, [this](const std::shared_ptr<NakamaSocket>& socket) {
    if (match_id_.empty()) return;
    join_again(socket, match_id_);
  });
  online->rejoin_requested.connect(
      *this, [this](const std::shared_ptr<NakamaSocket>& socket, const std::string& match_id) {
        if (match_state_ != MatchState::LOBBY || !match_id_.empty()) {
          log_warning("OnlineMatch: asked to go back to a match while in another one");
          return;
        }
        join_again(socket, match_id);
      });
}

bool OnlineMatch::session_comes_back() const {
  // Only a server that orders the table keeps its log for a player who comes back; in a relayed
  // match nobody could send this peer what it missed, so the match ends for it as before.
  if (!rejoins_after_drop_ || !server_order_ || !is_inside_tree()) return false;
  const Online* online = get_tree().find_singleton<Online>();
  // The session hears of the closed socket before this coordinator does: it took the socket
  // first, so its handler runs first.
  return online && online->connection_state() == ConnectionState::RECONNECTING;
}

Task OnlineMatch::join_again(std::shared_ptr<NakamaSocket> socket, std::string match_id) {
  if (!socket || match_id.empty()) co_return;
  use_socket(socket);
  const std::uint64_t generation = generation_;
  Reply<NakamaResult<Match>> reply = socket->join_match(match_id);
  const NakamaResult<Match> answer = co_await reply;
  if (generation != generation_) {
    if (!answer.is_exception() && socket->is_connected_to_host())
      socket->leave_match(answer.value.match_id);
    co_return;
  }
  if (answer.is_exception()) {
    log_error("OnlineMatch: going back into the match failed: ", answer.error->message);
    fail(UNABLE_TO_JOIN_MATCH);
    co_return;
  }
  // The new socket is a new session: this peer keeps its number under its new session id.
  const std::string old_self = my_session_id;
  my_session_id = answer.value.self.session_id;
  if (!answer.value.self.user_id.empty()) my_user_id_ = answer.value.self.user_id;
  match_id_ = answer.value.match_id;
  if (answer.value.authoritative && !server_order_) order_by_server();
  if (server_order_) {
    // The server seats the player again under its old seat and sends the deal and its log;
    // what this peer had sent and not seen ordered goes again.
    if (match_mode_ == MatchMode::NONE) match_mode_ = MatchMode::JOIN;
    if (match_state_ == MatchState::LOBBY) readiness_step();
    if (generation != generation_) co_return;
    server_order_->send_again();
    log_info("OnlineMatch: back in match ", match_id_, ", which the server orders");
    const MatchPlayers players = players_;
    rejoined.emit(players);
    co_return;
  }
  present_.erase(old_self);
  present_.insert(my_session_id);
  for (const UserPresence& member : answer.value.presences) present_.insert(member.session_id);
  if (Player* self = find_player_to_rename(players_, old_self)) {
    self->session_id = my_session_id;
  } else {
    // After a restart nothing is known but what the match says: its members, numbered as every
    // peer numbers them.
    players_.clear();
    players_.push_back(Player::from_presence(answer.value.self, 0));
    for (const UserPresence& member : answer.value.presences)
      players_.push_back(Player::from_presence(member, 0));
    _next_peer_id = assign_peer_numbers(players_, 1);
    my_peer_id = find_player(players_, my_session_id)->peer_id;
    match_mode_ = MatchMode::JOIN;
    readiness_step();
    if (generation != generation_) co_return;
  }
  log_info("OnlineMatch: back in match ", match_id_, " with ", players_.size(), " players");
  const MatchPlayers players = players_;
  rejoined.emit(players);
}

void OnlineMatch::use_socket(const std::shared_ptr<NakamaSocket>& socket) {
  watch_session();
  if (socket == nakama_socket_) return;
  stop_using_socket();
  nakama_socket_ = socket;
  if (!socket) return;
  connections_.closed = socket->closed.connect(*this, [this] { _on_nakama_socket_closed(); });
  connections_.error = socket->received_error.connect(
      *this, [this](const NakamaError& e) { _on_nakama_socket_received_error(e); });
  connections_.match_state = socket->received_match_state.connect(
      *this, [this](const MatchData& d) { _on_nakama_socket_received_match_state(d); });
  connections_.match_presence = socket->received_match_presence.connect(
      *this, [this](const MatchPresenceEvent& e) { _on_nakama_socket_received_match_presence(e); });
  connections_.matched = socket->received_matchmaker_matched.connect(
      *this,
      [this](const MatchmakerMatched& m) { _on_nakama_socket_received_matchmaker_matched(m); });
}

void OnlineMatch::stop_using_socket() {
  if (!nakama_socket_) return;
  nakama_socket_->closed.disconnect(connections_.closed);
  nakama_socket_->received_error.disconnect(connections_.error);
  nakama_socket_->received_match_state.disconnect(connections_.match_state);
  nakama_socket_->received_match_presence.disconnect(connections_.match_presence);
  nakama_socket_->received_matchmaker_matched.disconnect(connections_.matched);
  connections_ = {};
  nakama_socket_.reset();
}

// ---------------------------------------------------------------- resetting

Task OnlineMatch::leave(bool close_socket) {
  const std::shared_ptr<NakamaSocket> socket = nakama_socket_;
  const std::string match_id = match_id_;
  const std::string ticket = matchmaker_ticket_;
  // The peer is out at once: no remote call of this match runs while the server answers, and a
  // join answer that lands later is left again (see join_matched).
  reset_state();
  if (close_socket && socket == nakama_socket_) stop_using_socket();
  // A closed socket cannot bring an answer, so nothing is asked of it.
  if (socket && socket->is_connected_to_host()) {
    if (!match_id.empty()) {
      Reply<NakamaAck> reply = socket->leave_match(match_id);
      const NakamaAck answer = co_await reply;
      if (answer.is_exception())
        log_error("OnlineMatch: leaving the match failed: ", answer.error->message);
    } else if (!ticket.empty()) {
      Reply<NakamaAck> reply = socket->remove_matchmaker(ticket);
      const NakamaAck answer = co_await reply;
      // Matched meanwhile: the ticket is spent, and the join that follows is left again.
      if (answer.is_exception())
        log_info("OnlineMatch: the matchmaker ticket was already gone: ", answer.error->message);
    }
  }
  if (close_socket && socket) socket->close();
}

void OnlineMatch::leave_table() {
  set_online(false);
  if (match_mode_ != MatchMode::NONE || !match_id_.empty()) leave();
}

void OnlineMatch::reset_now() {
  if (nakama_socket_ && nakama_socket_->is_connected_to_host()) {
    if (!match_id_.empty())
      nakama_socket_->leave_match(match_id_);
    else if (!matchmaker_ticket_.empty())
      nakama_socket_->remove_matchmaker(matchmaker_ticket_);
  }
  reset_state();
}

void OnlineMatch::reset_state() {
  ++generation_;
  relay_.reset();
  my_session_id.clear();
  match_id_.clear();
  matchmaker_ticket_.clear();
  players_.clear();
  present_.clear();
  waiting_.clear();
  my_peer_id = 0;
  _next_peer_id = 1;
  match_state_ = MatchState::LOBBY;
  match_mode_ = MatchMode::NONE;
  my_user_id_.clear();
  server_order_.reset();
}

void OnlineMatch::fail(const std::string& message) {
  reset_now();
  error.emit(message);
}

// ---------------------------------------------------------------- matchmaking

MatchmakerRequest OnlineMatch::matchmaker_request(const MatchmakingRequest& request) const {
  MatchmakerRequest wire;
  wire.min_count = request.min_count ? std::max(min_players, *request.min_count) : min_players;
  wire.max_count = request.max_count ? std::min(max_players, *request.max_count) : max_players;
  if (request.string_properties) wire.string_properties = *request.string_properties;
  if (request.numeric_properties) wire.numeric_properties = *request.numeric_properties;
  std::optional<std::string> query = request.query;
  auto require = [&](std::string_view key, const std::string& value) {
    wire.string_properties[std::string(key)] = value;
    const std::string condition = "+properties." + std::string(key) + ":" + value;
    query = query ? *query + " " + condition : condition;
  };
  if (!client_version.empty()) require("client_version", client_version);
  // Players of a server that orders tables meet only players who ask for that too, so that the
  // server makes their match one it orders.
  if (seeks_server_order && server_info_ && server_info_->orders_tables())
    require(AUTHORITY_PROPERTY, std::string(SERVER_AUTHORITY));
  wire.query = query.value_or("*");
  return wire;
}

Task OnlineMatch::start_matchmaking(std::shared_ptr<NakamaSocket> socket,
                                    MatchmakingRequest request) {
  Task resetting = leave(false);
  const std::uint64_t started = generation_;
  co_await resetting;
  // Left again, or asked once more, while the old match was being left: that call decides.
  if (started != generation_) co_return;
  if (!socket) {
    log_error("OnlineMatch: matchmaking needs a socket to the game server");
    fail(UNABLE_TO_JOIN_POOL);
    co_return;
  }
  use_socket(socket);
  match_mode_ = MatchMode::MATCHMAKER;
  match_state_ = MatchState::MATCHING;
  if (seeks_server_order) {
    Task asking = ask_server_info(socket);
    co_await asking;
    if (started != generation_) co_return;
  }
  const MatchmakerRequest wire = matchmaker_request(request);
  asked_max_count_ = wire.max_count;
  const std::uint64_t generation = generation_;
  Reply<NakamaResult<MatchmakerTicket>> reply = socket->add_matchmaker(wire);
  const NakamaResult<MatchmakerTicket> answer = co_await reply;
  if (generation != generation_) {
    // Left or failed while waiting: a ticket that came anyway must not match this player.
    if (!answer.is_exception() && socket->is_connected_to_host())
      socket->remove_matchmaker(answer.value.ticket);
    co_return;
  }
  if (answer.is_exception()) {
    log_error("OnlineMatch: the matchmaker refused the request: ", answer.error->message);
    fail(UNABLE_TO_JOIN_POOL);
    co_return;
  }
  matchmaker_ticket_ = answer.value.ticket;
}

void OnlineMatch::start_playing() {
  if (match_state_ != MatchState::READY) {
    log_error("OnlineMatch: start_playing is allowed only while the match is ready");
    return;
  }
  match_state_ = MatchState::PLAYING;
}

// A match is as large as this peer asked for, lists every player once and this peer among them:
// a server that claims more would seat strangers, and the first of them would be the host.
std::optional<std::string> OnlineMatch::refuse_matched_users(const MatchmakerMatched& matched) const {
  const std::size_t count = matched.users.size();
  if (count > static_cast<std::size_t>(asked_max_count_))
    return "it lists " + std::to_string(count) + " players, more than the " +
           std::to_string(asked_max_count_) + " this player asked for";
  std::set<std::string_view> seen;
  for (const MatchmakerUser& user : matched.users) {
    if (user.presence.session_id.empty()) return "a player has no session id";
    if (!seen.insert(user.presence.session_id).second)
      return "session " + shown(user.presence.session_id) + " is listed twice";
  }
  const std::string& self = matched.self.presence.session_id;
  if (self.empty() || !seen.contains(self)) return "it does not list this player";
  return std::nullopt;
}

void OnlineMatch::_on_nakama_socket_received_matchmaker_matched(const MatchmakerMatched& matched) {
  // Matched after leaving (the ticket was being removed as the match formed): joining would
  // seat a player who no longer asked to play.
  if (match_state_ != MatchState::MATCHING) {
    log_warning("OnlineMatch: a matchmaker match came while this peer was not matchmaking");
    return;
  }
  // Only the answer to this peer's own request counts, and only once: another ticket's match, or
  // a second notification, would number the players anew.
  if (matchmaker_ticket_.empty() || matched.ticket != matchmaker_ticket_) {
    log_warning("OnlineMatch: a matchmaker match for another request was passed over");
    return;
  }
  matchmaker_ticket_.clear();  // spent: the server matches a ticket once
  const std::string& self = matched.self.presence.session_id;
  if (const std::optional<std::string> problem = refuse_matched_users(matched)) {
    log_error("OnlineMatch: the matchmaker's match was refused: ", *problem);
    fail(MATCHMAKER_ERROR);
    return;
  }
  my_session_id = self;
  my_user_id_ = matched.self.presence.user_id;
  // A match the server made for the players itself: it orders the table.
  if (!matched.match_id.empty()) order_by_server();
  for (const MatchmakerUser& user : matched.users)
    players_.push_back(Player::from_presence(user.presence, 0));
  _next_peer_id = assign_peer_numbers(players_, _next_peer_id);
  my_peer_id = find_player(players_, self)->peer_id;

  const std::uint64_t generation = generation_;
  const MatchPlayers entered = players_;
  matchmaker_matched.emit(entered);
  for (const Player& player : entered) player_status_changed.emit(player, PlayerStatus::CONNECTED);
  if (generation == generation_) join_matched(matched);
}

Task OnlineMatch::join_matched(MatchmakerMatched matched) {
  const std::uint64_t generation = generation_;
  const std::shared_ptr<NakamaSocket> socket = nakama_socket_;
  Reply<NakamaResult<Match>> reply = socket->join_matched(matched);
  const NakamaResult<Match> answer = co_await reply;
  if (generation != generation_) {
    if (!answer.is_exception() && socket->is_connected_to_host())
      socket->leave_match(answer.value.match_id);
    co_return;
  }
  if (answer.is_exception()) {
    log_error("OnlineMatch: joining the matched match failed: ", answer.error->message);
    fail(UNABLE_TO_JOIN_MATCH);
    co_return;
  }
  match_id_ = answer.value.match_id;
  my_session_id = answer.value.self.session_id;
  present_.insert(my_session_id);
  for (const UserPresence& member : answer.value.presences) present_.insert(member.session_id);
  readiness_step();
  if (generation != generation_ || server_order_) co_return;
  get_tree().call_after(
      join_deadline_seconds, *this,
      [this, generation] {
        if (generation == generation_) drop_absent_players();
      },
      true);
}

// Matched players who never came into the match cannot play; waiting for them would hold the
// lobby for ever.
void OnlineMatch::drop_absent_players() {
  const std::uint64_t generation = generation_;
  const MatchPlayers absent = [this] {
    MatchPlayers list;
    for (const Player& p : players_)
      if (!present_.contains(p.session_id)) list.push_back(p);
    return list;
  }();
  for (const Player& gone : absent) {
    if (gone.peer_id == HOST_PEER_ID) {
      log_error("OnlineMatch: the host did not join the match in ", join_deadline_seconds, " s");
      fail(HOST_NEVER_JOINED);
      return;
    }
    log_warning("OnlineMatch: ", shown(gone.username), " did not join the match in time");
    std::erase_if(players_, [&](const Player& p) { return p.session_id == gone.session_id; });
    player_dropped.emit(gone);
    if (generation != generation_) return;
  }
  const bool was_ready = match_state_ == MatchState::READY || match_state_ == MatchState::PLAYING;
  if (!absent.empty() && static_cast<int>(players_.size()) < min_players && was_ready)
    match_not_ready.emit();
}

bool OnlineMatch::is_present(std::string_view session_id) const {
  return present_.contains(std::string(session_id));
}

void OnlineMatch::readiness_step() {
  if (static_cast<int>(players_.size()) >= min_players) {
    match_state_ = MatchState::READY;
    const MatchPlayers ready = players_;
    match_ready.emit(ready);
  } else {
    match_state_ = MatchState::WAITING_FOR_ENOUGH_PLAYERS;
  }
}

// ---------------------------------------------------------------- presences

void OnlineMatch::_on_nakama_socket_received_match_presence(const MatchPresenceEvent& event) {
  if (!match_id_.empty() && !event.match_id.empty() && event.match_id != match_id_) return;
  // The server's own list of its players (SEATS) says who comes and goes in a match it orders.
  if (server_order_) return;
  const std::uint64_t generation = generation_;
  // Strangers are counted, not named one by one: a server can list thousands in one event.
  std::size_t strangers = 0;
  const UserPresence* first_stranger = nullptr;
  for (const UserPresence& joined : event.joins) {
    if (joined.session_id == my_session_id || match_mode_ != MatchMode::MATCHMAKER) continue;
    const Player* player = find_player(players_, joined.session_id);
    if (!player) {
      if (!first_stranger) first_stranger = &joined;
      ++strangers;
      continue;
    }
    present_.insert(joined.session_id);
    const Player copy = *player;
    player_joined.emit(copy);
    if (generation != generation_) return;
  }
  if (first_stranger)
    log_warning("OnlineMatch: ", strangers, " session(s) that were not matched joined the match (",
                shown(first_stranger->session_id), strangers > 1 ? " and others" : "",
                "); passed over");
  for (const UserPresence& left : event.leaves) {
    if (left.session_id == my_session_id) continue;
    auto it = std::find_if(players_.begin(), players_.end(),
                           [&](const Player& p) { return p.session_id == left.session_id; });
    if (it == players_.end()) continue;
    if (it->peer_id == HOST_PEER_ID) {
      fail(HOST_DISCONNECTED);
      return;
    }
    const Player gone = *it;
    players_.erase(it);
    player_left.emit(gone);
    if (generation != generation_) return;
    const bool was_ready = match_state_ == MatchState::READY || match_state_ == MatchState::PLAYING;
    if (static_cast<int>(players_.size()) < min_players && was_ready) match_not_ready.emit();
    if (generation != generation_) return;
  }
}

// ---------------------------------------------------------------- socket failures

void OnlineMatch::_on_nakama_socket_received_error(const NakamaError& socket_error) {
  log_info("ERROR: ", socket_error.message, " (code ", socket_error.code, ")");
  fail(WEBSOCKET_ERROR);
}

void OnlineMatch::_on_nakama_socket_closed() {
  // A lost connection the session opens again: the match, its players and its state wait for it.
  if (!match_id_.empty() && session_comes_back()) {
    log_warning("OnlineMatch: the connection was lost; match ", match_id_,
                " is kept until it comes back");
    waiting_.clear();
    return;
  }
  reset_state();
  disconnected.emit();
}

OnlineMatch* online_table_match(const SceneTree& tree) {
  auto* match = tree.find_singleton<OnlineMatch>();
  return match && match->is_online() ? match : nullptr;
}

}  // namespace vorlin
