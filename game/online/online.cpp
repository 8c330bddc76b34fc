/*
 * Keeps the player's connection to the game server: settings are layered from files and
 * environment, a session is renewed before it expires, and a lost socket is reopened with growing
 * waits. process() drives this each frame through keep_session. Answers arrive later, so each
 * sign-in raises session_generation_, and the handlers of renewals and reconnects drop an answer
 * that belongs to an earlier one. The refresh token and the match in progress are mirrored in a
 * session file, from which rejoin_saved_match can bring the player back after a restart.
 */
#include "game/online/online.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"
#include "game/online/online_match.hpp"

namespace vorlin {

namespace {

// A variable that is set but empty counts as unset, so it cannot blank out a value read from a
// file.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<int> port_from_text(const std::string& text) {
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars stops at the first character that is no digit, so end must reach the end of the
  // text: "7350x" is refused, not read as 7350.
  if (error != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535)
    return std::nullopt;
  return port;
}

// out keeps its value when the key is missing or is not a text, which lets a later layer override
// single settings.
void read_text(const nlohmann::json& file, const std::string& where, const char* key,
               std::string& out) {
  if (auto it = file.find(key); it != file.end()) {
    if (it->is_string())
      out = it->get<std::string>();
    else
      log_error(where, ": \"", key, "\" is not a text, ignored");
  }
}

// One layer of settings; true when it names a host.
bool apply_file(const std::filesystem::path& path, NakamaServerSettings& settings) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return false;
  const std::string where = path.string();
  auto file = read_json_file(path);
  if (!file) return false;  // the reader has said why
  if (!file->is_object()) {
    log_error(where, " does not hold an object, ignored");
    return false;
  }
  // The host is cleared so that a host read from this file can be told from one left by an earlier
  // layer. The earlier one is put back when this file names none.
  const std::string host_before = settings.host;
  settings.host.clear();
  read_text(*file, where, "host", settings.host);
  const bool names_host = !settings.host.empty();
  if (!names_host) settings.host = host_before;
  read_text(*file, where, "server_key", settings.server_key);
  read_text(*file, where, "scheme", settings.scheme);
  read_text(*file, where, "ca_file", settings.ca_file);
  if (auto it = file->find("port"); it != file->end()) {
    if (it->is_number_integer() && it->get<int64_t>() > 0 && it->get<int64_t>() <= 65535)
      settings.port = it->get<int>();
    else
      log_error(where, ": \"port\" is not a port number, ignored");
  }
  return names_host;
}

// Each variable replaces one setting by itself; a bad port is logged and the port from the files
// stays.
void apply_environment(NakamaServerSettings& settings) {
  if (auto key = environment("VORLIN_NAKAMA_SERVER_KEY")) settings.server_key = *key;
  if (auto host = environment("VORLIN_NAKAMA_HOST")) settings.host = *host;
  if (auto scheme = environment("VORLIN_NAKAMA_SCHEME")) settings.scheme = *scheme;
  if (auto ca = environment("VORLIN_NAKAMA_CA_FILE")) settings.ca_file = *ca;
  if (auto text = environment("VORLIN_NAKAMA_PORT")) {
    if (auto port = port_from_text(*text))
      settings.port = *port;
    else
      log_error("VORLIN_NAKAMA_PORT is not a port number, ignored");
  }
}

}  // namespace

// Later layers win: the system file, then the user's file, then the environment. The settings
// count as configured once one of these names a host; a port or key alone does not do it.
NakamaServerSettings NakamaServerSettings::from_files(
    const std::filesystem::path& system_file,
    const std::optional<std::filesystem::path>& user_file) {
  NakamaServerSettings settings;
  settings.configured = apply_file(system_file, settings);
  if (user_file && apply_file(*user_file, settings)) settings.configured = true;
  if (environment("VORLIN_NAKAMA_HOST")) settings.configured = true;
  apply_environment(settings);
  return settings;
}

