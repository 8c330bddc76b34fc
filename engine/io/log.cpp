#include "engine/io/log.hpp"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vorlin {

namespace {
// The process-wide state here: the capture in charge, owned by its RAII guard, and what the
// standard streams have been shown of each repeating line this second.
LogCapture* active_capture = nullptr;

LogThrottle& stream_throttle() {
  static LogThrottle throttle;
  // What was left out in the last second still gets its summary when the program ends.
  static const bool flushed_at_exit = [] { return std::atexit([] { flush_log_summaries(); }) == 0; }();
  (void)flushed_at_exit;
  return throttle;
}

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One write and a flush, so that lines from both streams interleave in order.
void write_stream(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void LogCapture::deliver(Line line, LogCapture* to) {
  if (to) {
    to->lines_.push_back(std::move(line));
    return;
  }
  line.text += '\n';
  write_stream(line.level == LogLevel::INFO ? stdout : stderr, line.text);
}

namespace {
std::string prefixed(LogLevel level, std::string_view text) {
  std::string line = level == LogLevel::WARNING ? "WARNING: " : "";
  line += text;
  return line;
}
}  // namespace

void write_log(LogLevel level, std::string_view text, std::string_view shape) {
  LogCapture* to = active_capture;
  if (to && !to->throttle_) {
    LogCapture::deliver({level, prefixed(level, text)}, to);
    return;
  }
  LogThrottle& throttle = to ? *to->throttle_ : stream_throttle();
  std::vector<LogThrottle::Summary> summaries;
  const bool written = throttle.admit(static_cast<int>(level), shape.empty() ? text : shape,
                                      text.size(), steady_seconds(), summaries);
  for (auto& summary : summaries) {
    const auto summary_level = static_cast<LogLevel>(summary.level);
    LogCapture::deliver({summary_level, prefixed(summary_level, summary.text)}, to);
  }
  if (written) LogCapture::deliver({level, LogThrottle::fit(prefixed(level, text))}, to);
}

void flush_log_summaries() {
  LogCapture* to = active_capture;
  if (to && !to->throttle_) return;
  for (auto& summary : (to ? *to->throttle_ : stream_throttle()).flush()) {
    const auto level = static_cast<LogLevel>(summary.level);
    LogCapture::deliver({level, prefixed(level, summary.text)}, to);
  }
}

void write_ended_log_summaries() {
  LogCapture* to = active_capture;
  if (to && !to->throttle_) return;
  for (auto& summary : (to ? *to->throttle_ : stream_throttle()).take_ended(steady_seconds())) {
    const auto level = static_cast<LogLevel>(summary.level);
    LogCapture::deliver({level, prefixed(level, summary.text)}, to);
  }
}

void write_output(std::string_view text) {
  write_stream(stdout, text);
}

void write_output_formatted(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

void LogCapture::pass_on(LogLevel level, std::string_view text) const {
  // The text was taken with its prefix; it is handed on as it stands.
  deliver({level, std::string(text)}, previous_);
}

LogCapture::LogCapture() : previous_(active_capture) {
  active_capture = this;
}

LogCapture::LogCapture(Throttled)
    : previous_(active_capture), throttle_(std::make_unique<LogThrottle>()) {
  active_capture = this;
}

LogCapture::~LogCapture() {
  active_capture = previous_;
}

bool LogCapture::contains(std::string_view fragment, std::optional<LogLevel> level) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return (!level || l.level == *level) && l.text.find(fragment) != std::string::npos;
  });
}

size_t LogCapture::count(LogLevel level) const {
  return static_cast<size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

}  // namespace vorlin
