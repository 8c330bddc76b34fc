#include "game/arena/online_arena.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/button.hpp"
#include "game/arena/process_usage.hpp"
#include "game/arena/simulated_server.hpp"
#include "game/arena/wall_time.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/match_rpc_authority.hpp"
#include "game/online/match_rpc_message.hpp"
#include "game/online/online_match.hpp"
#include "game/online/server_protocol.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/play_game.hpp"
#include "game/play/round_result.hpp"
#include "game/play/seating.hpp"
#include "game/play/table_digest.hpp"
#include "game/play/table_invariants.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/hand.hpp"
#include "game/seats.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin {

namespace {

constexpr const char* MATCH_ID = "arena-match";
// Simulated seconds without a single move applied on the host: the peers have stalled.
constexpr double SILENCE = 120.0;
// Over a real server the game clocks run as fast as they can while messages take network time,
// so there silence is counted in wall seconds.
constexpr double WALL_SILENCE = 20.0;

std::string session_of(int peer) {
  return "arena-peer-" + std::to_string(peer);
}

// Each of the run's tables deals from seeds of its own; the first from the seed as given, so a
// one-table run plays what it always played.
std::string seed_of_table(const std::string& seed, int table) {
  return table <= 1 ? seed : seed + "/table/" + std::to_string(table);
}

// What names a record alike on the host that sends it and on the peers that receive it.
std::string record_key(std::int64_t table_id, const std::string& client, std::int64_t sequence) {
  return std::to_string(table_id) + "/" + client + "/" + std::to_string(sequence);
}

std::optional<std::string> key_of_record(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto table = record.find("tb"), client = record.find("c"), sequence = record.find("n");
  if (table == record.end() || client == record.end() || sequence == record.end() ||
      !table->is_number_integer() || !client->is_string() || !sequence->is_number_integer())
    return std::nullopt;
  return record_key(table->get<std::int64_t>(), client->get<std::string>(),
                    sequence->get<std::int64_t>());
}

// The keys of the records a server's RECORDS message carries; none for any other message.
std::vector<std::string> server_record_keys(const MatchData& data) {
  std::vector<std::string> keys;
  if (data.op_code != static_cast<std::int64_t>(ServerOp::RECORDS)) return keys;
  const nlohmann::json body = nlohmann::json::parse(data.data, nullptr, false);
  if (!body.is_object() || !body.contains("records") || !body["records"].is_array()) return keys;
  for (const nlohmann::json& record : body["records"])
    if (std::optional<std::string> key = key_of_record(record)) keys.push_back(std::move(*key));
  return keys;
}

// The key of the host's record a remote call carries; nullopt for any other call.
std::optional<std::string> commit_key(const MatchData& data) {
  if (data.op_code != static_cast<std::int64_t>(MatchOpCode::CUSTOM_RPC)) return std::nullopt;
  std::string problem;
  const std::optional<RemoteCall> call = RemoteCall::from_payload(data.data, problem);
  if (!call || call->method != MoveManager::COMMIT_METHOD || !call->args.is_array() ||
      call->args.size() != 1)
    return std::nullopt;
  return key_of_record(call->args[0]);
}

}  // namespace

std::optional<NakamaServerSettings> arena_server_from_environment() {
  // An empty value names none.
  const char* host = std::getenv("VORLIN_NAKAMA_HOST");
  if (!host || !*host) return std::nullopt;
  return NakamaServerSettings::from_deployment();
}

struct OnlineArena::Peer {
  int number = 0;
  std::string session;
  Player player;
  SceneTree tree;
  Online* online = nullptr;  // over a real server only
  Reply<NakamaSessionPtr> sign_in;
  bool signed_in = false;
  Task connecting;
  Task matchmaking;
  OnlineMatch* match = nullptr;
  MoveManager* manager = nullptr;
  // With the server ordering: the seats of the server's latest deal.
  std::optional<nlohmann::json> dealt_hands;
  bool said_ready = false;
  // This peer's frame times and its seats' choices to undo, each from the arena's seed.
  RandomNumberGenerator rng;
  double last_frame_at = 0.0;
  double next_frame_at = 0.0;
  int moves = 0;
  int undos = 0;

