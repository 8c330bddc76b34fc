// The online arena: whole online rounds between two to four peers in this process, each with a
// full table in its own tree, every seat played by CPU opponents (each peer's own seat through
// the road a player's moves take), over a simulated game server on a simulated clock. It makes
// the network hard on purpose (delays, jitter that lets messages overtake, frame rates that vary
// per peer and per frame, seats that undo their moves) and checks at every round's end that all
// peers hold the same table. The same seed and switches play the same rounds.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/online/online.hpp"
#include "game/play/round_end.hpp"

namespace vorlin {

class SimulatedServer;

struct ArenaSettings {
  int peers = 2;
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

  bool agreed() const;
};

class OnlineArena {
 public:
  explicit OnlineArena(ArenaSettings settings);
  ~OnlineArena();

  // Over a real server: signs every peer in and matches them with each other. False, with the
  // reason, when that failed; with the simulated server there is nothing to do.
  bool join(std::string& problem);
  ArenaRound play_round(int number);
  double simulated_seconds() const { return now_; }

 private:
  struct Peer;
  void watch_moves(Peer& peer);
  // Round 1, and a round after one that never ended: the seats as the lobby lists them.
  void open_tables(int number);
  // Every later round: the host presses "Next round" at its tally and every peer follows.
  // False when there is no tallied round to go on from or the peers did not all follow.
  bool deal_next_round();
  double frame_time(Peer& peer);
  // Nothing happened since then: in simulated seconds, or over a real server in wall seconds.
  bool silent_since(double game_time, std::chrono::steady_clock::time_point wall_time) const;
  bool round_finished();
  void step_next_peer();
  void step_every_peer();
  void step();
  bool settled() const;
  bool pump_until(const std::function<bool()>& done);
  bool real_server() const { return settings_.server.has_value(); }
  void finish(ArenaRound& round);

  ArenaSettings settings_;
  std::unique_ptr<SimulatedServer> server_;
  std::vector<std::unique_ptr<Peer>> peers_;
  double now_ = 0.0;
};

// One line with a round's result, as the arena prints it.
std::string arena_report(const ArenaRound& round);

// The game server the environment names (VORLIN_NAKAMA_HOST), if it names one.
std::optional<NakamaServerSettings> arena_server_from_environment();

// `--headless --autoplay --peers N ...`: plays the rounds, prints a line per round and a summary,
// and gives the exit code: non-zero on any divergence, broken bookkeeping or stalled round.
int run_arena(const ArenaSettings& settings, int rounds);

}  // namespace vorlin
