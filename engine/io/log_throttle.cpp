#include "engine/io/log_throttle.hpp"

namespace vorlin {

namespace {

constexpr double WINDOW_SECONDS = 1.0;
// Windows are forgotten once idle this long, so a run with many shapes keeps few of them.
constexpr double FORGET_SECONDS = 10.0;
// Marks the place of a value in a shape; shown as an ellipsis in a summary.
constexpr char VALUE_MARK = '\x1f';

std::string with_thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

}  // namespace

bool LogThrottle::admit(int level, std::string_view shape, std::size_t bytes, double now,
                        std::vector<Summary>& summaries) {
  close_ended(now, summaries);
  if (bytes_window_start_ < 0.0 || now - bytes_window_start_ >= WINDOW_SECONDS) {
    bytes_window_start_ = now;
    bytes_written_ = 0;
  }
  auto it = windows_.find(shape);
  if (it == windows_.end()) it = windows_.emplace(std::string(shape), Window{now, 0, 0, level}).first;
  Window& window = it->second;
  window.level = level;
  if (window.written >= LINES_PER_SHAPE || bytes_written_ + bytes > BYTES_PER_SECOND) {
    ++window.left_out;
    return false;
  }
  ++window.written;
  bytes_written_ += bytes;
  return true;
}

void LogThrottle::close_ended(double now, std::vector<Summary>& summaries) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    Window& window = it->second;
    if (now - window.start < WINDOW_SECONDS) {
      ++it;
      continue;
    }
    if (window.left_out > 0) summaries.push_back({window.level, summary_text(window.left_out, it->first)});
    if (now - window.start >= FORGET_SECONDS || window.left_out == 0) {
      it = windows_.erase(it);
      continue;
    }
    // A shape still arriving starts its next second with nothing written yet.
    window = Window{now, 0, 0, window.level};
    ++it;
  }
}

std::vector<LogThrottle::Summary> LogThrottle::take_ended(double now) {
  std::vector<Summary> summaries;
  close_ended(now, summaries);
  return summaries;
}

std::vector<LogThrottle::Summary> LogThrottle::flush() {
  std::vector<Summary> summaries;
  for (auto& [shape, window] : windows_)
    if (window.left_out > 0) summaries.push_back({window.level, summary_text(window.left_out, shape)});
  windows_.clear();
  return summaries;
}

std::string LogThrottle::summary_text(std::uint64_t left_out, std::string_view shape) {
  std::string words;
  for (const char c : shape.substr(0, 200)) {
    if (c == VALUE_MARK)
      words += "…";
    else
      words += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  return "… and " + with_thousands(left_out) + " more like it in the last second (" + words + ")";
}

std::string LogThrottle::fit(std::string text) {
  if (text.size() <= LONGEST_LINE) return text;
  text.resize(LONGEST_LINE);
  // Not in the middle of a UTF-8 sequence.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xc0) == 0x80) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xc0) text.pop_back();
  return text + "… (cut)";
}

}  // namespace vorlin