  PlayGame* table() { return dynamic_cast<PlayGame*>(tree.current_scene()); }
};

bool ArenaRound::agreed() const {
  return problems.empty() && !stalled;
}

OnlineArena::OnlineArena(ArenaSettings settings, int table)
    : settings_(std::move(settings)), latency_(settings_.peers - 1) {
  settings_.seed = seed_of_table(settings_.seed, table);
  if (settings_.tables > 1) label_ = "table " + std::to_string(table) + ", ";
  server_ = std::make_unique<SimulatedServer>(
      MATCH_ID,
      SimulatedServer::Link{settings_.delay, settings_.jitter, settings_.loss_rate,
                            settings_.copy_rate, settings_.cut_rate},
      hash_text(settings_.seed + "/network"));
  MatchPlayers players;
  for (int k = 1; k <= settings_.peers; ++k)
    players.push_back(Player{session_of(k), 0, "Player " + std::to_string(k)});
  for (int k = 1; k <= settings_.peers; ++k) {
    auto peer = std::make_unique<Peer>();
    peer->number = k;
    peer->session = session_of(k);
    peer->rng.seed(hash_text(settings_.seed + "/peer/" + std::to_string(k)));
    SceneTree& tree = peer->tree;
    tree.add_singleton(std::make_unique<Changer>());
    tree.add_singleton(std::make_unique<WindowWatcher>());
    // Every peer counts the match; the host deals each next table from its seed text.
    tree.add_singleton(std::make_unique<MatchTally>(settings_.seed));
    peer->manager = &tree.add_singleton(std::make_unique<MoveManager>());
    peer->match = &tree.add_singleton(std::make_unique<OnlineMatch>());
    // The arena's peers speak the host-ordered protocol, even to a server that orders tables.
    peer->match->seeks_server_order = false;
    peer->manager->set_clock([&tree] { return static_cast<std::int64_t>(tree.time()); });
    tree.register_scene(std::string(scene_paths::TABLE), [](SceneTree&) {
      return std::make_unique<PlayGame>(PlayGame::Options{.cpu_plays_local_seat = true});
    });
    Peer& self = *peer;
    peer->match->dealt.connect([&self](const ServerDeal& deal) {
      if (const nlohmann::json* hands = json_member(deal.body, "hands")) self.dealt_hands = *hands;
    });
    if (real_server()) {
      peer->online = &tree.add_singleton(std::make_unique<Online>(*settings_.server));
      peer->match->seeks_server_order = server_orders();
    } else if (!server_orders()) {
      peer->match->join_relayed(server_->connect(peer->session, *peer->match), MATCH_ID, players,
                                peer->session);
      peer->player = *find_player(peer->match->players(), peer->session);
    }
    watch_moves(*peer);
    peers_.push_back(std::move(peer));
  }
  if (!real_server() && server_orders()) order_by_module();
}

// The simulated server runs the game server's own module, which orders the peers' match; every
// peer says it is ready, and the module deals the first table at its next ticks.
void OnlineArena::order_by_module() {
  std::vector<SimulatedServer::OrderedPeer> ordered;
  for (auto& peer : peers_) ordered.push_back({peer->session, peer->match});
  if (!server_->order_by_module(server_module_folder(), ordered, setup_problem_)) return;
  for (auto& peer : peers_) {
    peer->player = Player{peer->session, 0, ""};
    peer->said_ready = peer->match->send_to_server(ServerOp::READY, nlohmann::json::object());
  }
}

OnlineArena::~OnlineArena() = default;

