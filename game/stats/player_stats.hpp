// The player's statistics across games: rounds and matches played and won, the fastest round
// won and the cards played to the centre, for each pace of the computer's seats. Kept in
// `stats.json` in the per-user data directory; a file that cannot be used is set aside beside it
// (as the preferences are) and the counting starts afresh.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/profile/game_settings.hpp"

namespace vorlin {

class SceneTree;

// One level's figures.
struct LevelStats {
  int rounds_played = 0;
  int rounds_won = 0;
  int matches_played = 0;
  int matches_won = 0;
  std::optional<double> fastest_round_won;  // seconds
  int cards_to_centre = 0;

  bool operator==(const LevelStats&) const = default;
};

// What the end of one round tells the statistics.
struct RoundRecord {
  CpuSpeed level = CpuSpeed::NORMAL;
  bool won = false;               // the local player's seat won the round
  double seconds = 0.0;           // the round's length
  int cards_to_centre = 0;        // the local player's cards laid on the centre piles
  bool match_over = false;        // this round ended the match
  bool match_won = false;         // and the local player won it
};

class PlayerStats {
 public:
  static constexpr std::string_view FILE_NAME = "stats.json";
  // The largest file read; a larger one is treated as damaged.
  static constexpr std::uintmax_t MAX_FILE_BYTES = 64 * 1024;

  // Reads the file in the per-user data directory; a missing file is no statistics yet.
  static PlayerStats load();
  static std::filesystem::path path();

  const LevelStats& of(CpuSpeed level) const { return levels_[index(level)]; }
  // Adds a round; the counts stop at their largest value instead of wrapping.
  void add(const RoundRecord& round);
  bool empty() const;

  // Writes the file; false (with a line on standard error) when it could not be written.
  bool save() const;

  // What the player should be told about a file that could not be used; none when it was fine.
  const std::optional<std::string>& damaged_notice() const { return damaged_notice_; }

  nlohmann::json to_json() const;
  // None when `value` is not statistics (a wrong kind anywhere counts as damage).
  static std::optional<PlayerStats> from_json(const nlohmann::json& value);

 private:
  static size_t index(CpuSpeed level) { return static_cast<size_t>(level); }

  std::array<LevelStats, 4> levels_{};
  std::optional<std::string> damaged_notice_;
  // False while a damaged file could not be moved aside: writing would destroy it.
  bool may_write_ = true;
};

// The stored text of a level ("learning", "easy", "normal", "hard").
std::string_view level_key(CpuSpeed level);

// The call the end of a round makes for the local player's seat of an offline table: adds the
// round to the file. False, with a line on standard error and a notice on screen when the tree
// shows notices, when it could not be saved.
bool record_round(SceneTree& tree, const RoundRecord& round);

// Empties the statistics (after the player has been asked). False when the file could not be
// written.
bool reset_stats(SceneTree& tree);

}  // namespace vorlin
