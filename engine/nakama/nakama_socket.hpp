// The game server's real-time socket: requests matched to their replies by cid, each with a
// timeout, and the server's pushed notifications as signals. Everything the server sends is
// checked: a message that is too large or malformed gets an error line and is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/signal.hpp"
#include "engine/nakama/nakama_session.hpp"
#include "engine/nakama/nakama_types.hpp"
#include "engine/net/net_context.hpp"
#include "engine/net/reply.hpp"
#include "engine/net/web_socket.hpp"

namespace vorlin {

struct NakamaEndpoint {
  bool tls = true;
  std::string host;
  std::uint16_t port = 7350;
};

class NakamaSocket {
 public:
  // Incoming messages above this size are dropped (with an error line), not parsed.
  static constexpr std::size_t MAX_INCOMING_BYTES = 64 * 1024;
  // The server closes a socket that sends a larger frame, so such a message is never sent.
  static constexpr std::size_t MAX_OUTGOING_BYTES = 4096;

  NakamaSocket(std::shared_ptr<NetContext> net, NakamaEndpoint endpoint, double timeout_seconds);
  ~NakamaSocket();
  NakamaSocket(const NakamaSocket&) = delete;
  NakamaSocket& operator=(const NakamaSocket&) = delete;

  // Opens the socket with the session's token; finishes when the attempt has, either way.
  Reply<NakamaAck> connect(const NakamaSession& session);
  bool is_connected_to_host() const;
  // Closes the socket; `closed` follows if it was open, and pending requests fail.
  void close();
  // Whether this side closed it (close() was called), as opposed to losing it.
  bool closed_on_request() const { return closing_; }

  Reply<NakamaAck> ping();
  Reply<NakamaResult<MatchmakerTicket>> add_matchmaker(const MatchmakerRequest& request);
  Reply<NakamaAck> remove_matchmaker(const std::string& ticket);
  // Joins the match a matchmaker notification announced (by its token, or its id if it has one).
  Reply<NakamaResult<Match>> join_matched(const MatchmakerMatched& matched);
  // Joins a match by its id: coming back to the match this player was in before a drop. Asked
  // again on this socket while the first join is under way or has succeeded, it is given the
  // same answer: the session is in the match once, however many parts of the game ask.
  Reply<NakamaResult<Match>> join_match(const std::string& match_id);
  Reply<NakamaAck> leave_match(const std::string& match_id);
  // Calls the server's remote function `id` with `payload`; a server without it answers with
  // an error (code 5 on Nakama).
  Reply<NakamaResult<RpcAnswer>> rpc(const std::string& id, const std::string& payload);
  // Relays `data` to the members named in `to`, or to every other member when `to` is empty.
  // False, with an error line, when it cannot go (not connected, or too large for the server).
  bool send_match_state(const std::string& match_id, std::int64_t op_code, std::string_view data,
                        std::span<const UserPresence> to = {});
  // One message as the connection delivers it: a reply to a waiting request or a notification.
  // Public so that the handling of what a server sends can be driven without a server.
  void handle_message(const std::string& text) { _on_web_socket_received(text); }

  Signal<> closed;
  Signal<const NakamaError&> received_error;
  Signal<const MatchData&> received_match_state;
  Signal<const MatchPresenceEvent&> received_match_presence;
  Signal<const MatchmakerMatched&> received_matchmaker_matched;

 private:
  // Handles the reply envelope, or the failure (nullptr envelope) that stands for it.
  using ReplyHandler = std::function<void(const nlohmann::json* envelope, const NakamaError*)>;

  void send_request(const char* kind, nlohmann::json body, ReplyHandler handler);
  // Every waiting request fails with `error`; the replies resolve from the next poll.
  void fail_pending(const NakamaError& error);
  void _on_web_socket_received(const std::string& text);
  void _on_web_socket_closed(const std::string& reason);
  void dispatch_notification(const nlohmann::json& envelope);

  template <class T>
  Reply<NakamaResult<T>> request_value(const char* kind, nlohmann::json body, const char* answer,
                                       std::optional<T> (*read)(const nlohmann::json&));
  Reply<NakamaAck> request_ack(const char* kind, nlohmann::json body);

  std::shared_ptr<NetContext> net_;  // first in, last out: the WebSocket uses it
  NakamaEndpoint endpoint_;
  double timeout_seconds_;
  std::unique_ptr<WebSocket> web_socket_;
  std::map<std::string, ReplyHandler> pending_;
  std::map<std::string, Reply<NakamaResult<Match>>> joins_by_id_;  // until left or refused
  std::uint64_t next_cid_ = 1;
  // Set by close(): a close this side asked for is no loss to report.
  bool closing_ = false;
  Lifetime life_;
};

}  // namespace vorlin