// Counts the moves this peer's table applies and, for the seats this peer plays, takes back a
// share of them as a player pressing the undo label would.
void OnlineArena::watch_moves(Peer& peer) {
  const double rate = settings_.undo_rate;
  peer.manager->applied.connect([&peer, rate](const MoveStamp& record) {
    if (record.is_reverse) {
      ++peer.undos;
      return;
    }
    ++peer.moves;
    if (record.move_type == MoveType::ROUND_OVER || rate <= 0.0) return;
    if (!may_act_for_seat(peer.player, record.client) || peer.rng.randf() >= rate) return;
    peer.manager->call_deferred(
        [&peer, client = record.client] { peer.manager->undo_last_move(client); });
  });
}

// ---------------------------------------------------------------- a real server

// Signing in and matchmaking run on the wall clock, as a player's game does: the match's
// deadlines (a matched player must come into the match within so many seconds) then mean what
// they say, where a clock racing ahead would drop players whose presence is merely on its way.
void OnlineArena::pump(double wall_seconds) {
  if (!real_server()) return;
  for (auto& peer : peers_) {
    peer->tree.step(wall_seconds);
    peer->last_frame_at += wall_seconds;
  }
  now_ = peers_.front()->last_frame_at;
}

bool OnlineArena::join(std::string& problem) {
  if (!setup_problem_.empty()) {
    problem = label_ + setup_problem_;
    return false;
  }
  if (!real_server()) return true;
  start_joining();
  auto last = WallClock::now();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto at = WallClock::now();
    pump(seconds_between(last, at));
    last = at;
    const Joining state = advance_joining(problem);
    if (state != Joining::UNDER_WAY) return state == Joining::JOINED;
  }
}

// Every peer signs in at once with a fresh account, and a tag of this table's own makes the
// table's peers meet only each other in the matchmaker.
void OnlineArena::start_joining() {
  if (!real_server()) return;
  RandomNumberGenerator fresh;
  fresh.randomize();
  tag_ = "arena" + std::to_string(fresh.next_u32()) + std::to_string(fresh.next_u32());
  joining_since_ = WallClock::now();
  for (auto& peer : peers_) {
    std::string password;
    for (int i = 0; i < 4; ++i) password += std::to_string(fresh.next_u32());
    const std::string email = tag_ + "-" + std::to_string(peer->number) + "@example.com";
    peer->sign_in = peer->online->get_nakama_client().authenticate_email(email, password, "", true);
  }
}

OnlineArena::Joining OnlineArena::advance_joining(std::string& problem) {
  if (!setup_problem_.empty()) {
    problem = label_ + setup_problem_;
    return Joining::FAILED;
  }
  if (!real_server()) return Joining::JOINED;
  if (seconds_between(joining_since_, WallClock::now()) > settings_.wall_cap) {
    problem = label_ + (matchmaking_ ? "the peers were not matched with each other in time"
                                     : "the peers could not sign in and connect in time");
    return Joining::FAILED;
  }
  if (!matchmaking_) {
    for (auto& peer : peers_) {
      if (peer->signed_in || !peer->sign_in.done()) continue;
      const NakamaSessionPtr& session = peer->sign_in.result();
      if (!session || session->is_exception()) {
        problem = label_ + "peer " + std::to_string(peer->number) + " could not sign in" +
                  (session ? ": " + session->error_message() : std::string());
        return Joining::FAILED;
      }
      peer->signed_in = true;
      peer->online->set_nakama_session(session);
      peer->connecting = peer->online->connect_nakama_socket();
    }
    const bool connected = std::all_of(peers_.begin(), peers_.end(), [](const auto& peer) {
      return peer->signed_in && peer->connecting.done();
    });
    if (!connected) return Joining::UNDER_WAY;
    for (auto& peer : peers_) {
      if (!peer->online->is_nakama_socket_connected()) {
        problem = label_ + "peer " + std::to_string(peer->number) +
                  " could not open the real-time socket";
        return Joining::FAILED;
      }
      peer->matchmaking = peer->match->start_matchmaking(
          peer->online->nakama_socket(),
          MatchmakingRequest{
              .query = "+properties.arena:" + tag_,
              .min_count = settings_.peers,
              .max_count = settings_.peers,
              .string_properties = std::map<std::string, std::string>{{"arena", tag_}}});
    }
    matchmaking_ = true;
    return Joining::UNDER_WAY;
  }
  if (server_orders()) return advance_server_joining(problem);
  // Matched, and every peer has seen every other come into the match.
  const bool matched =
      std::all_of(peers_.begin(), peers_.end(), [&](const std::unique_ptr<Peer>& peer) {
        if (peer->match->match_state() != MatchState::READY) return false;
        return std::all_of(peers_.begin(), peers_.end(), [&](const std::unique_ptr<Peer>& other) {
          return peer->match->is_present(other->match->get_my_session_id());
        });
      });
  if (!matched) return Joining::UNDER_WAY;
  finish_joining();
  return Joining::JOINED;
}