NakamaServerSettings NakamaServerSettings::from_deployment() {
  const auto system_file = system_config_path(FILE_NAME);
  return from_files(system_file.value_or(std::filesystem::path()), user_file());
}

std::string NakamaServerSettings::how_to_configure() {
  return std::string("Put \"host\", \"port\", \"scheme\" and \"server_key\" in ") +
         (user_config_dir() / FILE_NAME).string() +
         ", or set VORLIN_NAKAMA_HOST, VORLIN_NAKAMA_PORT, VORLIN_NAKAMA_SCHEME and "
         "VORLIN_NAKAMA_SERVER_KEY before starting the game.";
}

std::optional<std::filesystem::path> NakamaServerSettings::user_file() {
  return user_config_path(FILE_NAME);
}

bool NakamaServerSettings::save_to(const std::filesystem::path& path) const {
  // What else the player's file holds (a comment, say) stays.
  nlohmann::json file = nlohmann::json::object();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (auto old = read_json_file(path); old && old->is_object()) file = *old;
  }
  file["host"] = host;
  file["port"] = port;
  file["scheme"] = scheme;
  file["server_key"] = server_key;
  if (!ca_file.empty()) file["ca_file"] = ca_file;
  // The file is replaced atomically, so a failed write does not leave half of the player's
  // settings behind.
  if (!write_file_atomic(
          path, file.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n")) {
    log_error("The game server's settings could not be saved to ", path.string());
    return false;
  }
  return true;
}

std::string_view connection_state_name(ConnectionState state) {
  switch (state) {
    case ConnectionState::OFFLINE:
      return "offline";
    case ConnectionState::CONNECTED:
      return "connected";
    case ConnectionState::RECONNECTING:
      return "reconnecting";
    case ConnectionState::GONE:
      return "gone";
  }
  return "offline";
}

Online::Online() : Online(NakamaServerSettings::from_deployment(), user_data_path(SESSION_FILE)) {}

// Takes over the settings and the kept session, but opens no connection. The kept session counts
// only when its server text, "host:port", equals the one configured now, since its refresh token
// and match belong to that server.
Online::Online(NakamaServerSettings settings, std::optional<std::filesystem::path> session_file)
    : Node("Online"),
      nakama_server_key(std::move(settings.server_key)),
      nakama_host(std::move(settings.host)),
      nakama_port(settings.port),
      nakama_scheme(std::move(settings.scheme)),
      ca_file_(std::move(settings.ca_file)),
      configured_(settings.configured),
      session_file_(std::move(session_file)) {
  // Server messages and the remote calls they carry are handled while the game is paused too.
  set_process_mode(ProcessMode::ALWAYS);
  set_process(true);
  if (!ca_file_.empty()) net_->add_certificate_authority(ca_file_);
  if (session_file_) {
    const std::string here = nakama_host + ":" + std::to_string(nakama_port);
    if (auto saved = read_saved_session(*session_file_); saved && saved->server == here) {
      saved_ = *saved;
      match_to_rejoin_ = saved->match_id;
    }
  }
}

void Online::process(double dt) {
  net_->poll();
  keep_session(dt);
}

// The client is built on first use from the nakama_ fields as they are then. Changing those fields
// later has no effect on it until use_server drops it.
NakamaClient& Online::get_nakama_client() {
  if (!nakama_client_) {
    if (nakama_server_key.empty())
      log_error("Game server: no server key is set (VORLIN_NAKAMA_SERVER_KEY or ",
                NakamaServerSettings::FILE_NAME, ")");
    nakama_client_ = std::make_unique<NakamaClient>(net_, nakama_server_key, nakama_host,
                                                    nakama_port, nakama_scheme);
  }
  assert(nakama_client_);
  return *nakama_client_;
}

