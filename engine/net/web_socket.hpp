// A WebSocket client over TCP or TLS, run by the frame loop's network poll: connect, send text
// frames, receive messages and the close as signals. Pings are answered while it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/net/net_context.hpp"
#include "engine/net/reply.hpp"

namespace vorlin {

struct WebSocketTarget {
  bool tls = false;  // wss: the server's certificate and host name are verified
  std::string host;
  std::uint16_t port = 80;
  std::string target = "/";  // path and query, already encoded
};

class WebSocket {
 public:
  // A message larger than this ends the connection: reading it would take too long.
  static constexpr std::size_t DEFAULT_MAX_MESSAGE_BYTES = 1 << 20;
  // A message larger than this (and no larger than the above) is dropped piece by piece as it
  // arrives, with an error line, and the connection goes on: it is never held whole or copied.
  static constexpr std::size_t DEFAULT_MAX_DELIVERED_BYTES = 64 * 1024;

  explicit WebSocket(NetContext& net);
  // Closes the connection politely; no signal is raised afterwards.
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Opens the connection. The reply is empty on success, else why it failed (a refused upgrade
  // names the HTTP status and the server's text). One connection per object.
  Reply<std::string> connect(WebSocketTarget target, double timeout_seconds = 10.0);
  bool is_open() const;
  // Queues one text frame; dropped, with an error line, when the socket is not open.
  void send(std::string text);
  // Starts the closing handshake; `closed` follows once it is done.
  void close();

  void set_max_message_bytes(std::size_t bytes) { max_message_bytes_ = bytes; }
  void set_max_delivered_bytes(std::size_t bytes) { max_delivered_bytes_ = bytes; }

  Signal<const std::string&> received;
  // Raised once when an open connection ends, by either side; the argument says why.
  Signal<const std::string&> closed;

  class Session;  // the connection's state; lives as long as its pending handlers

 private:
  friend class Session;
  NetContext& net_;
  std::shared_ptr<Session> session_;
  std::size_t max_message_bytes_ = DEFAULT_MAX_MESSAGE_BYTES;
  std::size_t max_delivered_bytes_ = DEFAULT_MAX_DELIVERED_BYTES;
};

}  // namespace vorlin
