/*
 * Reads the two screenshot switches in one pass, keeping file and frame count apart until the end
 * so that they may come in either order.
 */
#include "engine/render/screenshot.hpp"

#include <charconv>
#include <string_view>

#include "engine/io/log.hpp"

namespace vorlin {

std::optional<ScreenshotRequest> parse_screenshot_args(std::span<char* const> args) {
  std::optional<ScreenshotRequest> request;
  std::optional<int> frames;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i] ? args[i] : "";
    const bool has_value = i + 1 < args.size() && args[i + 1];
    if (arg == "--screenshot") {
      if (!has_value) {
        log_error("--screenshot needs a file name");
        continue;
      }
      request = ScreenshotRequest{args[++i]};
    } else if (arg == "--screenshot-frames") {
      if (!has_value) {
        log_error("--screenshot-frames needs a number");
        continue;
      }
      const std::string_view value = args[++i];
      int n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // from_chars stops at the first character it can't use: "12x" gives 12 but ends early and is
      // refused, as is 0.
      if (ec != std::errc() || end != value.data() + value.size() || n < 1) {
        log_error("--screenshot-frames: not a positive number: ", value);
        continue;
      }
      frames = n;
    }
  }
  // A count without a file is dropped, and the result stays nullopt.
  if (request && frames) request->frames = *frames;
  return request;
}

}  // namespace vorlin