void Online::use_server(const NakamaServerSettings& settings) {
  // The old session and its sockets go first, while the client that made them still exists. This
  // also raises the generation, so answers still due from the old server are ignored.
  set_nakama_session(nullptr);
  nakama_client_.reset();
  nakama_server_key = settings.server_key;
  nakama_host = settings.host;
  nakama_port = settings.port;
  nakama_scheme = settings.scheme;
  configured_ = settings.configured;
  if (!settings.ca_file.empty() && settings.ca_file != ca_file_) {
    ca_file_ = settings.ca_file;
    net_->add_certificate_authority(ca_file_);
  }
  // A match kept from a run against another server is not offered for this one.
  if (saved_.server != settings.address()) match_to_rejoin_.clear();
}

// Replaces the session as a whole; null signs out. Sockets are closed and the renewal and retry
// state is reset before the new session is stored, and the signals come last, so handlers find
// everything in place. Signing out leaves the saved session file as it is.
void Online::set_nakama_session(NakamaSessionPtr session) {
  if (nakama_socket_) {
    nakama_socket_->close();
    nakama_socket_.reset();
  }
  if (reconnecting_socket_) {
    reconnecting_socket_->close();
    reconnecting_socket_.reset();
  }
  // refresh_session and reconnect remember this number when they ask; an answer that finds another
  // number belongs to an earlier session and must not touch the flags reset below.
  ++session_generation_;
  refreshing_ = false;
  reconnecting_ = false;
  renewable_ = true;
  refresh_retry_at_ = 0.0;
  retry_wait_ = FIRST_RETRY_SECONDS;
  nakama_session_ = std::move(session);
  // refresh_due measures the token's life from this moment, so it must be set whenever
  // nakama_session_ is.
  received_at_ = clock_();
  set_connection(ConnectionState::OFFLINE);
  if (nakama_session_ && !nakama_session_->is_exception() &&
      !nakama_session_->refresh_token().empty()) {
    // A session of its own: the match kept for an earlier one is not this one's.
    if (nakama_session_->refresh_token() != saved_.refresh_token) saved_.match_id.clear();
    saved_.server = nakama_host + ":" + std::to_string(nakama_port);
    saved_.refresh_token = nakama_session_->refresh_token();
    save_session();
  }
  const NakamaSessionPtr current = nakama_session_;  // a handler may set another one
  session_changed.emit(current);
  // An expired or failed session is announced through session_changed alone; session_connected
  // stands for one that can be used now.
  if (current && !current->is_exception() && !current->is_expired())
    session_connected.emit(current);
}

Task Online::connect_nakama_socket() {
  // Returns at once when a socket is held or another attempt is running, so a caller must test
  // is_nakama_socket_connected afterwards instead of taking the return for success.
  if (nakama_socket_ || _nakama_socket_connecting) co_return;
  _nakama_socket_connecting = true;
  auto socket = get_nakama_client().create_socket();
  // Kept to be compared after the wait: the player may sign in again or out while the socket
  // opens.
  const NakamaSessionPtr session = nakama_session_;
  const NakamaSession no_session = NakamaSession::failure({NakamaError::TRANSPORT, "", 0});
  auto attempt = socket->connect(session ? *session : no_session);
  const NakamaAck outcome = co_await attempt;
  _nakama_socket_connecting = false;
  if (nakama_session_ != session) {
    // Signed in anew while this socket was opening: it carries the old session's token, so it is
    // not kept for the new one, whose own socket the caller opens next.
    socket->close();
    co_return;
  }
  last_socket_error_ = outcome.is_exception() ? outcome.error->message : std::string();
  // A socket that failed to open is stored and announced too, with the reason in
  // last_socket_error_, so listeners must ask it whether it is connected.
  store_socket(socket);
  socket_connected.emit(socket);
}

void Online::store_socket(std::shared_ptr<NakamaSocket> socket) {
  nakama_socket_ = std::move(socket);
  // The handler holds a weak pointer because a shared one, kept in the socket's own signal, would
  // keep the socket alive for good. It also tells the handler which socket has closed.
  std::weak_ptr<NakamaSocket> which = nakama_socket_;
  nakama_socket_->closed.connect(*this, [this, which] { _on_nakama_socket_closed(which); });
  if (nakama_socket_->is_connected_to_host()) set_connection(ConnectionState::CONNECTED);
}

