/*
 * Matches each record's sending with its receipts by key and counts the time between in a
 * histogram of fixed steps. The percentiles are read from the counts alone, so they are as coarse
 * as a step. Histograms from several tables or processes add up step by step, either directly or
 * through a line of text.
 */
#include "game/arena/record_latency.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace vorlin {

// A key sent again while still followed starts over, with a new time and a full number of receipts
// to come.
void RecordLatency::sent(const std::string& key, Clock::time_point at, int from) {
  if (on_their_way_.size() >= MOST_FOLLOWED) return;
  on_their_way_.insert_or_assign(key, OnItsWay{at, receivers_, from});
}

void RecordLatency::received(const std::string& key, Clock::time_point at, int by) {
  auto it = on_their_way_.find(key);
  if (it == on_their_way_.end() || (by >= 0 && by == it->second.from)) return;
  count(std::chrono::duration<double, std::milli>(at - it->second.sent).count());
  if (--it->second.receipts_left <= 0) on_their_way_.erase(it);
}

void RecordLatency::count(double ms) {
  // 0.6 ms falls in step 2, which covers 0.5 to 0.75; 2000 ms and more share the last count.
  ms = std::max(ms, 0.0);
  const auto step = static_cast<std::size_t>(ms / STEP_MS);
  ++counts_[std::min(step, STEPS)];
  ++samples_;
  longest_ms_ = std::max(longest_ms_, ms);
}

void RecordLatency::add(const RecordLatency& other) {
  for (std::size_t k = 0; k < counts_.size(); ++k) counts_[k] += other.counts_[k];
  samples_ += other.samples_;
  longest_ms_ = std::max(longest_ms_, other.longest_ms_);
}

// The upper end of the step the share's sample falls in (the longest time, past the last step).
double RecordLatency::percentile(double share) const {
  if (samples_ == 0) return 0.0;
  // With five samples the median is the third: 2.5 rounded up.
  const auto rank = static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(samples_)));
  std::uint64_t seen = 0;
  for (std::size_t k = 0; k < STEPS; ++k) {
    seen += counts_[k];
    // A rank of at least 1 keeps empty first steps from answering. The step's end can lie past
    // every measured time: a single 0.6 ms sample gives 0.6, not 0.75.
    if (seen >= std::max<std::uint64_t>(rank, 1)) return std::min((k + 1) * STEP_MS, longest_ms_);
  }
  return longest_ms_;
}

RecordLatency::Summary RecordLatency::summary() const {
  return {samples_, percentile(0.5), percentile(0.99), longest_ms_};
}

// "samples longest step:count step:count ...", the steps that counted anything.
std::string RecordLatency::to_text() const {
  std::ostringstream text;
  text << samples_ << ' ' << longest_ms_;
  // Times of 0.6, 0.7 and 3.1 ms are written as "3 3.1 2:2 12:1".
  for (std::size_t k = 0; k < counts_.size(); ++k)
    if (counts_[k] > 0) text << ' ' << k << ':' << counts_[k];
  return text.str();
}

bool RecordLatency::add_text(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::uint64_t samples = 0;
  double longest = 0.0;
  if (!(in >> samples >> longest) || !(longest >= 0.0)) return false;
  std::vector<std::pair<std::size_t, std::uint64_t>> steps;
  std::uint64_t counted = 0;
  for (std::string pair; in >> pair;) {
    std::istringstream parts(pair);
    std::size_t step = 0;
    std::uint64_t n = 0;
    char colon = 0;
    // The step must lie inside the table, since it is used as an index below. Anything left after
    // the count, as in "2:5x", keeps eof from being set.
    if (!(parts >> step >> colon >> n) || colon != ':' || step >= counts_.size() || !parts.eof())
      return false;
    steps.emplace_back(step, n);
    counted += n;
  }
  // Catches a line that lost some of its steps. Nothing has been added up to here, so a refusal
  // leaves the counts as they were.
  if (counted != samples) return false;
  for (const auto& [step, n] : steps) counts_[step] += n;
  samples_ += samples;
  longest_ms_ = std::max(longest_ms_, longest);
  return true;
}

}  // namespace vorlin
