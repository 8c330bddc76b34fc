// The connection to the game server for the whole run: the server settings, the one client,
// the signed-in player's session and the real-time socket. It also polls the network every
// frame, paused or not, so server messages keep arriving during transitions and the round end.
//
// It keeps the session alive: the session token is refreshed before it runs out, a socket that
// was lost is opened again with growing pauses between attempts, and the refresh token (never
// the password) is kept in a file readable by this user only, with the match the player is in,
// so that a program started again after a crash can take the player back to that match.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/nakama/nakama_session.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "engine/nakama/saved_session.hpp"
#include "engine/net/net_context.hpp"
#include "engine/time/task.hpp"

namespace vorlin {

// Where the game server is. Read in layers, each overriding the one before: the system-wide
// defaults (`nakama_settings.json` in the system settings folder, /etc/vorlin), the player's own
// `nakama_settings.json` in the player's settings folder ("server_key", "host", "port",
// "scheme", "ca_file"; other keys such as "_comment" are ignored), then the environment
// (VORLIN_NAKAMA_SERVER_KEY, _HOST, _PORT, _SCHEME, _CA_FILE).
struct NakamaServerSettings {
  static constexpr std::string_view FILE_NAME = "nakama_settings.json";

  std::string server_key;
  std::string host = "localhost";
  int port = 7350;
  std::string scheme = "https";
  std::string ca_file;  // an extra certificate authority for a self-hosted server
  // Whether anybody named a server: one of the layers gave a host. Without that the defaults
  // point nowhere a player has a server.
  bool configured = true;

  // "host:port", which tells whose session a saved refresh token is.
  std::string address() const { return host + ":" + std::to_string(port); }

  // Where a player puts these settings, in words for a screen.
  static std::string how_to_configure();

  static NakamaServerSettings from_deployment();
  // The layers from these two files (either may be missing) and the environment.
  static NakamaServerSettings from_files(const std::filesystem::path& system_file,
                                         const std::optional<std::filesystem::path>& user_file);
  // The player's own file, where the sign-in screen saves what the player set.
  static std::optional<std::filesystem::path> user_file();
  // Writes host, port, scheme and server key (and a certificate authority, when one is set) to
  // `path`. False, with a line, when it could not be written.
  bool save_to(const std::filesystem::path& path) const;
};

// How the session's link to the server stands, for screens and the table to show.
enum class ConnectionState {
  OFFLINE,       // not signed in, or the socket was closed on purpose
  CONNECTED,     // the socket is open
  RECONNECTING,  // the socket was lost and is being opened again
  GONE,          // the session cannot be kept any more: the player must sign in again
};
// "offline", "connected", "reconnecting", "gone".
std::string_view connection_state_name(ConnectionState state);

class Online : public Node {
 public:
  // Waits between attempts to open a lost socket: the first, doubled after each failure up to
  // the longest. The longest bounds how long a player waits once the network is back.
  static constexpr double FIRST_RETRY_SECONDS = 0.25;
  static constexpr double LONGEST_RETRY_SECONDS = 2.0;
  // The session token is refreshed this long before it runs out (a third of its life when
  // that is shorter), so that a socket opened again never carries an expired one.
  static constexpr double REFRESH_AHEAD_SECONDS = 20.0;
  // The file in the player's state folder that keeps the session between runs.
  static constexpr std::string_view SESSION_FILE = "nakama_session.json";

  // With the deployment settings, keeping the session in the player's state folder.
  Online();
  // With these settings; the session is kept in `session_file` when one is given (a program
  // with several players in it keeps none).
  explicit Online(NakamaServerSettings settings,
                  std::optional<std::filesystem::path> session_file = std::nullopt);

  // May be changed until the client is first made; the client keeps what it was made with.
  std::string nakama_server_key;
  std::string nakama_host;
  int nakama_port = 7350;
  std::string nakama_scheme = "https";