bool Online::is_nakama_socket_connected() const {
  return nakama_socket_ && nakama_socket_->is_connected_to_host();
}

// ---------------------------------------------------------------- keeping the session

bool Online::has_live_session() const {
  // Expiry is not tested here: an expired session still counts as live, because its refresh token
  // may bring a new one.
  return nakama_session_ && !nakama_session_->is_exception() &&
         connection_ != ConnectionState::GONE;
}

// The renewal falls REFRESH_AHEAD_SECONDS before expiry, but never more than a third of the
// token's life before it, or a short-lived token would be renewed over and over. A token received
// at 1000 that expires at 1060 is due no earlier than 1040. One already expired on arrival has
// life 0 and is due at its expiry time.
double Online::refresh_due(const NakamaSession& session) const {
  const double life = std::max(0.0, session.expire_time() - received_at_);
  return session.expire_time() - std::min(REFRESH_AHEAD_SECONDS, life / 3.0);
}

void Online::keep_session(double dt) {
  if (!has_live_session()) return;
  const double now = clock_();
  // refreshing_ keeps one request in flight at a time, and refresh_retry_at_ spaces the tries
  // after a failure, since this runs every frame.
  if (renewable_ && !refreshing_ && now >= refresh_retry_at_ &&
      now >= refresh_due(*nakama_session_))
    refresh_session();
  // The countdown stands still while an attempt is open, so two attempts never overlap; the
  // attempt's answer sets the next wait.
  if (connection_ == ConnectionState::RECONNECTING && !reconnecting_) {
    retry_in_ -= dt;
    if (retry_in_ <= 0.0) reconnect();
  }
  watch_match();
}

// Renews the token in place: the generation and the open socket stay as they are, unlike with
// set_nakama_session. The answer either stores the fresh session, plans another try or marks the
// session as not renewable.
void Online::refresh_session() {
  if (refreshing_ || !has_live_session() || nakama_session_->refresh_token().empty()) return;
  refreshing_ = true;
  const std::uint64_t generation = session_generation_;
  auto alive = watch();
  Reply<NakamaSessionPtr> reply =
      get_nakama_client().refresh_session(nakama_session_->refresh_token());
  reply.on_done([this, alive, generation](const NakamaSessionPtr& fresh) {
    // alive is tested first because this object may be gone, and then session_generation_ could
    // not be read.
    if (alive.expired() || generation != session_generation_) return;
    refreshing_ = false;
    if (fresh && !fresh->is_exception()) {
      nakama_session_ = fresh;
      received_at_ = clock_();
      // The file is written only when the server has handed out a different refresh token.
      if (fresh->refresh_token() != saved_.refresh_token) {
        saved_.refresh_token = fresh->refresh_token();
        save_session();
      }
      return;
    }
    const NakamaError error = fresh && fresh->get_exception()
                                  ? *fresh->get_exception()
                                  : NakamaError{NakamaError::TRANSPORT, "no answer", 0};
    if (error.http_status == 0 || error.http_status >= 500) {
      // No answer, or a server in trouble: the token may still be renewed a little later.
      log_warning("Game server: the session could not be renewed (", error.message,
                  "); trying again");
      // This holds back keep_session alone; reconnect asks for a renewal on its own timing.
      refresh_retry_at_ = clock_() + LONGEST_RETRY_SECONDS;
      return;
    }
    // The server refuses the refresh token: it has run out, or the account is gone. An open
    // socket outlives its token, so play goes on until the socket is lost.
    log_error("Game server: the session can no longer be renewed (HTTP ", error.http_status,
              "); a new sign-in is needed once the connection is lost");
    // Stops keep_session and reconnect from asking again with a token the server has refused. The
    // cleared copy makes save_session remove the file, so the next start does not offer it either.
    renewable_ = false;
    saved_ = {};
    save_session();
    match_to_rejoin_.clear();
    // Without an open socket nothing is left to play on, so the session ends now. With one, the
    // loss is declared when reconnect finds the token expired.
    if (connection_ != ConnectionState::CONNECTED) lose_session("the session has run out");
  });
}