// In the match the server orders, every peer says it is ready, and the server deals the first
// table once all have.
OnlineArena::Joining OnlineArena::advance_server_joining(std::string& problem) {
  for (auto& peer : peers_) {
    const MatchState state = peer->match->match_state();
    if (state != MatchState::READY && state != MatchState::PLAYING) return Joining::UNDER_WAY;
    if (peer->match->authority() != MatchAuthority::SERVER) {
      problem = label_ + "the game server does not order tables (is its module loaded?)";
      return Joining::FAILED;
    }
    if (!peer->said_ready)
      peer->said_ready = peer->match->send_to_server(ServerOp::READY, nlohmann::json::object());
  }
  const bool dealt = std::all_of(peers_.begin(), peers_.end(),
                                 [](const auto& peer) { return peer->dealt_hands.has_value(); });
  if (!dealt) return Joining::UNDER_WAY;
  finish_joining();
  return Joining::JOINED;
}

void OnlineArena::finish_joining() {
  // Numbered as the server's sessions sort: the host comes first in the seat list.
  std::sort(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
    return a->match->my_peer_id < b->match->my_peer_id;
  });
  for (auto& peer : peers_) {
    peer->session = peer->match->get_my_session_id();
    const Player* player = find_player(peer->match->players(), peer->session);
    peer->player = player ? *player : Player{peer->session, 0, ""};
  }
  watch_latency();
}

// The host's record leaves for the others as it is applied on the host's table; it has reached a
// peer when that peer's socket hands it over, before the peer's next frame applies it.
void OnlineArena::watch_latency() {
  if (server_orders()) {
    // Every peer sends its own seats' records (and the CPU runner the computer's); the server
    // sends each one on to every peer, its maker too, whose copy is not counted.
    for (size_t k = 0; k < peers_.size(); ++k) {
      const int index = static_cast<int>(k);
      peers_[k]->manager->record_for_server.connect([this, index](const MoveStamp& record) {
        latency_.sent(record_key(record.table_id, record.client, record.sequence), WallClock::now(),
                      index);
      });
      if (const std::shared_ptr<NakamaSocket>& socket = peers_[k]->online->nakama_socket())
        socket->received_match_state.connect([this, index](const MatchData& data) {
          for (const std::string& key : server_record_keys(data))
            latency_.received(key, WallClock::now(), index);
        });
    }
    return;
  }
  Peer& host = *peers_.front();
  host.manager->applied.connect([this, &host](const MoveStamp& record) {
    if (record.sequence > 0)
      latency_.sent(record_key(host.manager->table_id(), record.client, record.sequence),
                    WallClock::now());
  });
  for (size_t k = 1; k < peers_.size(); ++k) {
    const std::shared_ptr<NakamaSocket>& socket = peers_[k]->online->nakama_socket();
    if (!socket) continue;
    socket->received_match_state.connect([this](const MatchData& data) {
      if (const std::optional<std::string> key = commit_key(data))
        latency_.received(*key, WallClock::now());
    });
  }
}

// Over a real server every peer runs a frame in turn, as fast as the machine goes; the network
// takes the time it takes.
void OnlineArena::step_every_peer() {
  for (auto& peer : peers_) {
    const double dt = frame_time(*peer);
    peer->tree.step(dt);
    peer->last_frame_at += dt;
  }
  now_ = peers_.front()->last_frame_at;
}

