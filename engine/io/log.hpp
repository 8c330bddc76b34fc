// Information, warning and error lines: information to standard output, the rest to standard
// error, each line flushed as it is written. A LogCapture diverts the lines (for tests). Every
// diagnostic goes through here; the program's product (a report, the usage text) goes through
// write_output, which no capture diverts.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin {

enum class LogLevel { INFO, WARNING, ERROR };

// Writes one line (a newline is added). Warnings get the prefix "WARNING: ".
void write_log(LogLevel level, std::string_view text);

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
}  // namespace detail

// The parts are written one after the other, as an ostream would: log_info("took ", n, " cards").
template <class... Parts>
void log_info(const Parts&... parts) {
  write_log(LogLevel::INFO, detail::join_log_parts(parts...));
}
template <class... Parts>
void log_warning(const Parts&... parts) {
  write_log(LogLevel::WARNING, detail::join_log_parts(parts...));
}
template <class... Parts>
void log_error(const Parts&... parts) {
  write_log(LogLevel::ERROR, detail::join_log_parts(parts...));
}

// While alive, every line goes into this capture instead of the standard streams. Captures nest:
// the newest one takes the lines and the previous one is back in charge when it dies.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;  // as it would have been printed, prefix included, without the newline
  };

  LogCapture();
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
  friend void write_log(LogLevel level, std::string_view text);
  // A whole line (prefix included) into `to`, or onto the streams when `to` is null.
  static void deliver(Line line, LogCapture* to);
  LogCapture* previous_;
  std::vector<Line> lines_;
};

}  // namespace vorlin