// Makes one attempt to reopen the socket. keep_session calls it when retry_in_ has run out, and
// each path sets the next wait, stores the socket or gives the session up.
void Online::reconnect() {
  // The extra second counts a token about to expire as expired, because it could run out while the
  // socket opens.
  if (nakama_session_->is_expired(clock_() + 1.0)) {
    // A socket opens only with a live token: renew it first, then try again.
    if (!renewable_) return lose_session("the session has run out");
    refresh_session();
    retry_in_ = FIRST_RETRY_SECONDS;
    return;
  }
  reconnecting_ = true;
  const std::uint64_t generation = session_generation_;
  auto alive = watch();
  // Held here, not by its own answer's handler, so that nothing keeps it alive in a cycle.
  reconnecting_socket_ = get_nakama_client().create_socket();
  std::weak_ptr<NakamaSocket> attempted = reconnecting_socket_;
  Reply<NakamaAck> attempt = reconnecting_socket_->connect(*nakama_session_);
  attempt.on_done([this, alive, generation, attempted](const NakamaAck& outcome) {
    const std::shared_ptr<NakamaSocket> socket = attempted.lock();
    if (alive.expired() || !socket) return;
    // This comes before the flags are touched: reconnecting_ and reconnecting_socket_ may already
    // serve an attempt of the new session.
    if (generation != session_generation_) {
      socket->close();  // the player signed in anew meanwhile
      return;
    }
    reconnecting_socket_.reset();
    reconnecting_ = false;
    if (outcome.is_exception() || !socket->is_connected_to_host()) {
      const std::string why = outcome.is_exception() ? outcome.error->message : "closed at once";
      log_warning("Game server: reconnecting failed (", why, "); next try in ", retry_wait_, " s");
      // A refused token is renewed before the next try.
      if (why.find("401") != std::string::npos && renewable_) refresh_session();
      // The current wait is used before it is doubled, so failures in a row wait
      // FIRST_RETRY_SECONDS, then twice and four times that, up to LONGEST_RETRY_SECONDS.
      retry_in_ = retry_wait_;
      retry_wait_ = std::min(retry_wait_ * 2.0, LONGEST_RETRY_SECONDS);
      return;
    }
    retry_wait_ = FIRST_RETRY_SECONDS;
    last_socket_error_.clear();
    store_socket(socket);
    log_info("Game server: connected again");
    // Listeners of socket_connected hear of each new socket, first or reopened; socket_reconnected
    // follows for those that must pick up where they were.
    socket_connected.emit(socket);
    socket_reconnected.emit(socket);
  });
}

void Online::_on_nakama_socket_closed(const std::weak_ptr<NakamaSocket>& which) {
  const std::shared_ptr<NakamaSocket> socket = which.lock();
  // Closing a socket that has since been replaced must not disturb the connection state of the
  // current one.
  if (!socket || socket != nakama_socket_) return;
  // A socket closed on purpose, or one without a live session, is not reopened. GONE is kept,
  // because it tells the player to sign in again.
  if (socket->closed_on_request() || !has_live_session()) {
    if (connection_ != ConnectionState::GONE) set_connection(ConnectionState::OFFLINE);
    return;
  }
  retry_in_ = 0.0;  // the first attempt at once: the loss may have been a moment's
  retry_wait_ = FIRST_RETRY_SECONDS;
  set_connection(ConnectionState::RECONNECTING);
}

// Repeated states are dropped, so connection_changed fires on real changes only. The field is set
// before the signal, so a handler that asks sees the new state.
void Online::set_connection(ConnectionState state) {
  if (state == connection_) return;
  connection_ = state;
  log_info("Game server connection: ", connection_state_name(state));
  connection_changed.emit(state);
}

