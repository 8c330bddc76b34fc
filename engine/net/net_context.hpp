// The network's share of the frame loop: one Asio io_context, polled once per frame, and the
// queue of completions that run right after the poll, outside every network handler. A poll does
// a bounded amount of work, however fast a server sends: what is left waits for the next frame
// (in the system's socket buffers, which push back on the sender), so the window keeps answering.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace vorlin {

class NetContext {
 public:
  NetContext();
  ~NetContext();
  NetContext(const NetContext&) = delete;
  NetContext& operator=(const NetContext&) = delete;

  // What one poll may do before it leaves the rest to the next one.
  struct PollBudget {
    int handlers = 1024;          // network handlers run
    double seconds = 0.004;       // of wall-clock time spent running them
    std::size_t read_bytes = 256 * 1024;  // message bytes taken in by all connections together
    int read_messages = 256;      // messages taken in by all connections together
  };

  // Runs the network handlers that are ready, within the budget, then the completions they
  // queued (and those that these queue in turn). Never blocks.
  void poll();
  void set_poll_budget(PollBudget budget) { budget_ = budget; }
  const PollBudget& poll_budget() const { return budget_; }
  // The time that poll budgets and flood limits are measured in: the steady clock, unless a test
  // sets a clock of its own so that what a poll takes does not depend on how busy the machine is.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  std::chrono::steady_clock::time_point now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
  }
  // Polls so far; a reader uses it to tell whether it was held back in consecutive polls.
  std::uint64_t poll_count() const { return poll_count_; }

  // A reader counts each message it takes in; once the poll's allowance is spent, it waits for
  // the next poll (through at_next_poll) before it reads on.
  void count_read(std::size_t bytes);
  bool read_allowance_left() const;
  // Runs `fn` at the start of the next poll, before any handler: a reader resumes here.
  void at_next_poll(std::function<void()> fn);

  // Queues `fn` to run at the end of the current or next poll. Callers of the network layer are
  // told of results only this way, so that they may freely start, close or destroy connections.
  void defer(std::function<void()> fn);

  // Runs `fn` from a poll once `seconds` of wall-clock time have passed, unless `life` expired.
  void run_after(double seconds, std::weak_ptr<const void> life, std::function<void()> fn);

  // Certificates are checked against the system's store; a deployment with its own authority
  // adds its certificate file here (before the first TLS connection).
  void add_certificate_authority(const std::filesystem::path& pem_file);

  boost::asio::io_context& io();
  // The client TLS context: peers are verified, made on first use.
  boost::asio::ssl::context& tls();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<std::function<void()>> deferred_;
  std::vector<std::function<void()>> next_poll_;
  PollBudget budget_;
  Clock clock_;
  std::uint64_t poll_count_ = 0;
  std::size_t read_bytes_ = 0;
  int read_messages_ = 0;
};

}  // namespace vorlin
