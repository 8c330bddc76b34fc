// Keeps the log from flooding: lines of one shape (the same fixed words around any values) are
// written a few a second; the rest are counted and summarised once their second is over, as
// "… and 9,457 more like it in the last second". All lines together are held to a few KB a
// second, whatever a server, a peer or a file makes the game report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin {

class LogThrottle {
 public:
  static constexpr int LINES_PER_SHAPE = 5;        // written of one shape in its second
  static constexpr std::size_t BYTES_PER_SECOND = 8 * 1024;  // of all lines together
  static constexpr std::size_t LONGEST_LINE = 1024;          // longer lines are cut

  struct Summary {
    int level;  // the level of the lines it stands for
    std::string text;
  };

  // Whether a line of `shape` and `bytes` may be written at `now` (seconds, any steady origin).
  // Summaries of earlier seconds that have ended come out in `summaries`, to be written first.
  bool admit(int level, std::string_view shape, std::size_t bytes, double now,
             std::vector<Summary>& summaries);
  // The summaries of the seconds with lines left out that have ended by `now`, without waiting
  // for the next line: called now and then, it brings a flood's summary out soon after the flood.
  std::vector<Summary> take_ended(double now);
  // The summaries of every second with lines left out, ended or not (at exit, or in a test).
  std::vector<Summary> flush();

  // "… and 9,457 more like it in the last second (the shape's fixed words)".
  static std::string summary_text(std::uint64_t left_out, std::string_view shape);
  // `text` cut to LONGEST_LINE bytes, marked where it was cut.
  static std::string fit(std::string text);

 private:
  struct Window {
    double start = 0.0;
    int written = 0;
    std::uint64_t left_out = 0;
    int level = 0;
  };
  void close_ended(double now, std::vector<Summary>& summaries);

  std::map<std::string, Window, std::less<>> windows_;
  double bytes_window_start_ = -1.0;
  std::size_t bytes_written_ = 0;
};

}  // namespace vorlin
