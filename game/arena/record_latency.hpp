// How long records take from the peer that sends them to each of the other peers, in wall time:
// what the capacity of a game server is judged by. Each record is known by a key its sender and
// its receivers can both tell; a record whose receipts never all come is forgotten when its round
// ends. The times are kept as counts in fixed steps, so a long run costs no more memory than a
// short one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorlin {

class RecordLatency {
 public:
  using Clock = std::chrono::steady_clock;
  // Times are counted in steps of this many milliseconds up to LONGEST_COUNTED_MS; longer ones
  // are counted together, and the longest is kept.
  static constexpr double STEP_MS = 0.25;
  static constexpr double LONGEST_COUNTED_MS = 2000.0;
  // Records sent and not yet received by every other peer; past this a new one is not followed.
  static constexpr std::size_t MOST_FOLLOWED = 8192;

  struct Summary {
    std::uint64_t samples = 0;
    double median_ms = 0.0;
    double p99_ms = 0.0;
    double longest_ms = 0.0;
  };

  // `receivers`: how many peers are to receive each record.
  explicit RecordLatency(int receivers = 1) : receivers_(receivers) {}

  // `from` and `by` tell peers apart where the sender receives its own record back, which is not
  // counted.
  void sent(const std::string& key, Clock::time_point at, int from = -1);
  // A receipt of a record not followed (an opening record, a copy, one of a forgotten round) is
  // not counted.
  void received(const std::string& key, Clock::time_point at, int by = -1);
  // The round is over: records still on their way are not followed any more.
  void forget_records_on_their_way() { on_their_way_.clear(); }
  void add(const RecordLatency& other);
  Summary summary() const;
  // The counts as one line of text, for another process to add to its own; false when the text
  // is not such a line (nothing is added then).
  std::string to_text() const;
  bool add_text(std::string_view text);

 private:
  static constexpr std::size_t STEPS = static_cast<std::size_t>(LONGEST_COUNTED_MS / STEP_MS);
  struct OnItsWay {
    Clock::time_point sent;
    int receipts_left = 0;
    int from = -1;
  };
  void count(double ms);
  double percentile(double share) const;

  int receivers_;
  std::unordered_map<std::string, OnItsWay> on_their_way_;
  // counts_[k]: times from k to k + 1 steps; the last one, every time longer than that.
  std::array<std::uint64_t, STEPS + 1> counts_{};
  std::uint64_t samples_ = 0;
  double longest_ms_ = 0.0;
};

}  // namespace vorlin
