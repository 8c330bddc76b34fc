// The match the table plays, round after round: every deal comes from one seed text, each seat
// keeps a running total, and the first seat to reach the target score wins the match. An
// application singleton, so the totals outlive the table scene that is rebuilt for each round.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "game/play/round_end.hpp"
#include "game/seats.hpp"

namespace vorlin {

class MatchTally : public Node {
 public:
  static constexpr int TARGET_SCORE = 50;

  // A fresh seed text for every start; `seed_text` fixes the deals instead.
  explicit MatchTally(std::optional<std::string> seed_text = std::nullopt);

  // --- The deals ---
  const std::string& seed_text() const { return seed_text_; }
  // The seed text of the table now being played: "<seed>/<deal number>", so a start with the
  // same seed deals the same tables in the same order.
  std::string deal_text() const;
  int deal_number() const { return deal_number_; }

  // --- The match ---
  int round() const { return round_; }  // the round now being played, from 1
  const std::array<int, SEAT_COUNT>& totals() const { return totals_; }
  // The seat-list index of the match's winner: the one seat strictly ahead of the others once
  // a total has reached the target. None while the match goes on.
  std::optional<size_t> match_winner() const;

  // --- Verbs ---
  // A table opens: the next round of the match when one was asked for, otherwise round 1 of a
  // new match. Every table gets its own deal.
  void open_table();
  // Adds a tallied round to the totals; a second call for the same round changes nothing.
  void record_round(const RoundScores& scores);
  // Asks for the next table to continue the match; false (and nothing asked) while the round
  // is not tallied yet or the match is over.
  bool ask_next_round();

  // --- Online, where the host decides how the match goes on ---
  // Where a match stands as the next table opens: its round and the totals before it.
  struct Standing {
    int round = 1;
    std::array<int, SEAT_COUNT> totals{};
    bool operator==(const Standing&) const = default;
  };
  // What follows the tallied round: the next round, or round 1 of a new match once this one is
  // won. None before the round is tallied.
  std::optional<Standing> next_standing() const;
  // The next table opens at `standing`, whatever this peer counted itself.
  void continue_at(const Standing& standing);

 private:
  std::string seed_text_;
  int deal_number_ = 0;
  int round_ = 0;
  std::array<int, SEAT_COUNT> totals_{};
  bool recorded_ = false;
  // Set when the next table continues a match rather than start a new one.
  std::optional<Standing> next_;
};

// Eight letters and digits drawn from the system's entropy.
std::string fresh_seed_text();

// The seat-list indices with the highest of `scores`, in order.
std::vector<size_t> leaders(const std::array<int, SEAT_COUNT>& scores);

}  // namespace vorlin