// At a set speed, each peer runs its frame when the wall clock has come to it, the frame as long
// as the game time that passed. The sockets are read on every call, between frames too, so that
// a record is taken in when it arrives rather than at the receiver's next frame.
int OnlineArena::step_due_peers() {
  const auto wall = WallClock::now();
  if (!pace_wall_origin_) {
    pace_wall_origin_ = wall;
    pace_game_origin_ = peers_.front()->last_frame_at;
    for (auto& peer : peers_) peer->next_frame_at = peer->last_frame_at;
  }
  for (auto& peer : peers_) peer->online->net().poll();
  const double target =
      pace_game_origin_ + seconds_between(*pace_wall_origin_, wall) * settings_.speed;
  int frames = 0;
  for (auto& peer : peers_) {
    if (peer->next_frame_at > target) continue;
    peer->tree.step(target - peer->last_frame_at);
    peer->last_frame_at = target;
    peer->next_frame_at = target + frame_time(*peer);
    ++frames;
  }
  now_ = peers_.front()->last_frame_at;
  return frames;
}

// ---------------------------------------------------------------- rounds

void OnlineArena::open_tables(int number) {
  // The server deals its own tables: the peers open the one it dealt them last, once it came.
  if (server_orders() && std::any_of(peers_.begin(), peers_.end(),
                                     [](const auto& peer) { return !peer->dealt_hands; })) {
    phase_ = Phase::AWAITING_DEAL;
    phase_since_ = now_;
    phase_wall_since_ = WallClock::now();
    return;
  }
  SeatList seats;
  for (int k = 0; k < SEAT_COUNT; ++k) {
    SeatEntry& seat = seats[static_cast<size_t>(k)];
    seat.id = k < settings_.peers ? peers_[static_cast<size_t>(k)]->session
                                  : cpu_seat_id(k - settings_.peers + 1);
    seat.seed = settings_.seed + "/" + std::to_string(number) + "/" + std::to_string(k + 1);
  }
  const nlohmann::json hands = seat_list_json(seats);
  for (auto& peer : peers_) {
    // The server deals its own tables: each peer opens the one it was dealt last.
    const bool dealt = server_orders() && peer->dealt_hands;
    peer->match->match_data = {{"hands", dealt ? *peer->dealt_hands : hands}};
    peer->moves = peer->undos = 0;
    peer->tree.change_scene(std::string(scene_paths::TABLE));
    peer->tree.set_paused(false);
  }
  phase_ = Phase::OPENING;
}

// The new tables take the stage in each peer's next frame.
bool OnlineArena::tables_open() const {
  return std::all_of(peers_.begin(), peers_.end(), [](const std::unique_ptr<Peer>& peer) {
    const PlayGame* table = peer->table();
    return table && !table->round_end_started();
  });
}

bool OnlineArena::press_next_round() {
  PlayGame* host_table = peers_.front()->table();
  if (!host_table || !host_table->round_scores()) return false;
  ended_tables_.clear();
  for (auto& peer : peers_) ended_tables_.push_back(peer->manager->table_id());
  if (!host_table->result_panel().next_button().press()) return false;
  // The server deals the next table once every player has asked for it.
  if (server_orders())
    for (size_t k = 1; k < peers_.size(); ++k)
      if (PlayGame* table = peers_[k]->table(); table && table->round_scores())
        table->result_panel().next_button().press();
  for (auto& peer : peers_) peer->moves = peer->undos = 0;
  phase_ = Phase::DEALING;
  phase_since_ = now_;
  phase_wall_since_ = WallClock::now();
  return true;
}

bool OnlineArena::everyone_moved_on() const {
  for (size_t k = 0; k < peers_.size(); ++k) {
    const PlayGame* table = peers_[k]->table();
    if (!table || table->round_end_started() || peers_[k]->manager->table_id() == ended_tables_[k])
      return false;
  }
  return true;
}

bool OnlineArena::silent_since(double game_time,
                               std::chrono::steady_clock::time_point wall_time) const {
  if (!real_server()) return now_ - game_time >= SILENCE;
  return seconds_between(wall_time, WallClock::now()) >= WALL_SILENCE;
}

