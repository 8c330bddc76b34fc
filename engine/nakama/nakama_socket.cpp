#include "engine/nakama/nakama_socket.hpp"

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/nakama/nakama_messages.hpp"
#include "engine/net/url_encode.hpp"

namespace vorlin {

using nlohmann::json;

namespace {

NakamaError client_error(std::string message) {
  return NakamaError{NakamaError::TRANSPORT, std::move(message), 0};
}

}  // namespace

NakamaSocket::NakamaSocket(std::shared_ptr<NetContext> net, NakamaEndpoint endpoint,
                           double timeout_seconds)
    : net_(std::move(net)), endpoint_(std::move(endpoint)), timeout_seconds_(timeout_seconds) {}

NakamaSocket::~NakamaSocket() {
  life_.end();
  // Requests still waiting learn that no answer will come.
  fail_pending(client_error("The connection to the game server was closed"));
}

Reply<NakamaAck> NakamaSocket::connect(const NakamaSession& session) {
  Reply<NakamaAck> reply;
  if (web_socket_) {
    reply.resolve({client_error("The socket was already used"), {}});
    return reply;
  }
  if (session.is_exception() || session.token().empty()) {
    reply.resolve({client_error("Not signed in to the game server"), {}});
    return reply;
  }
  web_socket_ = std::make_unique<WebSocket>(*net_);
  web_socket_->set_max_message_bytes(WebSocket::DEFAULT_MAX_MESSAGE_BYTES);
  web_socket_->received.connect(life_,
                                [this](const std::string& text) { _on_web_socket_received(text); });
  web_socket_->closed.connect(life_,
                              [this](const std::string& reason) { _on_web_socket_closed(reason); });
  const std::string target =
      "/ws?lang=en&status=false&token=" + url_encode_component(session.token());
  auto opened = web_socket_->connect({endpoint_.tls, endpoint_.host, endpoint_.port, target},
                                     timeout_seconds_);
  opened.on_done([reply](const std::string& error) {
    if (error.empty()) {
      reply.resolve({});
      return;
    }
    log_error("Game server socket: cannot connect: ", error);
    reply.resolve({client_error("Cannot connect to the game server: " + error), {}});
  });
  return reply;
}

bool NakamaSocket::is_connected_to_host() const {
  return web_socket_ && web_socket_->is_open();
}

void NakamaSocket::close() {
  closing_ = true;
  if (web_socket_) web_socket_->close();
}

void NakamaSocket::send_request(const char* kind, json body, ReplyHandler handler) {
  if (!is_connected_to_host()) {
    const NakamaError error = client_error("Not connected to the game server");
    handler(nullptr, &error);
    return;
  }
  const std::string cid = std::to_string(next_cid_++);
  json envelope = {{"cid", cid}, {kind, std::move(body)}};
  std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > MAX_OUTGOING_BYTES) {
    log_error("Game server socket: ", kind, " request of ", text.size(), " bytes not sent");
    const NakamaError error = client_error("The request is too large for the game server");
    handler(nullptr, &error);
    return;
  }
  pending_.emplace(cid, std::move(handler));
  web_socket_->send(std::move(text));
  net_->run_after(timeout_seconds_, life_.watch(), [this, cid, kind = std::string(kind)] {
    auto it = pending_.find(cid);
    if (it == pending_.end()) return;
    auto late = std::move(it->second);
    pending_.erase(it);
    log_error("Game server socket: no answer to ", kind, " in time");
    const NakamaError error = client_error("The game server did not answer in time");
    late(nullptr, &error);
  });
}

void NakamaSocket::fail_pending(const NakamaError& error) {
  auto pending = std::move(pending_);
  pending_.clear();
  // Waiters resume from the completion queue, never inside a close or a destructor.
  for (auto& [cid, handler] : pending)
    net_->defer([handler = std::move(handler), error] { handler(nullptr, &error); });
}

Reply<NakamaAck> NakamaSocket::request_ack(const char* kind, json body) {
  Reply<NakamaAck> reply;
  send_request(kind, std::move(body), [reply](const json*, const NakamaError* error) {
    reply.resolve(error ? NakamaAck{*error, {}} : NakamaAck{});
  });
  return reply;
}

template <class T>
Reply<NakamaResult<T>> NakamaSocket::request_value(const char* kind, json body, const char* answer,
                                                   std::optional<T> (*read)(const json&)) {
  Reply<NakamaResult<T>> reply;
  send_request(
      kind, std::move(body), [reply, answer, read](const json* envelope, const NakamaError* error) {
        if (error) return reply.resolve({*error, {}});
        auto it = envelope->find(answer);
        auto value = it == envelope->end() ? std::nullopt : read(*it);
        if (!value) {
          log_error("Game server socket: unreadable ", answer, " reply ignored");
          return reply.resolve({client_error("The game server sent an unreadable reply"), {}});
        }
        reply.resolve({std::nullopt, std::move(*value)});
      });
  return reply;
}

Reply<NakamaAck> NakamaSocket::ping() {
  return request_ack("ping", json::object());
}

