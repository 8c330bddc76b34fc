// The coordinator's remote calls: sent to the game server at most a frame's share at a time,
// and checked on arrival before the receiver's method runs.
#include "game/online/online_match.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "game/online/match_rpc_authority.hpp"
#include "game/online/peer_text.hpp"

namespace vorlin {

namespace {

// The pointer leads into the caller's list and holds only until that list changes; null means no
// player has the number.
const Player* player_numbered(const MatchPlayers& players, int peer_id) {
  const auto it = std::find_if(players.begin(), players.end(),
                               [&](const Player& p) { return p.peer_id == peer_id; });
  return it == players.end() ? nullptr : &*it;
}

}  // namespace

// ---------------------------------------------------------------- sending remote calls

bool OnlineMatch::custom_rpc(const Node& object, const std::string& method, nlohmann::json args) {
  return custom_rpc_id(object, EVERY_PEER, method, std::move(args));
}

// Three ways out are tried in order: the transport_ callback if one is set, then the server's
// routes, then the relay or socket. In a match the server orders, only the method and its
// arguments go on; the peer number and the node path are dropped.
bool OnlineMatch::custom_rpc_id(const Node& object, int peer, const std::string& method,
                                nlohmann::json args) {
  // A lone value becomes a list of one, so 5 is sent as [5]. An array is taken as the argument
  // list itself, so a single argument that is an array must come already wrapped.
  if (!args.is_array()) args = nlohmann::json::array({std::move(args)});
  RemoteCall call{peer, object.get_path(), method, std::move(args)};
  if (transport_) {
    if (online_) transport_(call.peer_id, call.node_path, call.method, call.args);
    return online_;
  }
  if (server_order_) return route_call_to_server(call.method, call.args);
  return send_remote_call(std::move(call));
}

// Runs the call here first, then sends it to the other peers. The result speaks of the sending
// only: a local refusal is logged and the call still goes out.
bool OnlineMatch::custom_rpc_sync(Node& object, const std::string& method, nlohmann::json args) {
  if (!args.is_array()) args = nlohmann::json::array({std::move(args)});
  // Taken first: the local call may free the object or switch the scene.
  const std::string path = object.get_path();
  if (auto* receiver = dynamic_cast<CustomRpcReceiver*>(&object)) {
    if (!receiver->call_custom_rpc(method, args))
      log_error("Custom RPC: ", path, " refused the local call of ", method);
  } else {
    log_error("Custom RPC: ", path, " takes no remote calls, so ", method, " was not run");
  }
  RemoteCall call{EVERY_PEER, path, method, std::move(args)};
  if (transport_) {
    if (online_) transport_(call.peer_id, call.node_path, call.method, call.args);
    return online_;
  }
  // Read after the local call, so if that call changed the match, the route follows the new state.
  if (server_order_) return route_call_to_server(call.method, call.args);
  return send_remote_call(std::move(call));
}

// Asks only that a relay or socket exists, not that the socket is connected; send_remote_call
// checks the connection itself.
bool OnlineMatch::can_send_remote_calls() const {
  const bool ready = match_state_ == MatchState::READY || match_state_ == MatchState::PLAYING;
  return ready && !match_id_.empty() && (nakama_socket_ || relay_);
}

void OnlineMatch::join_relayed(std::shared_ptr<MatchRelay> relay, const std::string& match_id,
                               MatchPlayers players, const std::string& self) {
  reset_now();
  relay_ = std::move(relay);
  match_mode_ = MatchMode::MATCHMAKER;
  players_ = std::move(players);
  // The numbers must be given out before the search for self below, which reads my_peer_id from
  // the list.
  _next_peer_id = assign_peer_numbers(players_, 1);
  my_session_id = self;
  const Player* me = find_player(players_, self);
  my_peer_id = me ? me->peer_id : 0;
  match_id_ = match_id;
  match_state_ = MatchState::PLAYING;
}

// True means handed to the relay or socket, or queued for a later frame; it never means that a
// peer ran the call. The relay path uses neither the queue nor the frame's count.
bool OnlineMatch::send_remote_call(RemoteCall call) {
  if (!can_send_remote_calls()) {
    log_error("Custom RPC: ", call.method, " on ", call.node_path,
              " not sent: this peer is in no match that is ready");
    return false;
  }
  const std::string payload = call.to_payload();
  // Measures the whole encoded call, not the arguments alone; a payload of exactly the limit still
  // goes.
  if (payload.size() > RemoteCall::MAX_PAYLOAD_BYTES) {
    log_error("Custom RPC: ", call.method, " on ", call.node_path, " not sent: ", payload.size(),
              " bytes is more than a peer takes");
    return false;
  }
  const Player* addressee = call.peer_id == EVERY_PEER ? nullptr : player_numbered(players_, call.peer_id);
  // An empty session stands for the whole match, both in the relay branch and in send_payload_now.
  const std::string to_session = addressee ? addressee->session_id : std::string();
  if (relay_) {
    const auto op_code = static_cast<std::int64_t>(MatchOpCode::CUSTOM_RPC);
    if (to_session.empty())
      relay_->send(op_code, payload);
    else
      relay_->send_to(to_session, op_code, payload);
    return true;
  }
  if (!nakama_socket_->is_connected_to_host()) {
    log_error("Custom RPC: ", call.method, " on ", call.node_path,
              " not sent: the connection to the game server is closed");
    return false;
  }
  // Nothing waits and this frame has room: out now, and the caller learns how it went.
  if (waiting_.empty() && sent_this_frame_ < MAX_SENDS_PER_FRAME) {
    // Going straight out needs an empty queue, or a new call would overtake older ones. The turn
    // is counted before the attempt, so a failed send uses up its share too.
    ++sent_this_frame_;
    if (send_payload_now(payload, to_session)) return true;
    log_error("Custom RPC: ", call.method, " on ", call.node_path, " could not be sent");
    return false;
  }
  // When the queue is full the newest call is turned away; those already accepted keep their
  // places.
  if (waiting_.size() >= MAX_WAITING_SENDS) {
    log_error("Custom RPC: ", call.method, " on ", call.node_path, " not sent: ", waiting_.size(),
              " calls are still waiting to go out");
    return false;
  }
  // True is only a promise here. A later failure reaches the log through send_waiting, not the
  // caller.
  waiting_.push_back({payload, to_session});
  return true;
}

bool OnlineMatch::send_payload_now(const std::string& payload, const std::string& to_session) {
  // A call for one peer goes to that peer alone: the others need not see it (a refusal is the
  // business of its sender only).
  if (!nakama_socket_) return false;
  const auto op_code = static_cast<std::int64_t>(MatchOpCode::CUSTOM_RPC);
  if (to_session.empty()) return nakama_socket_->send_match_state(match_id_, op_code, payload);
  // Looked up at the moment of sending, so a queued call whose addressee has since left the list
  // fails here.
  const Player* addressee = find_player(players_, to_session);
  if (!addressee) {
    log_error("Custom RPC: no player of this match has the session ", to_session);
    return false;
  }
  const UserPresence to{.user_id = addressee->user_id, .session_id = to_session,
                        .username = addressee->username};
  return nakama_socket_->send_match_state(match_id_, op_code, payload, std::span(&to, 1));
}

void OnlineMatch::send_waiting() {
  while (!waiting_.empty() && sent_this_frame_ < MAX_SENDS_PER_FRAME) {
    // Taken off the queue before the attempt, so a failed call is not retried and cannot block
    // those behind it. With five waiting and a limit of two, three frames empty the queue.
    const WaitingSend next = std::move(waiting_.front());
    waiting_.pop_front();
    ++sent_this_frame_;
    // The socket has said why; the call was promised to go, so its loss is worth a line.
    if (!send_payload_now(next.payload, next.to_session))
      log_error("Custom RPC: a call that waited for its turn could not be sent");
  }
}

void OnlineMatch::process(double dt) {
  // Opens the new frame's share. What send_waiting leaves of it serves the calls made directly
  // until the next process.
  sent_this_frame_ = 0;
  if (server_order_ && !match_id_.empty()) server_order_->step(dt);
  if (!can_send_remote_calls()) {
    // Waiting calls carry no match id and would go out under whichever match_id_ is current, so
    // they must not survive into another match.
    waiting_.clear();
    return;
  }
  send_waiting();
}

// ---------------------------------------------------------------- receiving remote calls

void OnlineMatch::_on_nakama_socket_received_match_state(const MatchData& data) {
  if (server_order_) {
    // Only the server's handler sends in a match it orders, and it names no sender.
    const bool other_match = !data.match_id.empty() && data.match_id != match_id_;
    // The match id rejects a message only when it is present and different; an empty one passes.
    if (!is_server_op(data.op_code) || other_match || !data.presence.session_id.empty()) {
      log_warning("OnlineMatch: a message ", data.op_code, " that is not the server's was ignored");
      return;
    }
    receive_from_server(data);
    return;
  }
  if (data.op_code != static_cast<std::int64_t>(MatchOpCode::CUSTOM_RPC)) return;
  run_remote_call(data);
}

// Checks run in order: decoding, address, sender, node, listed method, rule, and only then the
// call. A failure at any step drops this one message.
void OnlineMatch::run_remote_call(const MatchData& data) {
  // The shown() texts serve the log alone; the lookups below use the raw values.
  const std::string from = shown(data.presence.session_id);
  std::string problem;
  const std::optional<RemoteCall> call = RemoteCall::from_payload(data.data, problem);
  if (!call) {
    log_error("Custom RPC: a message from session ", from, " was ignored: ", problem);
    return;
  }
  // A call for another peer number is no error, so it is dropped without a log line.
  if (call->peer_id != EVERY_PEER && call->peer_id != my_peer_id) return;

  const std::string path = shown(call->node_path);
  const std::string method = shown(call->method);
  // The sender comes from the message's presence, not from the call's own content. Unlike the
  // server branch, an empty match id is not accepted here.
  const Player* sender = !match_id_.empty() && data.match_id == match_id_
                             ? find_player(players_, data.presence.session_id)
                             : nullptr;
  // Our own session is turned away as well: custom_rpc_sync has already run the call locally, and
  // an echo would run it twice.
  if (!sender || sender->session_id == my_session_id) {
    log_error("Custom RPC: ", method, " on ", path, " from session ", from,
              " was ignored: the sender is no other player of this match");
    return;
  }
  Node* node = is_inside_tree() && call->node_path.starts_with('/')
                   ? get_tree().get_node(call->node_path)
                   : nullptr;
  if (!node || node->is_queued_for_deletion()) {
    log_warning("Custom RPC: Cannot find node at path: ", path);
    return;
  }
  // Only methods the receiver lists can be run; a node that is no CustomRpcReceiver ends in the
  // same error as an unlisted method.
  const auto* receiver = dynamic_cast<const CustomRpcReceiver*>(node);
  const RemoteMethod* entry = receiver ? receiver->find_remote_method(call->method) : nullptr;
  if (!entry) {
    log_error("Custom RPC: Method ", method, " is not returned by ", path,
              "._get_custom_rpc_methods()");
    return;
  }
  // A returned text is the reason for refusing; no value means this sender may make the call with
  // these arguments.
  if (std::optional<std::string> refusal = refuse_remote_call(entry->rule, call->args, *sender)) {
    log_error("Custom RPC: ", method, " on ", path, " was refused: ", *refusal);
    return;
  }
  if (!entry->run(call->args))
    log_error("Custom RPC: ", path, " refused the arguments ", shown(call->args.dump()), " of ",
              method);
}

}  // namespace vorlin
