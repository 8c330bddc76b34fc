// `--headless`: the autoplay simulator between four CPU seats, or with --peers the online arena.
#pragma once

namespace vorlin {

struct CommandLine;

// Plays what the command line asks for and gives the exit code.
int run_headless(const CommandLine& command_line);

}  // namespace vorlin
