// The coordinator of one online match: puts the player into the game server's matchmaker, joins
// the match it forms, and turns the server's notifications into its own. It also holds the match
// data through which the lobby hands the seats of an online game to the table.
//
// A match comes in one of two kinds. On a server with the game's own module the server orders
// the table (an authoritative match): it seats the players, deals, orders every record and names
// the peer that plays the computer's seats; there is no host, and this coordinator keeps the
// server's order of the deal in play (ServerOrder). On a stock server the match is relayed: the
// players are numbered (the lowest session id is peer 1, the host), and the coordinator carries
// remote calls, a method run on the object with the same object path on the other peers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "engine/nakama/nakama_types.hpp"
#include "engine/time/task.hpp"
#include "game/online/custom_rpc_receiver.hpp"
#include "game/online/match_player.hpp"
#include "game/online/match_rpc_message.hpp"
#include "game/online/server_order.hpp"
#include "game/online/server_protocol.hpp"
#include "game/seats.hpp"

namespace vorlin {

// Carries this peer's match messages in place of the game server's socket (the headless arena's
// simulated server). What it delivers to this peer comes in through receive_relayed().
class MatchRelay {
 public:
  virtual ~MatchRelay() = default;
  virtual void send(std::int64_t op_code, const std::string& payload) = 0;
  // To one player only (the session id of a player of the match); a relay that cannot address a
  // single player sends it to everyone, whose coordinators run only calls meant for them.
  virtual void send_to(const std::string& /*session_id*/, std::int64_t op_code,
                       const std::string& payload) {
    send(op_code, payload);
  }
};

// What a player asks of the matchmaker; unset members take the coordinator's settings.
struct MatchmakingRequest {
  std::optional<std::string> query = std::nullopt;
  std::optional<int> min_count = std::nullopt;
  std::optional<int> max_count = std::nullopt;
  std::optional<std::map<std::string, std::string>> string_properties = std::nullopt;
  std::optional<std::map<std::string, double>> numeric_properties = std::nullopt;
};

class OnlineMatch : public Node {
 public:
  // Peer number 0 addresses every other peer.
  static constexpr int EVERY_PEER = 0;
  static constexpr int HOST_PEER_ID = 1;

  // A stand-in for the socket that carries remote calls (tests of the table install one): the
  // addressed peer number, the target's object path, the method and the argument list.
  using Transport = std::function<void(int peer, const std::string& node_path,
                                       const std::string& method, const nlohmann::json& args)>;

  OnlineMatch();

  // --- Settings ---
  int min_players = 2;
  int max_players = SEAT_COUNT;
  // Remote calls sent to the game server in one frame; more wait for the next frames. The server
  // relays each one to every other member and closes a member's connection whose queue of 64
  // unsent messages overflows, so a burst is spread out rather than sent at once.
  static constexpr int MAX_SENDS_PER_FRAME = 16;
  // Calls waiting to go out; past this the server is not keeping up, and a call is refused.
  static constexpr std::size_t MAX_WAITING_SENDS = 4096;
  // How long matched players have to come into the match before they are dropped from it.
  double join_deadline_seconds = 20.0;
  // Only players whose builds carry the same text are matched.
  // Bumped whenever what peers send each other changes, so old and new builds never meet.
  std::string client_version = "3";
  // Whether matchmaking first asks the server if it orders tables itself and, when it does,
  // asks for a match it orders.
  bool seeks_server_order = true;

  // --- State written by others ---
  // The match data; empty offline. A reset leaves it as it is.
  nlohmann::json match_data = nlohmann::json::object();
  // This peer's peer number; 0 while it has none.
  int my_peer_id = 0;
  // This peer's server session id; empty while it is in no match.
  std::string my_session_id;

  // Whether the table now shown was set up for online play; the table sets it at every set-up.
  bool is_online() const { return online_; }
  void set_online(bool online) { online_ = online; }

  // The host of a relayed match; in a match the server orders nobody is.
  bool is_network_server() const { return !server_order_ && my_peer_id == HOST_PEER_ID; }
  MatchAuthority authority() const {
    return server_order_ ? MatchAuthority::SERVER : MatchAuthority::HOST;
  }
  // What the server said it is when matchmaking last began; none for a stock server.
  const std::optional<ServerInfo>& server_info() const { return server_info_; }
  // The id that stands for this player at the table: in the server's match the seat the server
  // gave it (kept when the player comes back on another session), elsewhere its session id.
  std::string my_seat_id() const;
  // Whether this peer plays the computer's seats, and the seats of players who are away: the
  // peer the server names, or the host of a relayed match.
  bool runs_cpu_seats() const;
  // The server's order of the table; null unless the server orders this match.
  const ServerOrder* server_order() const { return server_order_.get(); }
  const std::string& get_my_session_id() const { return my_session_id; }
  const std::string& match_id() const { return match_id_; }
  const std::string& matchmaker_ticket() const { return matchmaker_ticket_; }
  MatchMode match_mode() const { return match_mode_; }
  MatchState match_state() const { return match_state_; }
  const MatchPlayers& players() const { return players_; }
  // Whether that player has come into the joined match (this peer counts from its own join).
  bool is_present(std::string_view session_id) const;
  const std::shared_ptr<NakamaSocket>& nakama_socket() const { return nakama_socket_; }

