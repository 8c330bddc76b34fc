/*
 * Reads what Linux publishes as text under /proc and turns it into figures: processor time from a
 * process's stat file, memory from its status file. Each step hands on an empty string or nullopt
 * when something is missing, so a process that has gone gives no result instead of zeros. A usage
 * is returned only when every one of its figures could be read.
 */
#include "game/arena/process_usage.hpp"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace vorlin {

namespace {

// A file that cannot be opened gives an empty string, which the callers' searches then treat as
// figures not found.
std::string read_whole(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string();
}

// "VmRSS:    1234 kB" in /proc/PID/status, in megabytes.
std::optional<double> status_megabytes(const std::string& status, std::string_view key) {
  // The colon is part of the search, so a longer key that merely starts with this one does not
  // match. A line of 2048 kB gives 2.0.
  const size_t at = status.find(std::string(key) + ":");
  if (at == std::string::npos) return std::nullopt;
  std::istringstream line(status.substr(at + key.size() + 1));
  double kb = 0.0;
  if (!(line >> kb)) return std::nullopt;
  return kb / 1024.0;
}

// The whole text must be a number: "12a" fails, and value then keeps what it had.
bool whole_number(std::string_view text, double& value) {
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = static_cast<double>(n);
  return true;
}

}  // namespace

std::optional<ProcessUsage> read_process_usage(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::string dir = "/proc/" + std::to_string(pid);
  const std::string stat = read_whole(dir + "/stat");
  // The command name may hold spaces and brackets: the fields are counted from its last ')'.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  double utime = 0.0, stime = 0.0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14 && !whole_number(field, utime)) return std::nullopt;
    if (k == 15 && !whole_number(field, stime)) return std::nullopt;
  }
  // A stat line that ends before field 15 leaves the stream failed, even though the loop itself
  // stops quietly.
  if (!fields) return std::nullopt;
  const std::string status = read_whole(dir + "/status");
  const auto resident = status_megabytes(status, "VmRSS");
  const auto peak = status_megabytes(status, "VmHWM");
  // Kernel threads and zombies have no such memory lines, so they give no usage either.
  if (!resident || !peak) return std::nullopt;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  // The kernel counts both times in clock ticks: at 100 ticks a second, 150 and 50 make 2.0
  // seconds.
  return ProcessUsage{(utime + stime) / ticks, *resident, *peak};
}

std::string machine_load() {
  std::istringstream fields(read_whole("/proc/loadavg"));
  std::string one, five, fifteen;
  if (!(fields >> one >> five >> fifteen)) return "?";
  return one + " " + five + " " + fifteen;
}

}  // namespace vorlin
