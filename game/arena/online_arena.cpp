#include "game/arena/online_arena.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/ui/button.hpp"
#include "game/arena/simulated_server.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/match_rpc_authority.hpp"
#include "game/online/online_match.hpp"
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
constexpr int EXIT_TABLES_APART = 3;
// Error lines past these many per round are counted, not printed.
constexpr int SHOWN_ERRORS = 8;
// Simulated seconds without a single move applied on the host: the peers have stalled.
constexpr double SILENCE = 120.0;
// Over a real server the game clocks run as fast as they can while messages take network time,
// so there silence is counted in wall seconds.
constexpr double WALL_SILENCE = 20.0;

std::string session_of(int peer) {
  return "arena-peer-" + std::to_string(peer);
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
  Task matchmaking;
  OnlineMatch* match = nullptr;
  MoveManager* manager = nullptr;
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

OnlineArena::OnlineArena(ArenaSettings settings) : settings_(std::move(settings)) {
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
    if (real_server()) {
      peer->online = &tree.add_singleton(std::make_unique<Online>(*settings_.server));
    } else {
      peer->match->join_relayed(server_->connect(peer->session, *peer->match), MATCH_ID, players,
                                peer->session);
      peer->player = *find_player(peer->match->players(), peer->session);
    }
    watch_moves(*peer);
    peers_.push_back(std::move(peer));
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
bool OnlineArena::pump_until(const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  const auto cap = std::chrono::duration<double>(settings_.wall_cap);
  auto last = started;
  while (!done()) {
    if (Clock::now() - started > cap) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto at = Clock::now();
    const double dt = std::chrono::duration<double>(at - last).count();
    last = at;
    for (auto& peer : peers_) {
      peer->tree.step(dt);
      peer->last_frame_at += dt;
    }
  }
  now_ = peers_.front()->last_frame_at;
  return true;
}

bool OnlineArena::join(std::string& problem) {
  if (!real_server()) return true;
  // Fresh accounts and a tag of this run's own, so that the arena's peers meet only each other.
  RandomNumberGenerator fresh;
  fresh.randomize();
  const std::string tag = "arena" + std::to_string(fresh.next_u32());
  for (auto& peer : peers_) {
    const std::string who = "peer " + std::to_string(peer->number);
    std::string password;
    for (int i = 0; i < 4; ++i) password += std::to_string(fresh.next_u32());
    const std::string email = tag + "-" + std::to_string(peer->number) + "@example.com";
    auto reply = peer->online->get_nakama_client().authenticate_email(email, password, "", true);
    if (!pump_until([&] { return reply.done(); })) {
      problem = who + " had no answer to its sign-in";
      return false;
    }
    if (!reply.result() || reply.result()->is_exception()) {
      problem = who + " could not sign in" +
                (reply.result() ? ": " + reply.result()->error_message() : std::string());
      return false;
    }
    peer->online->set_nakama_session(reply.result());
    Task connecting = peer->online->connect_nakama_socket();
    if (!pump_until([&] { return connecting.done(); }) ||
        !peer->online->is_nakama_socket_connected()) {
      problem = who + " could not open the real-time socket";
      return false;
    }
  }
  for (auto& peer : peers_) {
    peer->matchmaking = peer->match->start_matchmaking(
        peer->online->nakama_socket(),
        MatchmakingRequest{
            .query = "+properties.arena:" + tag,
            .min_count = settings_.peers,
            .max_count = settings_.peers,
            .string_properties = std::map<std::string, std::string>{{"arena", tag}}});
  }
  // Matched, and every peer has seen every other come into the match.
  const bool matched = pump_until([&] {
    return std::all_of(peers_.begin(), peers_.end(), [&](const std::unique_ptr<Peer>& peer) {
      if (peer->match->match_state() != MatchState::READY) return false;
      return std::all_of(peers_.begin(), peers_.end(), [&](const std::unique_ptr<Peer>& other) {
        return peer->match->is_present(other->match->get_my_session_id());
      });
    });
  });
  if (!matched) {
    problem = "the peers were not matched with each other in time";
    return false;
  }
  // Numbered as the server's sessions sort: the host comes first in the seat list.
  std::sort(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
    return a->match->my_peer_id < b->match->my_peer_id;
  });
  for (auto& peer : peers_) {
    peer->session = peer->match->get_my_session_id();
    peer->player = *find_player(peer->match->players(), peer->session);
  }
  return true;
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

// ---------------------------------------------------------------- rounds

void OnlineArena::open_tables(int number) {
  SeatList seats;
  for (int k = 0; k < SEAT_COUNT; ++k) {
    SeatEntry& seat = seats[static_cast<size_t>(k)];
    seat.id = k < settings_.peers ? peers_[static_cast<size_t>(k)]->session
                                  : cpu_seat_id(k - settings_.peers + 1);
    seat.seed = settings_.seed + "/" + std::to_string(number) + "/" + std::to_string(k + 1);
  }
  const nlohmann::json hands = seat_list_json(seats);
  for (auto& peer : peers_) {
    peer->match->match_data = {{"hands", hands}};
    peer->moves = peer->undos = 0;
    peer->tree.change_scene(std::string(scene_paths::TABLE));
    peer->tree.set_paused(false);
  }
  // The new tables take the stage in each peer's next frame.
  while (std::any_of(peers_.begin(), peers_.end(), [](const std::unique_ptr<Peer>& peer) {
    const PlayGame* table = peer->table();
    return !table || table->round_end_started();
  }))
    real_server() ? step_every_peer() : step_next_peer();
}

bool OnlineArena::deal_next_round() {
  PlayGame* host_table = peers_.front()->table();
  if (!host_table || !host_table->round_scores()) return false;
  std::vector<std::int64_t> ended;
  for (auto& peer : peers_) ended.push_back(peer->manager->table_id());
  if (!host_table->result_panel().next_button().press()) return false;
  for (auto& peer : peers_) peer->moves = peer->undos = 0;
  auto everyone_moved_on = [&] {
    for (size_t k = 0; k < peers_.size(); ++k) {
      const PlayGame* table = peers_[k]->table();
      if (!table || table->round_end_started() || peers_[k]->manager->table_id() == ended[k])
        return false;
    }
    return true;
  };
  const double started = now_;
  const auto wall_started = std::chrono::steady_clock::now();
  while (!everyone_moved_on()) {
    if (silent_since(started, wall_started)) return false;
    step();
  }
  return true;
}

bool OnlineArena::silent_since(double game_time,
                               std::chrono::steady_clock::time_point wall_time) const {
  if (!real_server()) return now_ - game_time >= SILENCE;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_time).count();
  return wall >= WALL_SILENCE;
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
  server_->deliver(peer.session, now_);
  const double dt = now_ > peer.last_frame_at ? now_ - peer.last_frame_at : frame_time(peer);
  peer.tree.step(dt);
  peer.last_frame_at = now_;
  peer.next_frame_at = now_ + frame_time(peer);
}

void OnlineArena::step() {
  if (real_server())
    step_every_peer();
  else
    step_next_peer();
}

bool OnlineArena::settled() const {
  const bool idle = std::all_of(peers_.begin(), peers_.end(),
                                [](const auto& peer) { return peer->manager->idle(); });
  return idle && (real_server() || server_->in_flight() == 0);
}

ArenaRound OnlineArena::play_round(int number) {
  ArenaRound round;
  round.number = number;
  if (!deal_next_round()) open_tables(number);
  const double opened = now_;
  const auto wall_opened = std::chrono::steady_clock::now();
  LogCapture chatter;
  int errors = 0;
  int last_count = 0;
  double last_move_at = now_;
  auto last_move_wall = wall_opened;
  bool forced = false;
  while (!round_finished()) {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_opened).count();
    const int count = peers_.front()->moves + peers_.front()->undos;
    if (count != last_count) {
      last_count = count;
      last_move_at = now_;
      last_move_wall = std::chrono::steady_clock::now();
    }
    // Seats always have a move (a turn of the deal pile at least): silence means the moves
    // stopped flowing between the peers.
    if (silent_since(last_move_at, last_move_wall) ||
        (real_server() && wall >= settings_.wall_cap)) {
      round.stalled = true;
      break;
    }
    // Nobody can finish: the host ends the round by force, in its order of moves, and every
    // peer ends it at the same place.
    if (!forced && now_ - opened >= settings_.round_cap) {
      round.unfinished = forced = true;
      if (PlayGame* host_table = peers_.front()->table()) host_table->end_round_by_force();
    }
    step();
    for (const LogCapture::Line& line : chatter.lines())
      if (line.level == LogLevel::ERROR && ++errors <= SHOWN_ERRORS)
        chatter.pass_on(LogLevel::ERROR,
                        "arena: round " + std::to_string(number) + ": " + line.text);
    chatter.clear();
  }
  round.seconds = now_ - opened;
  finish(round);
  return round;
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

int run_arena(const ArenaSettings& settings, int rounds) {
  write_output_formatted(
      "arena: seed \"%s\", %d peers, %d round(s), delay %g ms, jitter %g ms, %g-%g fps, undo rate "
      "%g\n",
      settings.seed.c_str(), settings.peers, rounds, settings.delay * 1000.0,
      settings.jitter * 1000.0, settings.lowest_fps, settings.highest_fps, settings.undo_rate);
  if (settings.server)
    write_output_formatted(
        "arena: over the game server at %s:%d (the delay and jitter are the network's)\n",
        settings.server->host.c_str(), settings.server->port);
  const auto started = std::chrono::steady_clock::now();
  OnlineArena arena(settings);
  if (std::string problem; !arena.join(problem)) {
    log_error("arena: ", problem);
    return EXIT_TABLES_APART;
  }
  int apart = 0, stalled = 0, unfinished = 0;
  for (int number = 1; number <= rounds; ++number) {
    const ArenaRound round = arena.play_round(number);
    write_output(arena_report(round) + "\n");
    if (round.stalled) ++stalled;
    if (round.unfinished) ++unfinished;
    if (!round.problems.empty()) ++apart;
    for (size_t i = 0; i < round.problems.size() && i < SHOWN_ERRORS; ++i)
      log_error("arena: round ", number, ": ", round.problems[i]);
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  write_output_formatted(
      "arena: %d round(s), %d with tables apart, %d stalled, %d that nobody could finish\n", rounds,
      apart, stalled, unfinished);
  write_output_formatted("arena: %.1f simulated s in %.2f wall s, %.2f rounds per wall second\n",
                         arena.simulated_seconds(), wall, wall > 0.0 ? rounds / wall : 0.0);
  return apart || stalled ? EXIT_TABLES_APART : 0;
}

}  // namespace vorlin
