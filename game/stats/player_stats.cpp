/*
 * Turns finished rounds into counts per level and keeps them as JSON between games. record_round
 * loads the file, adds one round and saves, so the file is what carries the figures from one round
 * to the next. Loading tells three cases apart: no file gives zeros, a usable file gives its
 * figures, and an unusable one is renamed out of the way before counting starts again. If that
 * rename fails, the returned object refuses to save. load leaves a text in damaged_notice, which
 * its caller has to show.
 */
#include "game/stats/player_stats.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <system_error>

#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/io/translate.hpp"
#include "game/shell/notices.hpp"

namespace vorlin {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The levels that to_json writes and from_json reads. Their order does not matter, since figures
// are held by enum value and filed by name; a new level needs an entry here, a text in level_key
// and a place in levels_.
constexpr CpuSpeed LEVELS[] = {CpuSpeed::EASY, CpuSpeed::NORMAL, CpuSpeed::HARD,
                               CpuSpeed::LEARNING};

// Adds without overflow: with `count` at INT_MAX - 2 and `more` at 5 the sum would pass the limit,
// so INT_MAX is returned. A negative `more` adds nothing, so a count cannot go down.
int plus(int count, int more) {
  return more > 0 && count > INT_MAX - more ? INT_MAX : count + std::max(more, 0);
}

// A count as stored: a whole number from 0 up; none for anything else.
std::optional<int> read_count(const json& level, const char* key) {
  const auto it = level.find(key);
  if (it == level.end()) return 0;  // a figure added later
  // A number written with a decimal point, such as 3.0, is a float to the JSON library and is
  // refused.
  if (!it->is_number_integer()) return std::nullopt;
  const auto n = it->get<std::int64_t>();
  if (n < 0 || n > INT_MAX) return std::nullopt;
  return static_cast<int>(n);
}

// Looks at a link itself, not its target, so a dangling link counts as an entry. So does a path
// whose status cannot be read, because only "not found" means absent.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Moves a damaged file to a free name beside it; none when it could not be moved.
std::optional<fs::path> keep_damaged(const fs::path& path) {
  // Tries the suffix .damaged, then .damaged.2 up to .damaged.100. Names in use are skipped
  // because a rename can replace an existing file and lose an earlier damaged copy.
  for (int n = 1; n <= 100; ++n) {
    fs::path kept = path;
    kept += n == 1 ? ".damaged" : ".damaged." + std::to_string(n);
    if (entry_exists(kept)) continue;
    std::error_code ec;
    fs::rename(path, kept, ec);
    if (ec) return std::nullopt;
    return kept;
  }
  return std::nullopt;
}

// Why the file cannot be used; none when `stats` holds what it says.
std::optional<std::string> read_stats(const fs::path& path, std::optional<PlayerStats>& stats) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return "it cannot be read";
  // Tested before reading, so a huge file is not pulled into memory.
  if (size > PlayerStats::MAX_FILE_BYTES) return "it is larger than statistics can be";
  const auto text = read_file(path);
  if (!text) return "it cannot be read";
  std::string fault;
  const auto parsed = parse_json(*text, &fault);
  if (!parsed) return "it is " + fault;
  stats = PlayerStats::from_json(*parsed);
  if (!stats) return "it does not hold statistics";
  return std::nullopt;
}

}  // namespace

// These texts are the keys in the file: after changing one, from_json would miss the old entry and
// leave that level at zero.
std::string_view level_key(CpuSpeed level) {
  switch (level) {
    case CpuSpeed::LEARNING:
      return "learning";
    case CpuSpeed::EASY:
      return "easy";
    case CpuSpeed::NORMAL:
      return "normal";
    case CpuSpeed::HARD:
      return "hard";
  }
  return "normal";
}

fs::path PlayerStats::path() {
  return user_data_dir() / FILE_NAME;
}

PlayerStats PlayerStats::load() {
  const fs::path file = path();
  if (!entry_exists(file)) return {};
  std::optional<PlayerStats> read;
  const auto fault = read_stats(file, read);
  if (!fault) return std::move(*read);
  PlayerStats fresh;
  const auto kept = keep_damaged(file);
  fresh.may_write_ = kept.has_value();
  if (kept) {
    log_error("The statistics file ", file.string(), " cannot be used (", *fault,
              "): it is kept as ", kept->string(), " and the statistics start afresh.");
    fresh.damaged_notice_ =
        fill_in(tr("Your statistics file was damaged and has been set aside as {file}; the "
                   "statistics start afresh."),
                "{file}", kept->filename().string());
  } else {
    log_error("The statistics file ", file.string(), " cannot be used (", *fault,
              ") nor moved aside: no statistics are saved until it is moved or removed.");
    fresh.damaged_notice_ =
        tr("Your statistics file is damaged and cannot be moved aside; no statistics are saved.");
  }
  return fresh;
}