double OnlineArena::frame_time(Peer& peer) {
  if (settings_.lowest_fps >= settings_.highest_fps) return 1.0 / settings_.highest_fps;
  return peer.rng.randf_range(1.0 / settings_.highest_fps, 1.0 / settings_.lowest_fps);
}

bool OnlineArena::round_finished() {
  return std::all_of(peers_.begin(), peers_.end(), [](const std::unique_ptr<Peer>& peer) {
    const PlayGame* table = peer->table();
    return table && table->round_scores();
  });
}

// The peer whose next frame comes first runs it, after taking what reached it by then.
void OnlineArena::step_next_peer() {
  Peer& peer = **std::min_element(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
    return a->next_frame_at < b->next_frame_at;
  });
  now_ = peer.next_frame_at;
  server_->set_now(now_);
  server_->run_until(now_);
  server_->deliver(peer.session, now_);
  const double dt = now_ > peer.last_frame_at ? now_ - peer.last_frame_at : frame_time(peer);
  peer.tree.step(dt);
  peer.last_frame_at = now_;
  peer.next_frame_at = now_ + frame_time(peer);
}

int OnlineArena::step() {
  if (!real_server()) {
    step_next_peer();
    return 1;
  }
  if (settings_.speed > 0.0) return step_due_peers();
  step_every_peer();
  return static_cast<int>(peers_.size());
}

