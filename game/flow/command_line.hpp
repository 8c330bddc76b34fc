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
  std::optional<std::string> seed;
  std::optional<int> rounds;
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
