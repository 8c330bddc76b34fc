// Information, warning and error lines: information to standard output, the rest to standard
// error, each line flushed as it is written. Lines of one shape (the same fixed words around any
// values) that repeat are written a few a second and the rest summarised (LogThrottle), so that
// no outside input can flood the log. A LogCapture diverts the lines (for tests). Every
// diagnostic goes through here; the program's product (a report, the usage text) goes through
// write_output, which no capture diverts.
#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/io/log_throttle.hpp"

namespace vorlin {

enum class LogLevel { INFO, WARNING, ERROR };

// Writes one line (a newline is added). Warnings get the prefix "WARNING: ". `shape` tells lines
// that repeat apart from those that differ: the text's fixed words with a mark for each value
// (the log_ functions below make it); without one, the text is its own shape.
void write_log(LogLevel level, std::string_view text, std::string_view shape = {});
// Writes the summaries of repeated lines left out so far, without waiting for their second to end.
void flush_log_summaries();
// Writes the summaries of the seconds that have ended, which otherwise wait for the next line:
// the frame loop calls it about once a second, so a flood's summary follows the flood.
void write_ended_log_summaries();

// The program's product rather than a diagnostic (the simulator's reports, the usage text):
// written to standard output as it stands, no newline added, past any capture, and flushed.
void write_output(std::string_view text);
// The same, formatted as printf formats (for a report's fixed decimals).
[[gnu::format(printf, 1, 2)]] void write_output_formatted(const char* format, ...);

namespace detail {
template <class... Parts>
std::string join_log_parts(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return std::move(out).str();
}
// The literal words of a line as written in the code, with a mark for every other part.
template <class Part>
void append_shape(std::string& shape, const Part& part) {
  if constexpr (std::is_array_v<Part>)
    shape += part;
  else
    shape += '\x1f';
}
template <class... Parts>
std::string log_shape(const Parts&... parts) {
  std::string shape;
  (append_shape(shape, parts), ...);
  return shape;
}
template <class... Parts>
void write_parts(LogLevel level, const Parts&... parts) {
  write_log(level, join_log_parts(parts...), log_shape(parts...));
}
}  // namespace detail

// The parts are written one after the other, as an ostream would: log_info("took ", n, " cards").
template <class... Parts>
void log_info(const Parts&... parts) {
  detail::write_parts(LogLevel::INFO, parts...);
}
template <class... Parts>
void log_warning(const Parts&... parts) {
  detail::write_parts(LogLevel::WARNING, parts...);
}
template <class... Parts>
void log_error(const Parts&... parts) {
  detail::write_parts(LogLevel::ERROR, parts...);
}

// While alive, every line goes into this capture instead of the standard streams. Captures nest:
// the newest one takes the lines and the previous one is back in charge when it dies.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;  // as it would have been printed, prefix included, without the newline
  };

  // Takes every line as it is written, repeats included.
  LogCapture();
  // Takes the lines that the streams would show: repeats held back and summarised as there.
  enum class Throttled { YES };
  explicit LogCapture(Throttled);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  // Whether some line (of the given level, if any) contains `fragment`.
  bool contains(std::string_view fragment, std::optional<LogLevel> level = std::nullopt) const;
  size_t count(LogLevel level) const;
  void clear() { lines_.clear(); }
  // Hands a line on to whatever was in charge before this capture (an outer capture, or the
  // streams), for a capture that sifts what it took and lets some of it through.
  void pass_on(LogLevel level, std::string_view text) const;

 private:
  friend void write_log(LogLevel level, std::string_view text, std::string_view shape);
  friend void flush_log_summaries();
  friend void write_ended_log_summaries();
  // A whole line (prefix included) into `to`, or onto the streams when `to` is null.
  static void deliver(Line line, LogCapture* to);
  LogCapture* previous_;
  std::vector<Line> lines_;
  std::unique_ptr<LogThrottle> throttle_;  // set for a throttled capture
};

}  // namespace vorlin