// Ends the session for good: in GONE, has_live_session is false and keep_session does nothing
// until set_nakama_session puts the state back to OFFLINE.
void Online::lose_session(const std::string& why) {
  log_error("Game server: ", why, "; sign in again to play online");
  saved_ = {};
  save_session();
  match_to_rejoin_.clear();
  set_connection(ConnectionState::GONE);
}

// ---------------------------------------------------------------- the kept session

void Online::save_session() {
  if (!session_file_) return;
  // An empty refresh token stands for no kept session, so clearing saved_ and calling this is how
  // the file is removed.
  if (saved_.refresh_token.empty())
    remove_saved_session(*session_file_);
  else
    write_saved_session(*session_file_, saved_);
}

// The match in progress goes into the session file as soon as play starts, and out of it when
// the player is in none, so that the file names it at any moment the program might stop.
void Online::watch_match() {
  // While the connection is lost the file keeps its match, so a program that stops then can still
  // go back to it.
  if (!session_file_ || connection_ != ConnectionState::CONNECTED) return;
  const auto* match = get_tree().find_singleton<OnlineMatch>();
  if (!match) return;
  const std::string playing =
      match->match_state() == MatchState::PLAYING ? match->match_id() : std::string();
  // Between lobby and play the file is left alone; only the lobby clears the match and only play
  // names one.
  if (playing.empty() && match->match_state() != MatchState::LOBBY) return;  // on the way
  // This runs every frame, so the file is written only when the match has changed.
  if (playing == saved_.match_id) return;
  saved_.match_id = playing;
  save_session();
}

void Online::forget_match_to_rejoin() {
  match_to_rejoin_.clear();
  if (!saved_.match_id.empty()) {
    saved_.match_id.clear();
    save_session();
  }
}

// Goes back to the match kept from an earlier run: renew the session, open a socket, then ask the
// listeners to rejoin. Returns nothing on success or a sentence for the player. match_to_rejoin_
// outlives an unreachable server or a failed socket, so the player can try again; a refused token
// clears it.
TaskOf<std::optional<std::string>> Online::rejoin_saved_match() {
  if (match_to_rejoin_.empty() || saved_.refresh_token.empty())
    co_return std::string("There is no match to go back to.");
  // Copied because the member may be cleared or changed while this waits, by use_server for one.
  const std::string match_id = match_to_rejoin_;
  Reply<NakamaSessionPtr> reply = get_nakama_client().refresh_session(saved_.refresh_token);
  const NakamaSessionPtr fresh = co_await reply;
  if (!fresh || fresh->is_exception()) {
    const NakamaError error =
        fresh && fresh->get_exception() ? *fresh->get_exception() : NakamaError{};
    if (error.http_status == 0 || error.http_status >= 500)
      co_return std::string("The game server cannot be reached; try again in a moment.");
    log_error("Game server: the kept session was refused (HTTP ", error.http_status, ")");
    saved_ = {};
    save_session();
    match_to_rejoin_.clear();
    co_return std::string("Your earlier session has run out: sign in to play again.");
  }
  // This may clear saved_.match_id when the refresh token is a new one, but leaves
  // match_to_rejoin_ for a further try.
  set_nakama_session(fresh);
  Task connecting = connect_nakama_socket();
  co_await connecting;
  if (!is_nakama_socket_connected())
    co_return std::string("The connection to the game server could not be opened; try again.");
  match_to_rejoin_.clear();
  // Without a listener the signal would go nowhere and the player would be told of success, so
  // this is answered as a failure.
  if (rejoin_requested.connection_count() == 0) {
    log_error("Game server: nothing in this program takes a player back into a match");
    co_return std::string("This game cannot go back into a match; look for a new one.");
  }
  rejoin_requested.emit(nakama_socket_, match_id);
  co_return std::nullopt;
}

}  // namespace vorlin