ArenaRound OnlineArena::play_round(int number) {
  begin_round(number);
  while (!round_done())
    if (advance() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return take_round();
}

void OnlineArena::begin_round(int number) {
  round_ = ArenaRound{};
  round_.number = number;
  errors_ = 0;
  latency_.forget_records_on_their_way();
  if (!press_next_round()) open_tables(number);
}

void OnlineArena::start_play() {
  phase_ = Phase::PLAYING;
  phase_since_ = last_move_at_ = now_;
  phase_wall_since_ = last_move_wall_ = WallClock::now();
  last_count_ = 0;
  forced_ = false;
}

int OnlineArena::advance() {
  if (phase_ == Phase::IDLE || phase_ == Phase::DONE) return 0;
  LogCapture chatter;
  const int frames = step();
  switch (phase_) {
    case Phase::DEALING:
      // The peers did not all follow the host to the next deal: the lobby's seats again.
      if (everyone_moved_on())
        start_play();
      else if (silent_since(phase_since_, phase_wall_since_))
        open_tables(round_.number);
      break;
    case Phase::AWAITING_DEAL:
      if (std::all_of(peers_.begin(), peers_.end(),
                      [](const auto& peer) { return peer->dealt_hands.has_value(); }))
        open_tables(round_.number);
      else if (silent_since(phase_since_, phase_wall_since_))
        stop_round_stalled();
      break;
    case Phase::OPENING:
      if (tables_open()) start_play();
      break;
    case Phase::PLAYING:
      watch_play();
      break;
    case Phase::IDLE:
    case Phase::DONE:
      break;
  }
  for (const LogCapture::Line& line : chatter.lines())
    if (line.level == LogLevel::ERROR && ++errors_ <= ArenaRound::SHOWN_PROBLEMS)
      chatter.pass_on(LogLevel::ERROR, "arena: " + label_ + "round " +
                                           std::to_string(round_.number) + ": " + line.text);
  return frames;
}

void OnlineArena::watch_play() {
  if (round_finished()) {
    round_.seconds = now_ - phase_since_;
    finish(round_);
    phase_ = Phase::DONE;
    return;
  }
  const int count = peers_.front()->moves + peers_.front()->undos;
  if (count != last_count_) {
    last_count_ = count;
    last_move_at_ = now_;
    last_move_wall_ = WallClock::now();
  }
  // Seats always have a move (a turn of the deal pile at least): silence means the moves
  // stopped flowing between the peers.
  const double wall = seconds_between(phase_wall_since_, WallClock::now());
  if (silent_since(last_move_at_, last_move_wall_) ||
      (real_server() && settings_.speed <= 0.0 && wall >= settings_.wall_cap)) {
    stop_round_stalled();
    return;
  }
  // Nobody can finish: the host ends the round by force, in its order of moves, and every
  // peer ends it at the same place.
  if (!forced_ && now_ - phase_since_ >= settings_.round_cap) {
    round_.unfinished = forced_ = true;
    if (PlayGame* host_table = peers_.front()->table()) host_table->end_round_by_force();
    // With the server ordering, the peer that runs the computer's seats ends it; the others
    // are refused with a line.
    if (server_orders())
      for (size_t k = 1; k < peers_.size(); ++k)
        if (PlayGame* table = peers_[k]->table()) table->end_round_by_force();
  }
}

void OnlineArena::stop_round_stalled() {
  round_.stalled = true;
  round_.seconds = now_ - phase_since_;
  finish(round_);
  phase_ = Phase::DONE;
}

ArenaRound OnlineArena::take_round() {
  phase_ = Phase::IDLE;
  return std::move(round_);
}

void OnlineArena::finish(ArenaRound& round) {
  const Peer& host = *peers_.front();
  round.moves = host.moves;
  round.undos = host.undos;
  for (auto& peer : peers_) {
    PlayGame* table = peer->table();
    if (!table) {
      round.problems.push_back("peer " + std::to_string(peer->number) + " has no table");
      continue;
    }
    round.digests.push_back(table->round_digest().empty() ? table_digest(*table)
                                                          : table->round_digest());
    const std::string who = "peer " + std::to_string(peer->number) + ": ";
    if (peer->manager->diverged())
      round.problems.push_back(who + "a record of the host's could not be applied");
    if (table->tables_differ()) round.problems.push_back(who + "says the tables differ");
    for (const std::string& problem : check_table_invariants(*table))
      round.problems.push_back(who + problem);
  }
  if (std::adjacent_find(round.digests.begin(), round.digests.end(), std::not_equal_to<>()) !=
      round.digests.end())
    round.problems.push_back("the peers' tables differ at the round's end");
  const auto* host_tally = host.tree.find_singleton<MatchTally>();
  for (auto& peer : peers_) {
    const auto* tally = peer->tree.find_singleton<MatchTally>();
    if (!tally || !host_tally) continue;
    if (tally->round() != host_tally->round() || tally->totals() != host_tally->totals())
      round.problems.push_back("peer " + std::to_string(peer->number) +
                               ": counts the match otherwise than the host");
  }
  if (host_tally) {
    round.match_round = host_tally->round();
    round.totals = host_tally->totals();
  }
  PlayGame* table = peers_.front()->table();
  if (table && table->round_scores()) round.scores = *table->round_scores();
  if (table && table->round_caller())
    round.caller = table->hand_nodes[*table->round_caller()]->player_name;
}

std::string arena_report(const ArenaRound& round) {
  std::ostringstream line;
  line << "round " << round.number << ": ";
  if (round.stalled)
    line << "stalled";
  else if (round.unfinished)
    line << (round.agreed() ? "nobody could finish, ended by force; tables agree"
                            : "nobody could finish, ended by force; TABLES DIFFER");
  else
    line << (round.agreed() ? "tables agree" : "TABLES DIFFER");
  line << " (" << (round.digests.empty() ? std::string("-") : round.digests.front()) << ");";
  for (size_t i = 0; i < round.scores.size(); ++i) {
    const RoundScore& s = round.scores[i];
    line << (i ? ";" : "") << " Player " << i + 1 << " played " << s.played << " left " << s.left;
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", round.seconds);
  line << " (called by " << (round.caller.empty() ? "nobody" : round.caller) << ", " << seconds
       << " s, " << round.moves << " moves, " << round.undos << " undone; match round "
       << round.match_round << ", totals";
  for (size_t i = 0; i < round.totals.size(); ++i) line << (i ? "/" : " ") << round.totals[i];
  line << ")";
  return line.str();
}

}  // namespace vorlin