  // --- Operations ---
  // Leaves any match or request this peer is in and puts the player into the matchmaker on
  // `socket`; finishes when the server has answered. A refusal raises `error`.
  Task start_matchmaking(std::shared_ptr<NakamaSocket> socket, MatchmakingRequest request = {});
  // The host marks the match as playing; only from READY.
  void start_playing();
  // Leaves the match or the matchmaker request. The state is reset at once, so no remote call of
  // that match runs here afterwards; the task finishes when the server has answered. With
  // `close_socket` the socket is closed and no longer used.
  Task leave(bool close_socket = false);
  // Every way out of an online table: nothing more is sent, and the match is left so that the
  // others' tables learn of it.
  void leave_table();

  // Asks every other peer to call `method` with `args` on its object at `object`'s path. Sent
  // only while the match is READY or PLAYING on an open match; otherwise an error line.
  // True when the call went out; false, with an error line, when it could not.
  bool custom_rpc(const Node& object, const std::string& method,
                  nlohmann::json args = nlohmann::json::array());
  // The same, addressed to the peer with that number (EVERY_PEER: all of them). A call for one
  // peer goes to that peer alone where the transport can address a single player (a refusal
  // then troubles nobody else); elsewhere it reaches every peer and runs only on that one.
  bool custom_rpc_id(const Node& object, int peer, const std::string& method,
                     nlohmann::json args = nlohmann::json::array());
  // Runs the call on the local object first, at once, then sends it like custom_rpc.
  bool custom_rpc_sync(Node& object, const std::string& method,
                       nlohmann::json args = nlohmann::json::array());

  // A match carried by `relay` instead of a socket, matched and joined already: `players` holds
  // every player, this peer's session `self` among them, numbered here as matchmaking numbers
  // them. Remote calls then go through the relay, checked on arrival as from the socket.
  void join_relayed(std::shared_ptr<MatchRelay> relay, const std::string& match_id,
                    MatchPlayers players, const std::string& self);
  // A match the server orders, carried by `relay` instead of a socket (a simulated server that
  // runs the module), joined already as `self`: the server's messages come in through
  // receive_relayed(), without a sender, and this peer's words go out through the relay.
  void join_ordered(std::shared_ptr<MatchRelay> relay, const std::string& match_id,
                    const UserPresence& self);
  void receive_relayed(const MatchData& data) { _on_nakama_socket_received_match_state(data); }

  void set_transport(Transport transport) { transport_ = std::move(transport); }

  // In the server's match a call of `method` is no message to the other peers but a word to the
  // server, sent as `op`: a record is the call's first argument, any other word has an empty
  // body. Calls without a route are not sent there (nobody but the server would read them).
  void route_to_server(std::string method, ServerOp op);
  // Sends a move record of this peer's to the server that orders this match, to come back in
  // its order (or be refused); false, with a line, when it cannot go.
  bool send_record(const nlohmann::json& record);
  // Sends `body` to the server that orders this match; false, with a line, when no server does
  // or it cannot go.
  bool send_to_server(ServerOp op, const nlohmann::json& body);
  // This peer's records the server refused, each with its reason, oldest first; taken once.
  std::vector<std::pair<nlohmann::json, std::string>> take_server_refusals();

  // Whether a connection lost mid-match keeps the match for the session to bring back (on by
  // default): in a match the server orders, the match is joined again on the socket the session
  // reopens (and a restarted program's kept match on the session's word), the server's log
  // catches the table up, and the table says it is reconnecting meanwhile. Off, or in a relayed
  // match (where nobody keeps what this peer missed), a lost connection ends the match with
  // `disconnected`, which the table and the lobby answer by playing on alone.
  void set_rejoins_after_drop(bool on);
  bool rejoins_after_drop() const { return rejoins_after_drop_; }
  // Follows the session singleton, when the tree has one, while rejoining is on.
  void enter_tree() override;
  // Sends the calls that waited for this frame's share.
  void process(double dt) override;
  // Calls waiting for a later frame's share.
  std::size_t waiting_sends() const { return waiting_.size(); }

