// The "--screenshot FILE [--screenshot-frames N]" switch: draw N frames, save the picture of the
// last one as a PNG, and quit. Lets scripts and tests look at any screen of the real program.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace vorlin {

struct ScreenshotRequest {
  std::filesystem::path file;
  int frames = 3;  // the first frames are slow and may still show a half-built screen
};

// Reads the switches from the command line (args[0] is the program); nullopt when absent.
// A malformed frame count gets a line on standard error and the default.
std::optional<ScreenshotRequest> parse_screenshot_args(std::span<char* const> args);

}  // namespace vorlin
