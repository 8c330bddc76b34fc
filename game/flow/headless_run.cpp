#include "game/flow/headless_run.hpp"

#include <climits>

#include "game/arena/online_arena.hpp"
#include "game/flow/command_line.hpp"
#include "game/model/round_log.hpp"
#include "game/play/autoplay.hpp"
#include "game/play/match_tally.hpp"

namespace vorlin {

namespace {

ArenaSettings arena_settings(const CommandLine& command_line) {
  ArenaSettings settings;
  settings.peers = command_line.peers.value_or(2);
  settings.seed = command_line.seed.value_or("arena");
  settings.delay = command_line.delay_ms / 1000.0;
  settings.jitter = command_line.jitter_ms / 1000.0;
  settings.lowest_fps = command_line.lowest_fps;
  settings.highest_fps = command_line.highest_fps;
  settings.undo_rate = command_line.undo_rate;
  settings.loss_rate = command_line.loss_rate;
  settings.copy_rate = command_line.copy_rate;
  settings.cut_rate = command_line.cut_rate;
  settings.authority =
      command_line.server_authority ? ArenaAuthority::SERVER : ArenaAuthority::HOST;
  settings.tables = command_line.tables.value_or(1);
  settings.processes = command_line.processes;
  settings.speed = command_line.speed;
  settings.duration = command_line.duration;
  settings.server_pid = command_line.server_pid;
  settings.server = arena_server_from_environment();
  return settings;
}

}  // namespace

int run_headless(const CommandLine& command_line) {
  if (command_line.replay_file) return model::run_round_replay(*command_line.replay_file);
  // A run given a time and no number of rounds plays until the time is up.
  const int rounds =
      command_line.rounds.value_or(command_line.duration > 0.0 && command_line.peers ? INT_MAX : 1);
  if (command_line.peers) return run_arena(arena_settings(command_line), rounds);
  // A run given no seed prints the one it drew, so that it can be played again.
  return run_autoplay(command_line.seed.value_or(fresh_seed_text()), rounds,
                      command_line.record_dir.value_or(std::string()));
}

}  // namespace vorlin