  // --- Notifications ---
  Signal<const std::string&> error;  // a fixed message; the peer is in no match afterwards
  Signal<> disconnected;
  Signal<const MatchPlayers&> matchmaker_matched;
  Signal<const Player&> player_joined;
  Signal<const Player&> player_left;
  // A matched player who had not come into the match by the deadline, now no longer in it.
  Signal<const Player&> player_dropped;
  Signal<const Player&, PlayerStatus> player_status_changed;
  Signal<const MatchPlayers&> match_ready;
  Signal<> match_not_ready;
  // Back in the match after the connection was lost (or the program restarted), players kept.
  Signal<const MatchPlayers&> rejoined;
  // The server's match: who sits where, who is here and ready, who runs the computer's seats
  // (whenever that changes); each deal; and the server's word that this table differs.
  Signal<const ServerSeats&> seats_changed;
  Signal<const ServerDeal&> dealt;
  Signal<const ServerDiffers&> tables_differ;
  // The server's match: a seated player's connection went, and came back. The computer plays
  // the seat meanwhile (the peer that runs the computer's seats).
  Signal<const Player&> player_away;
  Signal<const Player&> player_back;

 private:
  void use_socket(const std::shared_ptr<NakamaSocket>& socket);
  void stop_using_socket();
  // Asks the server to leave the match (or drop the ticket) without waiting for its answer,
  // then resets at once: for failures, where later notifications must find the reset state.
  void reset_now();
  void reset_state();
  // Resets and raises `error` with `message`.
  void fail(const std::string& message);
  MatchmakerRequest matchmaker_request(const MatchmakingRequest& request) const;
  // Why the matchmaker's users cannot make this peer's match; nullopt when they can.
  std::optional<std::string> refuse_matched_users(const MatchmakerMatched& matched) const;
  Task join_matched(MatchmakerMatched matched);
  void readiness_step();
  void drop_absent_players();
  bool can_send_remote_calls() const;
  bool send_remote_call(RemoteCall call);
  bool send_payload_now(const std::string& payload, const std::string& to_session);
  void send_waiting();
  void run_remote_call(const MatchData& data);
  // The server's match (online_match_server.cpp).
  void order_by_server();
  Task ask_server_info(std::shared_ptr<NakamaSocket> socket);
  bool route_call_to_server(const std::string& method, const nlohmann::json& args);
  void receive_from_server(const MatchData& data);
  void take_seats(ServerSeats seats);
  void take_deal(const ServerDeal& deal);
  bool send_server_message(ServerOp op, const nlohmann::json& body);

  void watch_session();
  // Whether the session is opening the lost socket again: the match is kept for it meanwhile.
  bool session_comes_back() const;
  // Joins `match_id` on `socket` by its id, keeping the players this peer knows.
  Task join_again(std::shared_ptr<NakamaSocket> socket, std::string match_id);
  void _on_nakama_socket_closed();
  void _on_nakama_socket_received_error(const NakamaError& error);
  void _on_nakama_socket_received_match_state(const MatchData& data);
  void _on_nakama_socket_received_match_presence(const MatchPresenceEvent& event);
  void _on_nakama_socket_received_matchmaker_matched(const MatchmakerMatched& matched);

  bool online_ = false;
  bool rejoins_after_drop_ = true;
  bool watching_session_ = false;
  Transport transport_;
  std::shared_ptr<MatchRelay> relay_;

  struct SocketConnections {
    ConnectionId closed = 0, error = 0, match_state = 0, match_presence = 0, matched = 0;
  };

  std::shared_ptr<NakamaSocket> nakama_socket_;
  SocketConnections connections_;
  std::string match_id_;
  std::string matchmaker_ticket_;
  MatchPlayers players_;
  std::set<std::string> present_;  // session ids seen in the joined match
  int _next_peer_id = 1;
  struct WaitingSend {
    std::string payload;
    std::string to_session;  // empty: every other player
  };
  std::deque<WaitingSend> waiting_;
  int sent_this_frame_ = 0;
  // The most players the last matchmaker request allowed: a match may not be larger.
  int asked_max_count_ = SEAT_COUNT;
  MatchState match_state_ = MatchState::LOBBY;
  MatchMode match_mode_ = MatchMode::NONE;
  std::string my_user_id_;
  std::optional<ServerInfo> server_info_;
  std::unique_ptr<ServerOrder> server_order_;
  std::map<std::string, ServerOp, std::less<>> server_routes_;
  // Counts resets, so a coroutine that waited for the server can tell that the match it
  // worked for has gone in the meantime.
  std::uint64_t generation_ = 0;
};

// The coordinator while the table now shown plays online; none offline or without one.
OnlineMatch* online_table_match(const SceneTree& tree);
inline bool is_online_table(const SceneTree& tree) {
  return online_table_match(tree) != nullptr;
}

}  // namespace vorlin
