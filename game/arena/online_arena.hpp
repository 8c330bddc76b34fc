// The online arena: whole online rounds between two to four peers in this process, each with a
// full table in its own tree, every seat played by CPU opponents (each peer's own seat through
// the road a player's moves take), over a simulated game server on a simulated clock. It makes
// the network hard on purpose (delays, jitter that lets messages overtake, frame rates that vary
// per peer and per frame, seats that undo their moves) and checks at every round's end that all
// peers hold the same table. The same seed and switches play the same rounds. Several such tables
// can play side by side in one process, each from seeds of its own: over a real game server that
// measures how many tables the server carries, and how long a record takes through it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/reply.hpp"
#include "engine/time/task.hpp"
#include "game/arena/record_latency.hpp"
#include "game/online/online.hpp"
#include "game/play/round_end.hpp"

namespace vorlin {

class SimulatedServer;

// Who orders the table's records: the first peer (a relayed match), or the game server's module
// (an authoritative match, over a real server that loads it).
enum class ArenaAuthority { HOST, SERVER };

struct ArenaSettings {
  int peers = 2;
  ArenaAuthority authority = ArenaAuthority::HOST;
  std::string seed = "arena";
  double delay = 0.0;        // seconds on every link, each way
  double jitter = 0.0;       // seconds: up to this much more per message
  double lowest_fps = 60.0;  // each peer's frame time varies between these rates
  double highest_fps = 60.0;
  double undo_rate = 0.0;  // the share of a seat's moves that the seat takes back
  // The simulated server's faults: shares of messages lost, delivered twice, cut short.
  double loss_rate = 0.0;
  double copy_rate = 0.0;
  double cut_rate = 0.0;
  // Simulated seconds after which a round that no seat could finish is stopped and compared.
  double round_cap = 900.0;
  // A real game server instead of the simulated one: the peers register, matchmake among
  // themselves and play in real network time (the game clocks run as fast as they can).
  std::optional<NakamaServerSettings> server = std::nullopt;
  double wall_cap = 180.0;  // wall seconds for signing in and matchmaking, and for a round
  // Tables of `peers` each, playing side by side, split between this many processes.
  int tables = 1;
  int processes = 1;
  // Over a real server, game seconds per wall second (1: as people play); 0: the game clocks run
  // as fast as the machine goes.
  double speed = 0.0;
  // Wall seconds of play after which the run stops, the rounds still in play left uncounted;
  // 0: no limit.
  double duration = 0.0;
  // The game server's process, whose CPU and memory the run reports; 0: none.
  int server_pid = 0;
};

struct ArenaRound {
  int number = 0;
  std::vector<std::string> digests;  // each peer's table fingerprint at the round's end
  RoundScores scores{};
  std::string caller;
  double seconds = 0.0;
  int moves = 0;         // records the host applied
  int undos = 0;         // of which reversals
  bool stalled = false;  // moves stopped flowing between the peers
  // Moves went on, but no seat could empty its score pile: the host ended the round by force.
  bool unfinished = false;
  // Where the match stood after this round, as the host counts it: the round of the match
  // and the running totals.
  int match_round = 0;
  std::array<int, 4> totals{};
  std::vector<std::string> problems;  // divergences and broken bookkeeping, one line each
  // Error lines and problems past these many per round are counted, not printed.
  static constexpr int SHOWN_PROBLEMS = 8;

  bool agreed() const;
};

class OnlineArena {
 public:
  // `table`: which of the run's tables this is, from 1; the first deals from the seed itself,
  // every other from seeds of its own.
  explicit OnlineArena(ArenaSettings settings, int table = 1);
  ~OnlineArena();

  // Over a real server: signs every peer in and matches them with each other. False, with the
  // reason, when that failed; with the simulated server there is nothing to do.
  bool join(std::string& problem);
  // The same in steps, so that many tables join at once: start_joining(), then pump() and
  // advance_joining() in turn for as long as it says UNDER_WAY.
  enum class Joining { UNDER_WAY, JOINED, FAILED };
  void start_joining();
  Joining advance_joining(std::string& problem);
  // Runs a frame of `wall_seconds` on every peer: while joining, and while a joined table waits
  // for the others of the run, so that its connections stay alive.
  void pump(double wall_seconds);

