// A hostile game server on 127.0.0.1 for tests: it answers the WebSocket upgrade with bodies that
// never end, or opens the socket and then floods it, matches more users than any match holds and
// sends presences by the hundred thousand. What it sends is what the client takes: it writes only
// as fast as the client reads, so each test's cost is bounded by what the client lets in. It runs
// on its own network context, which the test polls along with the client's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/net_context.hpp"

namespace vorlin {

class HostileServer {
 public:
  // How the server answers a connection request.
  enum class Upgrade {
    ACCEPT,                   // opens the socket and speaks enough of the game server's protocol
    HUGE_BODY,                // refuses, declaring a 1 GB body, and sends it
    ENDLESS_BODY,             // refuses with a body that has no length and never ends
    ENDLESS_CHUNK_EXTENSION,  // refuses with a chunked body whose first chunk line never ends
    ENDLESS_TRAILER,          // refuses with a chunked body whose trailer fields never end
  };

  explicit HostileServer(Upgrade upgrade = Upgrade::ACCEPT);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  void poll() { net_.poll(); }
  std::uint16_t port() const;

  // The session id the server gives the next socket it opens, and a well-formed session token
  // (any token is taken).
  static std::string client_session_id();
  static std::string session_token();

  // Sends `message` once to every open socket, in `frames` frames (a text frame and then its
  // continuations).
  void send(const std::string& message, int frames = 1);
  // Sends `message` to every open socket `count` times over, as fast as each client takes it.
  void flood(const std::string& message, std::size_t count);
  // A matchmaker request is answered with a ticket and then a match of this many users: the
  // client and others whose session ids sort before it (the first would be the host).
  void set_matched_users(int count);
  // The same user listed this many times over in the matches it makes (1: no duplicates).
  void set_matched_copies(int copies);

  // Match data messages received from clients so far.
  int match_data_received() const;
  // The session ids the last match data message was addressed to (none: every other member).
  std::vector<std::string> last_match_data_recipients() const;
  // Bytes written to clients so far, upgrade answers included.
  std::size_t bytes_sent() const;
  // Whether a client's connection has ended (closed by either side).
  bool client_gone() const;

  struct Core;

 private:
  NetContext net_;
  std::shared_ptr<Core> core_;
};

// A presence event of `joins` users that no matchmaker matched, for the match "hostile-match.".
std::string unknown_presences_event(int joins, int first = 0);

// Polls `server` with `step` (the client's poll or frame) until `done` holds or `seconds` of wall
// clock have passed. False on the time limit.
bool pump_hostile(HostileServer& server, const std::function<void()>& step,
                  const std::function<bool()>& done, double seconds = 5.0);

}  // namespace vorlin
