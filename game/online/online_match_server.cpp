// The coordinator in a match the game server orders: what it asks the server before
// matchmaking, the words it sends there in place of remote calls, and what it makes of the
// server's messages (seats, deals, ordered records, refusals, differing tables).
#include <utility>

#include "engine/core/scene_tree.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "game/online/online_match.hpp"
#include "game/online/peer_text.hpp"

namespace vorlin {

namespace {

// take_seats numbers the seated players from 1 and passes 0 for players that are only announced in
// a signal.
Player player_of(const SeatedPlayer& seated, int number) {
  return {seated.table_id(), number, seated.username};
}

}  // namespace

// Leaves its result in server_info_, where empty means a stock server. The socket is taken by
// value, so the coroutine keeps it alive while it waits.
Task OnlineMatch::ask_server_info(std::shared_ptr<NakamaSocket> socket) {
  const std::uint64_t generation = generation_;
  Reply<NakamaResult<RpcAnswer>> reply = socket->rpc(std::string(SERVER_INFO_RPC), "{}");
  const NakamaResult<RpcAnswer> answer = co_await reply;
  // If the generation moved on during the wait, the answer belongs to an earlier state and is
  // dropped with server_info_ untouched.
  if (generation != generation_) co_return;
  server_info_.reset();
  if (answer.is_exception()) {
    log_info("OnlineMatch: the game server does not say which it is (", shown(answer.error->message),
             "): a stock server, which relays; the first player's game orders the table");
    co_return;
  }
  std::string problem;
  // An unreadable answer leaves server_info_ empty, just as a failed call does, so both count as a
  // stock server.
  server_info_ = ServerInfo::from_payload(answer.value.payload, problem);
  if (!server_info_) {
    log_warning("OnlineMatch: the game server's word on which it is was unreadable (", problem,
                "); taken for a stock server");
  } else if (server_info_->orders_tables()) {
    log_info("OnlineMatch: the game server is ", shown(server_info_->describe()),
             "; it orders the tables itself");
  } else {
    log_info("OnlineMatch: the game server is ", shown(server_info_->describe()),
             ", which orders no tables in this game's protocol; the first player's game does");
  }
}

// Gives ServerOrder its way out through send_server_message, so the choice between relay and
// socket stays here. The callback holds this, so the order must not outlive the coordinator.
void OnlineMatch::order_by_server() {
  server_order_ = std::make_unique<ServerOrder>(
      [this](ServerOp op, const nlohmann::json& body) { return send_server_message(op, body); });
}

void OnlineMatch::join_ordered(std::shared_ptr<MatchRelay> relay, const std::string& match_id,
                               const UserPresence& self) {
  reset_now();
  relay_ = std::move(relay);
  match_mode_ = MatchMode::MATCHMAKER;
  my_session_id = self.session_id;
  my_user_id_ = self.user_id;
  match_id_ = match_id;
  order_by_server();
  // Only READY: the players arrive with the server's seats message, and take_deal moves the match
  // on to PLAYING.
  match_state_ = MatchState::READY;
}

// Before the server has sent seats, or while this user is not among them, the session id stands in
// for the table id.
std::string OnlineMatch::my_seat_id() const {
  if (server_order_ && server_order_->seats())
    if (const SeatedPlayer* me = server_order_->seats()->of_user(my_user_id_)) return me->table_id();
  return my_session_id;
}

bool OnlineMatch::runs_cpu_seats() const {
  if (!server_order_) return is_network_server();
  const std::optional<ServerSeats>& seats = server_order_->seats();
  // An empty cpu_runner names nobody, so it is ruled out before the comparison and no peer runs
  // the CPU seats.
  return seats && !seats->cpu_runner.empty() && seats->cpu_runner == my_seat_id();
}

// Registering a method again replaces its earlier route.
void OnlineMatch::route_to_server(std::string method, ServerOp op) {
  server_routes_[std::move(method)] = op;
}

bool OnlineMatch::route_call_to_server(const std::string& method, const nlohmann::json& args) {
  const auto route = server_routes_.find(method);
  // A method without a route is expected in an ordered match, so this is logged as information,
  // though the caller still gets false.
  if (route == server_routes_.end()) {
    log_info("OnlineMatch: ", shown(method), " is not sent: the server orders this match");
    return false;
  }
  // Every kind but RECORD goes with an empty object as its body; the call's arguments are not
  // sent.
  if (route->second != ServerOp::RECORD) return send_to_server(route->second, nlohmann::json::object());
  // custom_rpc_id has already wrapped a lone record, so {"a":1} arrives as [{"a":1}] and args[0]
  // is the record. A second argument or a non-object is turned away.
  if (!args.is_array() || args.size() != 1 || !args[0].is_object()) {
    log_error("OnlineMatch: ", shown(method), " carries no record for the server; not sent");
    return false;
  }
  return send_record(args[0]);
}

bool OnlineMatch::send_record(const nlohmann::json& record) {
  if (!server_order_ || match_id_.empty()) {
    log_error("OnlineMatch: a record was not sent: this peer is in no match the server orders");
    return false;
  }
  return server_order_->send_record(record);
}

bool OnlineMatch::send_to_server(ServerOp op, const nlohmann::json& body) {
  if (!server_order_ || match_id_.empty()) {
    log_error("OnlineMatch: message ", static_cast<std::int64_t>(op),
              " not sent: this peer is in no match the server orders");
    return false;
  }
  return server_order_->post(op, body);
}

bool OnlineMatch::send_server_message(ServerOp op, const nlohmann::json& body) {
  // By default dump throws on invalid UTF-8; the replace handler puts the replacement character
  // there instead, so a bad string cannot stop the message.
  const std::string payload = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto op_code = static_cast<std::int64_t>(op);
  if (relay_) {
    // Messages to the server go out at once and do not count toward sent_this_frame_.
    relay_->send(op_code, payload);
    return true;
  }
  // While the connection is down the words are lost; the records among them go again once it
  // is back (ServerOrder::send_again).
  if (!nakama_socket_ || !nakama_socket_->is_connected_to_host()) return false;
  return nakama_socket_->send_match_state(match_id_, op_code, payload);
}

std::vector<std::pair<nlohmann::json, std::string>> OnlineMatch::take_server_refusals() {
  if (!server_order_) return {};
  return server_order_->take_refusals();
}

// Needs server_order_ to be set, which the socket handler checks first. A message that is read
// returns from its case; a break means reading failed, and the reason is logged at the end.
void OnlineMatch::receive_from_server(const MatchData& data) {
  // This text covers both unparsable data and JSON of another type; the readers and the default
  // case replace it.
  std::string problem = "it is no JSON object";
  const std::optional<nlohmann::json> body = parse_json(data.data);
  if (body && body->is_object()) {
    switch (static_cast<ServerOp>(data.op_code)) {
      case ServerOp::SEATS:
        if (std::optional<ServerSeats> seats = read_server_seats(*body, problem))
          return take_seats(std::move(*seats));
        break;
      case ServerOp::DEAL:
        if (const std::optional<ServerDeal> deal = read_server_deal(*body, problem))
          return take_deal(*deal);
        break;
      case ServerOp::RECORDS:
        if (const std::optional<ServerRecords> records = read_server_records(*body, problem))
          return server_order_->take_records(*records);
        break;
      case ServerOp::REFUSED:
        if (const std::optional<ServerRefusal> refusal = read_server_refusal(*body, problem)) {
          log_warning("OnlineMatch: the server refused seat \"", shown(refusal->seat),
                      "\"'s record ", refusal->number, ": ", shown(refusal->reason));
          return server_order_->take_refusal(*refusal);
        }
        break;
      case ServerOp::DIFFERS:
        if (const std::optional<ServerDiffers> differs = read_server_differs(*body, problem)) {
          // A report about another table is dropped without a log line.
          if (differs->table_id != server_order_->table_id()) return;
          log_error("OnlineMatch: the server says this table differs from the others'");
          tables_differ.emit(*differs);
          return;
        }
        break;
      default:
        problem = "its kind is unknown";
    }
  }
  log_error("OnlineMatch: the server's message ", data.op_code, " was ignored: ", problem);
}

// The server's list is the truth about the players: who is seated, who is here. A player who
// leaves the lobby is gone; one who goes once seated keeps the seat and may come back.
void OnlineMatch::take_seats(ServerSeats seats) {
  // Handlers of the signals below may reset the coordinator, so the generation is kept for
  // comparison after each one.
  const std::uint64_t generation = generation_;
  // A copy, because take_seats on the order replaces the list that the comparison below still
  // needs.
  const std::optional<ServerSeats> before = server_order_->seats();
  MatchPlayers players;
  present_.clear();
  for (const SeatedPlayer& seated : seats.players) {
    // Numbers follow the server's order and are given afresh each time: if B leaves A, B, C, then
    // C goes from 3 to 2.
    players.push_back(player_of(seated, static_cast<int>(players.size()) + 1));
    if (seated.present) present_.insert(seated.table_id());
  }
  // The players, the present set and the order are all updated before the first signal, so
  // handlers see the new table.
  players_ = players;
  server_order_->take_seats(seats);
  // The first list has nothing to be compared with, so it brings only seats_changed. Later
  // newcomers get no signal of their own either, since the loop walks the old list.
  if (before) {
    for (const SeatedPlayer& was : before->players) {
      const SeatedPlayer* now = seats.of_user(was.user_id);
      // Someone who left has no entry in the new list, so player_left describes them from the old
      // one.
      const Player player = player_of(was, 0);
      if (!now)
        player_left.emit(player);
      else if (was.present && !now->present)
        player_away.emit(player_of(*now, 0));
      else if (!was.present && now->present)
        player_back.emit(player_of(*now, 0));
      // A handler has moved the coordinator on; the remaining signals would speak of a match that
      // is over for it.
      if (generation != generation_) return;
    }
  }
  seats_changed.emit(seats);
}

void OnlineMatch::take_deal(const ServerDeal& deal) {
  server_order_->take_deal(deal);
  // Set before the signal, so a handler of dealt already finds the match PLAYING and the order
  // holding the deal.
  match_state_ = MatchState::PLAYING;
  dealt.emit(deal);
}

}  // namespace vorlin