  NakamaClient& get_nakama_client();
  // Points the game at another server (the sign-in screen's server field): the session and
  // socket of the old one are dropped and the next use makes a new client.
  void use_server(const NakamaServerSettings& settings);
  const NakamaSessionPtr& nakama_session() const { return nakama_session_; }
  // Replaces the session: the old session's socket is closed and forgotten first.
  void set_nakama_session(NakamaSessionPtr session);
  const std::shared_ptr<NakamaSocket>& nakama_socket() const { return nakama_socket_; }
  // Opens the socket with the current session; does nothing while one is stored or connecting.
  // The socket is stored even when it failed to connect (see is_nakama_socket_connected).
  Task connect_nakama_socket();
  bool is_nakama_socket_connected() const;
  bool is_nakama_socket_connecting() const { return _nakama_socket_connecting; }
  // Why the stored socket did not open; empty when it did (or none was tried).
  const std::string& last_socket_error() const { return last_socket_error_; }
  // Whether the deployment names a game server at all (see NakamaServerSettings::configured).
  bool is_configured() const { return configured_; }

  ConnectionState connection_state() const { return connection_; }

  // The match the player was in when the program last stopped, with a session to go back to it
  // on this server; empty when there is none. Read when the program starts.
  const std::string& match_to_rejoin() const { return match_to_rejoin_; }
  // Signs in with the kept refresh token and opens the socket; then raises `rejoin_requested`
  // with the socket and the match. A failure text when the session could not be brought back
  // (the kept session is forgotten then); nullopt on success.
  TaskOf<std::optional<std::string>> rejoin_saved_match();
  // Forgets the kept match (the player declined to go back, or it is over).
  void forget_match_to_rejoin();

  // The unix time (seconds) the session's expiry is compared with; tests set their own.
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

  NetContext& net() { return *net_; }

  Signal<const NakamaSessionPtr&> session_changed;
  Signal<const NakamaSessionPtr&> session_connected;
  Signal<const std::shared_ptr<NakamaSocket>&> socket_connected;
  // A lost socket was opened again: the match coordinator goes back into its match on it.
  Signal<const std::shared_ptr<NakamaSocket>&> socket_reconnected;
  Signal<ConnectionState> connection_changed;
  // The player asked to go back to the match `match_id` on `socket` after a restart.
  Signal<const std::shared_ptr<NakamaSocket>&, const std::string&> rejoin_requested;

  void process(double dt) override;

 private:
  void keep_session(double dt);
  void refresh_session();
  void reconnect();
  void store_socket(std::shared_ptr<NakamaSocket> socket);
  void _on_nakama_socket_closed(const std::weak_ptr<NakamaSocket>& which);
  void set_connection(ConnectionState state);
  void lose_session(const std::string& why);
  // When the session token is due for a refresh (unix seconds).
  double refresh_due(const NakamaSession& session) const;
  // Keeps the refresh token and the match in progress in the session file.
  void save_session();
  void watch_match();
  bool has_live_session() const;

  std::shared_ptr<NetContext> net_ = std::make_shared<NetContext>();
  std::string ca_file_;
  std::unique_ptr<NakamaClient> nakama_client_;
  NakamaSessionPtr nakama_session_;
  std::shared_ptr<NakamaSocket> nakama_socket_;
  bool _nakama_socket_connecting = false;
  std::string last_socket_error_;
  bool configured_ = true;

  std::function<double()> clock_ = [] { return NakamaSession::now_unix_seconds(); };
  ConnectionState connection_ = ConnectionState::OFFLINE;
  // Counts sessions, so an answer for an earlier one is recognised and dropped.
  std::uint64_t session_generation_ = 0;
  double received_at_ = 0.0;  // when the current session token came (unix seconds)
  bool refreshing_ = false;
  bool renewable_ = true;          // false once the server refused the refresh token
  double refresh_retry_at_ = 0.0;  // after a refresh the server did not answer
  bool reconnecting_ = false;      // an attempt is under way
  std::shared_ptr<NakamaSocket> reconnecting_socket_;  // the socket of that attempt
  double retry_in_ = 0.0;                              // frame time until the next attempt
  double retry_wait_ = FIRST_RETRY_SECONDS;

  std::optional<std::filesystem::path> session_file_;
  SavedSession saved_;  // what the file holds now (refresh token empty: no file)
  std::string match_to_rejoin_;
};

}  // namespace vorlin
