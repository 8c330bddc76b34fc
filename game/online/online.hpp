// The connection to the game server for the whole run: the server settings, the one client,
// the signed-in player's session and the real-time socket. It also polls the network every
// frame, paused or not, so server messages keep arriving during transitions and the round end.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/nakama/nakama_client.hpp"
#include "engine/nakama/nakama_session.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "engine/net/net_context.hpp"
#include "engine/time/task.hpp"

namespace vorlin {

// Where the game server is. Deployment settings: the file `nakama_settings.json` in the per-user
// data directory ("server_key", "host", "port", "scheme", "ca_file"), each overridden by the
// environment (VORLIN_NAKAMA_SERVER_KEY, _HOST, _PORT, _SCHEME, _CA_FILE).
struct NakamaServerSettings {
  std::string server_key;
  std::string host = "localhost";
  int port = 7350;
  std::string scheme = "https";
  std::string ca_file;  // an extra certificate authority for a self-hosted server
  // Whether anybody named a server: the settings file exists or a VORLIN_NAKAMA_* variable is set.
  // Without that the defaults point nowhere a player has a server.
  bool configured = true;

  // Where a player puts these settings, in words for a screen.
  static std::string how_to_configure();

  static NakamaServerSettings from_deployment();
};

class Online : public Node {
 public:
  Online();  // with the deployment settings
  explicit Online(NakamaServerSettings settings);

  // May be changed until the client is first made; the client keeps what it was made with.
  std::string nakama_server_key;
  std::string nakama_host;
  int nakama_port = 7350;
  std::string nakama_scheme = "https";

  NakamaClient& get_nakama_client();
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

  NetContext& net() { return *net_; }

  Signal<const NakamaSessionPtr&> session_changed;
  Signal<const NakamaSessionPtr&> session_connected;
  Signal<const std::shared_ptr<NakamaSocket>&> socket_connected;

  void process(double dt) override;

 private:
  std::shared_ptr<NetContext> net_ = std::make_shared<NetContext>();
  std::string ca_file_;
  std::unique_ptr<NakamaClient> nakama_client_;
  NakamaSessionPtr nakama_session_;
  std::shared_ptr<NakamaSocket> nakama_socket_;
  bool _nakama_socket_connecting = false;
  std::string last_socket_error_;
  bool configured_ = true;
};

}  // namespace vorlin