  ArenaRound play_round(int number);
  // The same in steps: begin_round(), then advance() until round_done(), then take_round().
  void begin_round(int number);
  // Runs what is due: with the simulated server the next peer's frame; over a real server every
  // peer's next frame, or at a set speed the frames whose time has come (maybe none). Gives the
  // number of frames run.
  int advance();
  bool round_done() const { return phase_ == Phase::DONE; }
  ArenaRound take_round();

  double simulated_seconds() const { return now_; }
  // Over a real server: how long the records took from their sender (the host, or with the
  // server ordering each record's maker) to the other peers.
  const RecordLatency& latency() const { return latency_; }

 private:
  struct Peer;
  enum class Phase { IDLE, DEALING, AWAITING_DEAL, OPENING, PLAYING, DONE };
  void watch_moves(Peer& peer);
  // Over a real server: times the host's records from its table to the others' sockets.
  void watch_latency();
  Joining advance_server_joining(std::string& problem);
  void order_by_module();
  void stop_round_stalled();
  void finish_joining();
  bool server_orders() const { return settings_.authority == ArenaAuthority::SERVER; }
  // Round 1, and a round after one that never ended: the seats as the lobby lists them.
  void open_tables(int number);
  bool tables_open() const;
  // Every later round: the host presses "Next round" at its tally and every peer follows.
  // False when there is no tallied round to go on from.
  bool press_next_round();
  bool everyone_moved_on() const;
  void start_play();
  // The round's watch after every frame: moves flowing, the cap, the end.
  void watch_play();
  double frame_time(Peer& peer);
  // Nothing happened since then: in simulated seconds, or over a real server in wall seconds.
  bool silent_since(double game_time, std::chrono::steady_clock::time_point wall_time) const;
  bool round_finished();
  void step_next_peer();
  void step_every_peer();
  int step_due_peers();
  int step();
  bool real_server() const { return settings_.server.has_value(); }
  void finish(ArenaRound& round);

  ArenaSettings settings_;
  std::string label_;          // "table N, " when the run has several tables
  std::string setup_problem_;  // why the simulated server could not seat the peers
  std::unique_ptr<SimulatedServer> server_;
  // Before the peers, whose sockets report to it: it outlives them.
  RecordLatency latency_;
  std::vector<std::unique_ptr<Peer>> peers_;
  double now_ = 0.0;

  // Joining over a real server.
  std::string tag_;
  std::chrono::steady_clock::time_point joining_since_{};
  bool matchmaking_ = false;

  // At a set speed, the game time and wall time the pace counts from.
  std::optional<std::chrono::steady_clock::time_point> pace_wall_origin_;
  double pace_game_origin_ = 0.0;

  // The round in play.
  Phase phase_ = Phase::IDLE;
  ArenaRound round_;
  std::vector<std::int64_t> ended_tables_;  // the deals the peers left when Next round was pressed
  double phase_since_ = 0.0;
  std::chrono::steady_clock::time_point phase_wall_since_{};
  int errors_ = 0;
  int last_count_ = 0;
  double last_move_at_ = 0.0;
  std::chrono::steady_clock::time_point last_move_wall_{};
  bool forced_ = false;
};

// One line with a round's result, as the arena prints it.
std::string arena_report(const ArenaRound& round);

// The game server the environment names (VORLIN_NAKAMA_HOST), if it names one.
std::optional<NakamaServerSettings> arena_server_from_environment();

// `--headless --autoplay --peers N ...`: plays the rounds, prints a line per round and a summary,
// and gives the exit code: non-zero on any divergence, broken bookkeeping or stalled round.
int run_arena(const ArenaSettings& settings, int rounds);

}  // namespace vorlin
