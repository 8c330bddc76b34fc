// The program's command line: what to run (the windowed game, the headless simulator, or just
// a help or version text) and the switches each of them takes.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "engine/render/screenshot.hpp"
#include "game/flow/launch_options.hpp"

namespace vorlin {

struct CommandLine {
  bool help = false;
  bool version = false;
  LaunchOptions launch;
  std::optional<ScreenshotRequest> screenshot;
  // The simulator: no window, every seat played by the computer.
  bool headless = false;
  bool autoplay = false;
  // Fixes the deals: the simulator's rounds, or the windowed game's tables.
  std::optional<std::string> seed;
  std::optional<int> rounds;
  // The simulator writes each round's log into this folder; a replay plays one such log back.
  std::optional<std::string> record_dir;
  std::optional<std::string> replay_file;
  // The online arena: that many peers (2 to 4), and what makes their network hard.
  std::optional<int> peers;
  double delay_ms = 0.0;
  double jitter_ms = 0.0;
  double lowest_fps = 60.0;
  double highest_fps = 60.0;
  double undo_rate = 0.0;
  // Shares of the simulated server's messages lost, delivered twice and cut short.
  double loss_rate = 0.0;
  double copy_rate = 0.0;
  double cut_rate = 0.0;
  // Tables of --peers each side by side, split between processes; over a real server, game seconds
  // per wall second (0: as fast as the machine goes), the wall seconds of play, and the server
  // process to report on.
  // --authority server: the game server's module orders the tables; host (the default): the
  // first peer does, over a relayed match.
  bool server_authority = false;
  std::optional<int> tables;
  int processes = 1;
  double speed = 0.0;
  double duration = 0.0;
  int server_pid = 0;
  bool network_switches = false;  // any of --delay, --jitter, --fps, the rates and the above
  // Why the command line cannot be used; empty when it can.
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads the arguments (args[0] is the program). Unknown switches, missing values and switches
// that do not go together are reported in `error`.
CommandLine parse_command_line(std::span<char* const> args);

// The text of --help.
std::string usage_text(std::string_view program);
// The text of --version.
std::string version_text();

}  // namespace vorlin