void PlayerStats::add(const RoundRecord& round) {
  LevelStats& s = levels_[index(round.level)];
  s.rounds_played = plus(s.rounds_played, 1);
  s.cards_to_centre = plus(s.cards_to_centre, round.cards_to_centre);
  if (round.won) {
    s.rounds_won = plus(s.rounds_won, 1);
    // A length that is zero, negative or not finite leaves the best time alone. With 41.20 kept,
    // 39.85 replaces it and 45.00 does not.
    if (std::isfinite(round.seconds) && round.seconds > 0.0 &&
        (!s.fastest_round_won || round.seconds < *s.fastest_round_won))
      s.fastest_round_won = round.seconds;
  }
  // A won match is counted only together with a played one, so matches_won cannot pass
  // matches_played; from_json refuses a file where it does.
  if (round.match_over) {
    s.matches_played = plus(s.matches_played, 1);
    if (round.match_won) s.matches_won = plus(s.matches_won, 1);
  }
}

bool PlayerStats::empty() const {
  return std::all_of(levels_.begin(), levels_.end(),
                     [](const LevelStats& s) { return s == LevelStats{}; });
}

json PlayerStats::to_json() const {
  json levels = json::object();
  for (const CpuSpeed level : LEVELS) {
    const LevelStats& s = of(level);
    json entry{{"rounds_played", s.rounds_played},   {"rounds_won", s.rounds_won},
               {"matches_played", s.matches_played}, {"matches_won", s.matches_won},
               {"cards_to_centre", s.cards_to_centre}};
    // Two decimals, as the clocks show them.
    if (s.fastest_round_won)
      entry["fastest_round_won"] = std::round(*s.fastest_round_won * 100.0) / 100.0;
    levels[std::string(level_key(level))] = std::move(entry);
  }
  return json{{"levels", std::move(levels)}};
}

// One wrong field refuses the whole file rather than keeping part of it. A missing level or count
// is not damage: it stays at zero.
std::optional<PlayerStats> PlayerStats::from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto levels = value.find("levels");
  if (levels == value.end() || !levels->is_object()) return std::nullopt;
  PlayerStats stats;
  for (const CpuSpeed level : LEVELS) {
    const auto entry = levels->find(std::string(level_key(level)));
    if (entry == levels->end()) continue;
    if (!entry->is_object()) return std::nullopt;
    LevelStats& s = stats.levels_[index(level)];
    for (auto [field, key] : {std::pair{&s.rounds_played, "rounds_played"},
                              std::pair{&s.rounds_won, "rounds_won"},
                              std::pair{&s.matches_played, "matches_played"},
                              std::pair{&s.matches_won, "matches_won"},
                              std::pair{&s.cards_to_centre, "cards_to_centre"}}) {
      const auto n = read_count(*entry, key);
      if (!n) return std::nullopt;
      *field = *n;
    }
    if (const auto fastest = entry->find("fastest_round_won"); fastest != entry->end()) {
      if (!fastest->is_number() || !std::isfinite(fastest->get<double>()) ||
          fastest->get<double>() <= 0.0)
        return std::nullopt;
      s.fastest_round_won = fastest->get<double>();
    }
    if (s.rounds_won > s.rounds_played || s.matches_won > s.matches_played) return std::nullopt;
  }
  return stats;
}

bool PlayerStats::save() const {
  if (!may_write_) {
    log_error("Statistics not saved: ", path().string(),
              " is a damaged file that could not be moved aside");
    return false;
  }
  return write_json_file(path(), to_json());
}

// When a damaged file cannot be moved aside the player gets two notices, load's and the one for
// the failed save, and the round is not counted.
bool record_round(SceneTree& tree, const RoundRecord& round) {
  PlayerStats stats = PlayerStats::load();
  if (stats.damaged_notice()) notify_player(tree, *stats.damaged_notice());
  stats.add(round);
  if (stats.save()) return true;
  notify_player(tree, fill_in(tr("This round could not be added to your statistics: {file} "
                                 "cannot be written."),
                              "{file}", PlayerStats::path().string()));
  return false;
}

// Saves a new object's zeros without loading the old figures. Objects loaded earlier keep their
// counts, so a caller showing them has to refresh its display.
bool reset_stats(SceneTree& tree) {
  if (PlayerStats{}.save()) return true;
  notify_player(tree, fill_in(tr("The statistics could not be reset: {file} cannot be written."),
                              "{file}", PlayerStats::path().string()));
  return false;
}

}  // namespace vorlin
