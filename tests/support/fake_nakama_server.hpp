// A loopback game server on 127.0.0.1 for tests: e-mail accounts over HTTP(S) and the real-time
// socket's matchmaker, relayed matches, match data and presence events, as the game uses them,
// and as strict as the real server where the game could get it wrong: tokens checked for expiry
// at the upgrade, silent sockets pinged and dropped, the matchmaker's query and counts honoured,
// malformed envelopes answered by closing the socket. It runs on its own network context, which
// the test polls along with the game's frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/net_context.hpp"
#include "tests/support/test_certificate.hpp"

namespace vorlin {

class FakeNakamaServer {
 public:
  struct Options {
    std::string server_key = "testserver";
    double token_life_seconds = 60.0;
    // How long a refresh token renews the session (`/v2/account/session/refresh`).
    double refresh_life_seconds = 3600.0;
    // The matchmaker forms a match once this many tickets wait that accept each other: each
    // one's query holds for the others' properties, and this count lies within every ticket's
    // minimum and maximum. (The real server settles on a count by its own timing.)
    int match_size = 2;
    // A socket from which nothing has come for half this time gets a ping; one that stays silent
    // for the whole of it is dropped, as the real server does (pings every 15 s, drops at 25 s).
    double idle_timeout_seconds = 25.0;
    // With a certificate and key, HTTPS and wss only.
    std::optional<TestCredentials> tls = std::nullopt;
    // With a folder, the server runs the game's server module from it, as a real server with
    // the module loaded does: its remote calls answer, its matchmaker hook makes authoritative
    // matches, and their handler runs twenty times a second. Without, a stock server.
    std::optional<std::filesystem::path> module_folder = std::nullopt;
    // The module's clock: by default the wall clock; above 0, this many seconds pass for it at
    // each poll (tests whose players run frames faster than real time poll once a frame).
    double module_seconds_per_poll = 0.0;
  };
  FakeNakamaServer();
  explicit FakeNakamaServer(Options options);
  ~FakeNakamaServer();

  // Runs what came over the network, then the loops of the module's matches that are due.
  void poll();
  std::uint16_t port() const;
  const std::string& server_key() const;

  void add_account(const std::string& email, const std::string& password,
                   const std::string& username);

  // While false, socket requests get no reply (to test timeouts).
  void set_answering(bool answering);
  // While set, matchmaker requests, or match joins, are answered with an error.
  void set_refusing_matchmaker(bool refusing);
  void set_refusing_joins(bool refusing);
  // While not empty, authentication requests are answered with these bytes as they stand
  // (status line, headers and body: a hostile or broken server), then the connection closes.
  void set_raw_auth_reply(std::string bytes);
  // Sends `text` as it stands to every open socket.
  void push_raw(const std::string& text);
  // Ends every connection without a closing handshake, as a crashed server would.
  void drop_all_connections();
  // Ends that session's connection so, as a player's lost network would.
  void drop_session(const std::string& session_id);
  // Closes that session's socket with a closing handshake, as the server does to a socket it
  // no longer wants.
  void close_session(const std::string& session_id);
  // While false the network between the server and its players is down: the open sockets are
  // dropped, and every new connection is cut as soon as it comes.
  void set_reachable(bool reachable);
  // Stops taking connections and drops those it has: the server has gone away.
  void stop();
  int open_socket_count() const;

  // The bodies of the socket requests received, in order, envelope included.
  const std::vector<nlohmann::json>& socket_requests() const;
  // The target (path and query) of the last authentication request.
  const std::string& last_auth_target() const;
  const nlohmann::json& last_auth_body() const;
  // How many session refreshes the server granted.
  int refresh_count() const;
  // The session ids now in the match with that id, in the order they joined.
  std::vector<std::string> match_members(const std::string& match_id) const;
  // The ids of the module's matches that are running.
  std::vector<std::string> module_matches() const;

  struct Core;

 private:
  NetContext net_;
  std::shared_ptr<Core> core_;
};

// Runs `step` (a frame, or a poll of the client's context) with the server's poll, until
// `done` holds or `seconds` of wall-clock time have passed. False on the time limit.
bool pump_until(FakeNakamaServer& server, const std::function<void()>& step,
                const std::function<bool()>& done, double seconds = 5.0);

}  // namespace vorlin
