// A round's log: the seats and seeds it was dealt from and every move its model took, in order,
// the opening's included. Replayed on the model alone it gives the round's tally and fingerprint
// again, without a scene.
//
// {"version": 1, "round": n, "deal": "<seed>/<n>", "seats": [{"id": ..., "seed": ...} x 4],
//  "moves": [[kind, seat, card, from, to, taken, reverse, opening], ...],
//  "seconds": simulated seconds to the totals, "stalled": ended by force at the cap,
//  "tally": the round's tally line, "fingerprint": the table's fingerprint at the end}
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/model/table_move.hpp"
#include "game/model/table_reading.hpp"

namespace vorlin::model {

inline constexpr int ROUND_LOG_VERSION = 1;
// A whole round logs a few hundred moves; a file past this is refused before it is read.
inline constexpr std::uintmax_t ROUND_LOG_MAX_BYTES = 16 * 1024 * 1024;
inline constexpr std::size_t ROUND_LOG_MAX_MOVES = 200000;

struct LoggedSeat {
  std::string id;
  std::string seed;
};

struct RoundLog {
  int round = 0;
  std::string deal;
  std::vector<LoggedSeat> seats;
  std::vector<TableMove> moves;
  double seconds = 0.0;
  bool stalled = false;
  std::string tally;
  std::string fingerprint;
};

nlohmann::json round_log_json(const RoundLog& log);
// The log, or none with the reason written to `fault`.
std::optional<RoundLog> read_round_log(const nlohmann::json& document, std::string* fault);

// "round N: Player 1 played P left L total T; ... (called by Player K, S s)", or "(stalled,
// ended by force, S s)": the line every headless round prints.
std::string tally_line(int round, const RoundScore& score, const std::string& ending,
                       double seconds);
// "called by <name>" or "stalled, ended by force".
std::string round_ending(bool stalled, const std::string& caller);
// "round N fingerprint <hex>".
std::string fingerprint_line(int round, const std::string& fingerprint);

// The moves applied one by one to a new table, or why one of them was refused.
struct Replayed {
  std::optional<TableState> state;
  std::string refusal;
};
Replayed replay_moves(const std::vector<TableMove>& moves);

// `--headless --replay FILE`: replays the round of the log on the model alone and prints its
// tally line and fingerprint line, as the round printed them. Non-zero when the file cannot be
// read, a move is refused, or the replay ends elsewhere than the round did (with a line saying
// so).
int run_round_replay(const std::filesystem::path& file);

}  // namespace vorlin::model
