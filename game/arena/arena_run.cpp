// Running the arena: one table or many side by side, in this process or split between forked
// ones, and the summary of what they played.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/io/log.hpp"
#include "game/arena/online_arena.hpp"
#include "game/arena/process_usage.hpp"
#include "game/arena/wall_time.hpp"

namespace vorlin {

namespace {

constexpr int EXIT_TABLES_APART = 3;

// Tables of a large run that sign in and matchmake at once: the others wait their turn, so the
// server is not asked for a thousand sign-ins in one moment.
constexpr int JOINING_AT_ONCE = 16;

}  // namespace

namespace {

using Tables = std::vector<std::unique_ptr<OnlineArena>>;

// The tables numbered from `first` on, `count` of them.
Tables make_tables(const ArenaSettings& settings, int first, int count) {
  Tables tables;
  for (int t = first; t < first + count; ++t)
    tables.push_back(std::make_unique<OnlineArena>(settings, t));
  return tables;
}

// Joins every table of a run over a real server, a few at a time; the tables that joined keep
// running frames while the others join. False, with a line, when one could not.
bool join_tables(Tables& tables) {
  std::vector<OnlineArena*> joining, joined;
  size_t next = 0;
  auto last = WallClock::now();
  while (next < tables.size() || !joining.empty()) {
    while (joining.size() < JOINING_AT_ONCE && next < tables.size()) {
      tables[next]->start_joining();
      joining.push_back(tables[next++].get());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto at = WallClock::now();
    const double dt = seconds_between(last, at);
    last = at;
    for (OnlineArena* table : joined) table->pump(dt);
    for (auto it = joining.begin(); it != joining.end();) {
      (*it)->pump(dt);
      std::string problem;
      const OnlineArena::Joining state = (*it)->advance_joining(problem);
      if (state == OnlineArena::Joining::FAILED) {
        log_error("arena: ", problem);
        return false;
      }
      if (state == OnlineArena::Joining::JOINED) {
        joined.push_back(*it);
        it = joining.erase(it);
      } else {
        ++it;
      }
    }
  }
  return true;
}

// Joined tables run frames, so their connections stay alive, until the run may start.
void keep_alive_until(Tables& tables, const std::function<bool()>& may_start) {
  auto last = WallClock::now();
  while (!may_start()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto at = WallClock::now();
    for (auto& table : tables) table->pump(seconds_between(last, at));
    last = at;
  }
}

double own_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What the run's tables, or a process's share of them, played.
struct RunResult {
  int rounds = 0, apart = 0, stalled = 0, unfinished = 0;
  int still_in_play = 0;  // rounds in play when the time was up
  double simulated = 0.0;
  double cpu = 0.0;  // CPU seconds of the process while it played
  RecordLatency latency;

  std::string to_text() const {
    std::ostringstream text;
    text << rounds << ' ' << apart << ' ' << stalled << ' ' << unfinished << ' ' << still_in_play
         << ' ' << simulated << ' ' << cpu << " | " << latency.to_text();
    return text.str();
  }
  // Adds another process's result; false when the text is not one (nothing is added then).
  bool add_text(std::string_view text) {
    const size_t bar = text.find(" | ");
    if (bar == std::string_view::npos) return false;
    std::istringstream counts{std::string(text.substr(0, bar))};
    RunResult other;
    if (!(counts >> other.rounds >> other.apart >> other.stalled >> other.unfinished >>
          other.still_in_play >> other.simulated >> other.cpu) ||
        !(counts >> std::ws).eof() || !other.latency.add_text(text.substr(bar + 3)))
      return false;
    rounds += other.rounds;
    apart += other.apart;
    stalled += other.stalled;
    unfinished += other.unfinished;
    still_in_play += other.still_in_play;
    simulated += other.simulated;
    cpu += other.cpu;
    latency.add(other.latency);
    return true;
  }
};

void count_round(const ArenaRound& round, const std::string& label, RunResult& result) {
  write_output(label + arena_report(round) + "\n");
  ++result.rounds;
  if (round.stalled) ++result.stalled;
  if (round.unfinished) ++result.unfinished;
  if (!round.problems.empty()) ++result.apart;
  for (size_t i = 0; i < round.problems.size() && i < ArenaRound::SHOWN_PROBLEMS; ++i)
    log_error("arena: ", label, "round ", round.number, ": ", round.problems[i]);
}

// Plays the tables' rounds side by side until each has played `rounds`, or the time is up.
RunResult play_tables(Tables& tables, const ArenaSettings& settings, int first_table, int rounds) {
  const auto started = WallClock::now();
  const double cpu_at_start = own_cpu_seconds();
  RunResult result;
  std::vector<int> played(tables.size(), 0);
  std::vector<bool> in_play(tables.size(), true);
  for (auto& table : tables) table->begin_round(1);
  result.still_in_play = static_cast<int>(tables.size());
  while (result.still_in_play > 0) {
    if (settings.duration > 0.0 && seconds_between(started, WallClock::now()) >= settings.duration)
      break;
    int frames = 0;
    for (size_t t = 0; t < tables.size(); ++t) {
      if (!in_play[t]) continue;
      OnlineArena& table = *tables[t];
      frames += table.advance();
      if (!table.round_done()) continue;
      const std::string label =
          settings.tables > 1 ? "table " + std::to_string(first_table + static_cast<int>(t)) + ", "
                              : std::string();
      count_round(table.take_round(), label, result);
      if (++played[t] < rounds) {
        table.begin_round(played[t] + 1);
      } else {
        in_play[t] = false;
        --result.still_in_play;
      }
    }
    // At a set speed nothing may be due yet: the next frame comes in well under a millisecond.
    if (frames == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  for (const auto& table : tables) {
    result.simulated += table->simulated_seconds();
    result.latency.add(table->latency());
  }
  result.cpu = own_cpu_seconds() - cpu_at_start;
  return result;
}

// Where the run stood when play began: the server's figures are counted from here.
struct RunStart {
  WallClock::time_point at = WallClock::now();
  std::string load = machine_load();
  std::optional<ProcessUsage> server;
};

RunStart start_measuring(const ArenaSettings& settings) {
  RunStart start;
  start.server = read_process_usage(settings.server_pid);
  if (settings.server_pid > 0 && !start.server)
    log_warning("arena: no figures of process ", settings.server_pid, " in /proc");
  return start;
}

int summarise(const ArenaSettings& settings, const RunResult& result, const RunStart& start) {
  const double wall = seconds_between(start.at, WallClock::now());
  write_output_formatted(
      "arena: %d round(s), %d with tables apart, %d stalled, %d that nobody could finish\n",
      result.rounds, result.apart, result.stalled, result.unfinished);
  if (result.still_in_play > 0)
    write_output_formatted("arena: %d round(s) still in play when the time was up, not counted\n",
                           result.still_in_play);
  write_output_formatted("arena: %.1f simulated s in %.2f wall s, %.2f rounds per wall second\n",
                         result.simulated, wall, wall > 0.0 ? result.rounds / wall : 0.0);
  if (settings.server) {
    const RecordLatency::Summary figures = result.latency.summary();
    write_output_formatted(
        "arena: %s records to the other peers: %llu, median %.2f ms, 99th percentile %.2f ms, "
        "longest %.1f ms\n",
        settings.authority == ArenaAuthority::SERVER ? "the players' (through the server)"
                                                     : "the host's",
        static_cast<unsigned long long>(figures.samples), figures.median_ms, figures.p99_ms,
        figures.longest_ms);
  }
  if (start.server) {
    if (const std::optional<ProcessUsage> server = read_process_usage(settings.server_pid)) {
      const double cpu = server->cpu_seconds - start.server->cpu_seconds;
      write_output_formatted(
          "arena: the server (pid %d): %.1f CPU s in %.1f wall s (%.0f %% of a core), %.0f MB "
          "resident, %.0f MB at most\n",
          settings.server_pid, cpu, wall, wall > 0.0 ? 100.0 * cpu / wall : 0.0,
          server->resident_mb, server->peak_resident_mb);
    }
  }
  write_output_formatted(
      "arena: the arena %.1f CPU s; load average %s at the start, %s at the end\n", result.cpu,
      start.load.c_str(), machine_load().c_str());
  return result.apart || result.stalled ? EXIT_TABLES_APART : 0;
}

// One end of the line between the run's parent and one of its processes; closed with it.
class ProcessLine {
 public:
  explicit ProcessLine(int fd = -1) : fd_(fd) {}
  ProcessLine(ProcessLine&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ProcessLine& operator=(ProcessLine&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~ProcessLine() {
    if (fd_ >= 0) close(fd_);
  }
  // A socket, never a pipe: a write to a process that has gone fails instead of ending this one.
  bool send_text(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t n = send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Everything until the other end closes, up to `most` bytes.
  std::string read_all(size_t most) const {
    std::string text;
    char buffer[4096];
    while (text.size() < most) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  // One byte, waiting for it; 0 when the other end closed.
  char read_byte() const {
    char byte = 0;
    for (;;) {
      const ssize_t n = read(fd_, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      return n == 1 ? byte : '\0';
    }
  }
  bool readable_now() const {
    pollfd wait_for{fd_, POLLIN, 0};
    return poll(&wait_for, 1, 0) > 0;
  }

 private:
  int fd_;
};

constexpr char JOINED = 'J', FAILED = 'F', GO = 'G';
// A process's result line is far shorter; past this it is not one.
constexpr size_t MOST_RESULT_BYTES = 1 << 20;

// A share of the run's tables in a process of its own: it joins them and says so, keeps them
// alive until the parent's word, plays, and hands what it played back.
[[noreturn]] void run_share(const ArenaSettings& settings, int rounds, int first, int count,
                            const ProcessLine& parent) {
  Tables tables = make_tables(settings, first, count);
  if (!join_tables(tables)) {
    parent.send_text(std::string(1, FAILED));
    std::fflush(nullptr);
    _exit(EXIT_TABLES_APART);
  }
  parent.send_text(std::string(1, JOINED));
  keep_alive_until(tables, [&] { return parent.readable_now(); });
  if (parent.read_byte() != GO) _exit(EXIT_TABLES_APART);
  const RunResult result = play_tables(tables, settings, first, rounds);
  std::fflush(nullptr);
  parent.send_text(result.to_text());
  _exit(0);
}

struct Share {
  pid_t pid = -1;
  ProcessLine line;
};

void end_shares(std::vector<Share>& shares) {
  for (Share& share : shares)
    if (share.pid > 0) kill(share.pid, SIGTERM);
  for (Share& share : shares)
    if (share.pid > 0) waitpid(share.pid, nullptr, 0);
}

// The run's tables split between `processes` processes, so that more tables can play in real
// time than one core can step; the figures are added up here.
int run_in_processes(const ArenaSettings& settings, int rounds, int processes) {
  const auto started = WallClock::now();
  std::vector<Share> shares;
  int first = 1;
  for (int p = 0; p < processes; ++p) {
    const int count = settings.tables / processes + (p < settings.tables % processes ? 1 : 0);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
      log_error("arena: no line to a process of the run: ", std::strerror(errno));
      end_shares(shares);
      return EXIT_TABLES_APART;
    }
    ProcessLine mine(ends[0]), theirs(ends[1]);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
      log_error("arena: could not start a process of the run: ", std::strerror(errno));
      end_shares(shares);
      return EXIT_TABLES_APART;
    }
    if (pid == 0) {
      mine = ProcessLine();
      for (Share& share : shares) share.line = ProcessLine();
      run_share(settings, rounds, first, count, theirs);
    }
    shares.push_back({pid, std::move(mine)});
    first += count;
  }
  for (Share& share : shares) {
    if (share.line.read_byte() != JOINED) {
      log_error("arena: a process of the run could not join its tables");
      end_shares(shares);
      return EXIT_TABLES_APART;
    }
  }
  if (settings.server)
    write_output_formatted("arena: %d table(s) of %d peers signed in and matched in %.1f s\n",
                           settings.tables, settings.peers,
                           seconds_between(started, WallClock::now()));
  const RunStart start = start_measuring(settings);
  for (Share& share : shares) share.line.send_text(std::string(1, GO));
  RunResult total;
  bool whole = true;
  for (Share& share : shares) {
    const std::string text = share.line.read_all(MOST_RESULT_BYTES);
    int status = 0;
    waitpid(share.pid, &status, 0);
    share.pid = -1;
    if (!total.add_text(text)) whole = false;
  }
  if (!whole) log_error("arena: a process of the run ended without its figures");
  const int code = summarise(settings, total, start);
  return whole ? code : EXIT_TABLES_APART;
}

}  // namespace

int run_arena(const ArenaSettings& settings, int rounds) {
  write_output_formatted(
      "arena: seed \"%s\", %d peers, %d round(s), delay %g ms, jitter %g ms, %g-%g fps, undo rate "
      "%g\n",
      settings.seed.c_str(), settings.peers, rounds, settings.delay * 1000.0,
      settings.jitter * 1000.0, settings.lowest_fps, settings.highest_fps, settings.undo_rate);
  const int table_count = std::max(settings.tables, 1);
  const int processes = std::clamp(settings.processes, 1, table_count);
  if (table_count > 1)
    write_output_formatted("arena: %d tables side by side in %d process(es)\n", table_count,
                           processes);
  if (settings.server)
    write_output_formatted(
        "arena: over the game server at %s:%d (the delay and jitter are the network's)\n",
        settings.server->host.c_str(), settings.server->port);
  else if (settings.speed > 0.0 || settings.server_pid > 0)
    log_warning("arena: --speed and --server-pid count over a real game server only");
  if (processes > 1) return run_in_processes(settings, rounds, processes);

  const auto started = WallClock::now();
  Tables tables = make_tables(settings, 1, table_count);
  if (!join_tables(tables)) return EXIT_TABLES_APART;
  if (settings.server) {
    write_output_formatted("arena: %d table(s) of %d peers signed in and matched in %.1f s\n",
                           table_count, settings.peers, seconds_between(started, WallClock::now()));
  }
  const RunStart start = start_measuring(settings);
  const RunResult result = play_tables(tables, settings, 1, rounds);
  return summarise(settings, result, start);
}

}  // namespace vorlin
