/*
 * Keeps the running score of a match from table to table. Opening a table takes up the standing
 * left for it, or starts a match afresh; recording the round adds its scores once; asking for the
 * next round leaves a standing for the following table. The recorded flag ties these together: it
 * is cleared on opening, and no next standing exists until it is set.
 */
#include "game/play/match_tally.hpp"

#include <algorithm>
#include <random>
#include <string_view>

#include "engine/io/log.hpp"

namespace vorlin {

std::string fresh_seed_text() {
  static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::uniform_int_distribution<size_t> pick(0, LETTERS.size() - 1);
  std::string seed;
  for (int i = 0; i < 8; ++i) seed += LETTERS[pick(entropy)];
  return seed;
}

std::vector<size_t> leaders(const std::array<int, SEAT_COUNT>& scores) {
  const int best = *std::max_element(scores.begin(), scores.end());
  std::vector<size_t> top;
  for (size_t i = 0; i < scores.size(); ++i)
    if (scores[i] == best) top.push_back(i);
  return top;
}

MatchTally::MatchTally(std::optional<std::string> seed_text)
    : Node("MatchTally"), seed_text_(seed_text ? std::move(*seed_text) : fresh_seed_text()) {}

std::string MatchTally::deal_text() const {
  return seed_text_ + "/" + std::to_string(deal_number_);
}

std::optional<size_t> MatchTally::match_winner() const {
  // Totals of 52, 52, 40 and 31 give two leaders and so no winner: play goes on until one seat
  // leads alone.
  const std::vector<size_t> top = leaders(totals_);
  if (top.size() != 1 || totals_[top.front()] < TARGET_SCORE) return std::nullopt;
  return top.front();
}

void MatchTally::open_table() {
  ++deal_number_;
  const Standing standing = next_.value_or(Standing{});
  round_ = standing.round;
  totals_ = standing.totals;
  // Used up here, so a table opened without a new request starts again at round 1.
  next_.reset();
  recorded_ = false;
}

void MatchTally::record_round(const RoundScores& scores) {
  if (recorded_) return;
  for (size_t i = 0; i < totals_.size(); ++i) totals_[i] += scores[i].total();
  recorded_ = true;
}

bool MatchTally::ask_next_round() {
  if (!recorded_ || match_winner()) {
    log_info("MatchTally: no next round before this one is tallied, or after the match is won");
    return false;
  }
  next_ = next_standing();
  return true;
}

std::optional<MatchTally::Standing> MatchTally::next_standing() const {
  if (!recorded_) return std::nullopt;
  // Not reached through ask_next_round, which refuses once the match is won.
  if (match_winner()) return Standing{};
  return Standing{round_ + 1, totals_};
}

void MatchTally::continue_at(const Standing& standing) {
  next_ = standing;
}

}  // namespace vorlin