Reply<NakamaResult<MatchmakerTicket>> NakamaSocket::add_matchmaker(
    const MatchmakerRequest& request) {
  auto read_ticket = [](const json& value) -> std::optional<MatchmakerTicket> {
    if (!value.is_object() || !value.contains("ticket") || !value["ticket"].is_string())
      return std::nullopt;
    return MatchmakerTicket{value["ticket"].get<std::string>()};
  };
  return request_value<MatchmakerTicket>("matchmaker_add",
                                         nakama_messages::write_matchmaker_add(request),
                                         "matchmaker_ticket", +read_ticket);
}

Reply<NakamaAck> NakamaSocket::remove_matchmaker(const std::string& ticket) {
  return request_ack("matchmaker_remove", {{"ticket", ticket}});
}

Reply<NakamaResult<Match>> NakamaSocket::join_matched(const MatchmakerMatched& matched) {
  json body = matched.match_id.empty() ? json{{"token", matched.token}}
                                       : json{{"match_id", matched.match_id}};
  return request_value<Match>("match_join", std::move(body), "match", nakama_messages::read_match);
}

Reply<NakamaResult<Match>> NakamaSocket::join_match(const std::string& match_id) {
  if (auto it = joins_by_id_.find(match_id); it != joins_by_id_.end()) {
    if (!it->second.done() || !it->second.result().is_exception()) return it->second;
    joins_by_id_.erase(it);
  }
  Reply<NakamaResult<Match>> reply = request_value<Match>(
      "match_join", {{"match_id", match_id}}, "match", nakama_messages::read_match);
  joins_by_id_.emplace(match_id, reply);
  return reply;
}

Reply<NakamaAck> NakamaSocket::leave_match(const std::string& match_id) {
  joins_by_id_.erase(match_id);
  return request_ack("match_leave", {{"match_id", match_id}});
}

Reply<NakamaResult<RpcAnswer>> NakamaSocket::rpc(const std::string& id,
                                                 const std::string& payload) {
  auto read_answer = [](const json& value) -> std::optional<RpcAnswer> {
    if (!value.is_object()) return std::nullopt;
    RpcAnswer answer;
    if (auto it = value.find("id"); it != value.end() && it->is_string()) answer.id = *it;
    if (auto it = value.find("payload"); it != value.end()) {
      if (!it->is_string()) return std::nullopt;
      answer.payload = it->get<std::string>();
    }
    return answer;
  };
  return request_value<RpcAnswer>("rpc", {{"id", id}, {"payload", payload}}, "rpc", +read_answer);
}

bool NakamaSocket::send_match_state(const std::string& match_id, std::int64_t op_code,
                                    std::string_view data, std::span<const UserPresence> to) {
  if (!is_connected_to_host()) {
    log_error("Game server socket: match data not sent, the socket is not connected");
    return false;
  }
  json envelope = {
      {"match_data_send", nakama_messages::write_match_data_send(match_id, op_code, data, to)}};
  std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > MAX_OUTGOING_BYTES) {
    log_error("Game server socket: match data of ", data.size(), " bytes is too large to send");
    return false;
  }
  web_socket_->send(std::move(text));
  return true;
}

void NakamaSocket::_on_web_socket_received(const std::string& text) {
  if (text.size() > MAX_INCOMING_BYTES) {
    log_error("Game server socket: message of ", text.size(), " bytes ignored (too large)");
    return;
  }
  auto envelope = parse_json(text);
  if (!envelope || !envelope->is_object()) {
    log_error("Game server socket: malformed message of ", text.size(), " bytes ignored");
    return;
  }
  auto cid = envelope->find("cid");
  if (cid != envelope->end()) {
    if (!cid->is_string()) {
      log_error("Game server socket: reply with a malformed cid ignored");
      return;
    }
    auto it = pending_.find(cid->get<std::string>());
    if (it == pending_.end()) return;  // answered after its timeout: the caller has moved on
    auto handler = std::move(it->second);
    pending_.erase(it);
    if (auto error = envelope->find("error"); error != envelope->end()) {
      const NakamaError failure = nakama_messages::read_error(*error);
      handler(nullptr, &failure);
    } else {
      handler(&*envelope, nullptr);
    }
    return;
  }
  dispatch_notification(*envelope);
}

void NakamaSocket::dispatch_notification(const json& envelope) {
  using namespace nakama_messages;
  if (auto it = envelope.find("error"); it != envelope.end()) {
    received_error.emit(read_error(*it));
  } else if (auto it = envelope.find("match_data"); it != envelope.end()) {
    if (auto data = read_match_data(*it))
      received_match_state.emit(*data);
    else
      log_error("Game server socket: malformed match data ignored");
  } else if (auto it = envelope.find("match_presence_event"); it != envelope.end()) {
    if (auto event = read_presence_event(*it))
      received_match_presence.emit(*event);
    else
      log_error("Game server socket: malformed presence event ignored");
  } else if (auto it = envelope.find("matchmaker_matched"); it != envelope.end()) {
    if (auto matched = read_matchmaker_matched(*it))
      received_matchmaker_matched.emit(*matched);
    else
      log_error("Game server socket: malformed matchmaker notification ignored");
  }
  // Other notifications (status, chat, parties) are not used by the game.
}

void NakamaSocket::_on_web_socket_closed(const std::string& reason) {
  if (closing_)
    log_info("Game server socket closed: ", reason);
  else
    log_error("Game server socket: the connection was lost: ", reason);
  auto alive = life_.watch();
  fail_pending(client_error("The connection to the game server was closed"));
  if (!alive.expired()) closed.emit();
}

}  // namespace vorlin
