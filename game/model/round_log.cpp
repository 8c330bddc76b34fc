/*
 * Writes a round to JSON, reads it back strictly and plays it again on the model alone. Moves pass
 * through move_json and move_of, which share one positional layout. run_round_replay loads a log,
 * sends its moves through replay_moves to a new table, and compares the tally and fingerprint that
 * come out with the logged ones. Reading stops at the first fault and gives its reason, so a
 * half-read log never reaches the replay.
 */
#include "game/model/round_log.hpp"

#include <cstdio>
#include <system_error>

#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "game/model/table_moves.hpp"

namespace vorlin::model {

namespace {

using nlohmann::json;

// The file gave no usable log, so nothing was replayed.
constexpr int EXIT_UNREADABLE = 2;
// The log was read, but a move was refused or the round ended differently.
constexpr int EXIT_REPLAY_DIFFERS = 3;

// The order is the format: move_of reads the fields back by position, so a change here needs the
// same change there and a new ROUND_LOG_VERSION.
json move_json(const TableMove& m) {
  return json::array({to_int(m.type), m.seat, m.card, m.from, m.to, m.taken, m.reverse, m.opening});
}

// None unless the entry has exactly eight fields, each of its kind and in range. The ids start at
// UNKNOWN_ID (-2), not 0, because a logged move may name nothing (-1) or something not at the
// table; a card may thus be -2 to 159.
std::optional<TableMove> move_of(const json& entry) {
  if (!entry.is_array() || entry.size() != 8 || !entry[6].is_boolean() || !entry[7].is_boolean())
    return std::nullopt;
  const auto kind = json_integer_value(entry[0], 0, to_int(MoveType::NONE));
  const auto seat = json_integer_value(entry[1], UNKNOWN_ID, SEAT_COUNT - 1);
  const auto card = json_integer_value(entry[2], UNKNOWN_ID, TABLE_CARD_COUNT - 1);
  const auto from = json_integer_value(entry[3], UNKNOWN_ID, PILE_COUNT - 1);
  const auto to = json_integer_value(entry[4], UNKNOWN_ID, PILE_COUNT - 1);
  const auto taken = json_integer_value(entry[5], 0, CARDS_PER_DEAL);
  if (!kind || !seat || !card || !from || !to || !taken) return std::nullopt;
  // The kind was held to 0 to 7 above, so the conversion always yields a value to dereference.
  return TableMove{.type = *move_type_from_int(*kind),
                   .seat = static_cast<SeatIndex>(*seat),
                   .card = static_cast<CardId>(*card),
                   .from = static_cast<PileId>(*from),
                   .to = static_cast<PileId>(*to),
                   .taken = static_cast<int>(*taken),
                   .reverse = entry[6].get<bool>(),
                   .opening = entry[7].get<bool>()};
}

// Stores the reason if the caller wants one. The readers drop the result through a comma and
// return nullopt themselves.
bool fail(std::string* fault, std::string reason) {
  if (fault) *fault = std::move(reason);
  return false;
}

std::string seat_name(SeatIndex seat) {
  return "Player " + std::to_string(seat + 1);
}

}  // namespace

json round_log_json(const RoundLog& log) {
  json seats = json::array();
  for (const LoggedSeat& seat : log.seats) seats.push_back({{"id", seat.id}, {"seed", seat.seed}});
  json moves = json::array();
  for (const TableMove& move : log.moves) moves.push_back(move_json(move));
  return {{"version", ROUND_LOG_VERSION},
          {"round", log.round},
          {"deal", log.deal},
          {"seats", std::move(seats)},
          {"moves", std::move(moves)},
          {"seconds", log.seconds},
          {"stalled", log.stalled},
          {"tally", log.tally},
          {"fingerprint", log.fingerprint}};
}

std::optional<RoundLog> read_round_log(const json& doc, std::string* fault) {
  RoundLog log;
  // A missing version compares unequal too, so it is refused with the same reason.
  if (json_integer(doc, "version", 0, 1000) != ROUND_LOG_VERSION)
    return fail(fault, "it is no round log of version " + std::to_string(ROUND_LOG_VERSION)),
           std::nullopt;
  const auto round = json_integer(doc, "round", 0, 1 << 30);
  const auto deal = json_string(doc, "deal");
  const auto seconds = json_number(doc, "seconds");
  const auto stalled = json_bool(doc, "stalled");
  const auto tally = json_string(doc, "tally");
  const auto print = json_string(doc, "fingerprint");
  const json* seats = json_member(doc, "seats");
  const json* moves = json_member(doc, "moves");
  // The counts are checked before any element is read. Fewer seats than SEAT_COUNT are accepted,
  // more are not.
  if (!round || !deal || !seconds || !stalled || !tally || !print || !seats || !seats->is_array() ||
      seats->size() > SEAT_COUNT || !moves || !moves->is_array() ||
      moves->size() > ROUND_LOG_MAX_MOVES)
    return fail(fault, "a member is missing or of the wrong kind"), std::nullopt;
  log.round = static_cast<int>(*round);
  log.deal = *deal;
  log.seconds = *seconds;
  log.stalled = *stalled;
  log.tally = *tally;
  log.fingerprint = *print;
  for (const json& seat : *seats) {
    const auto id = json_string(seat, "id");
    const auto seed = json_string(seat, "seed");
    if (!id || !seed) return fail(fault, "a seat lacks its id or seed"), std::nullopt;
    log.seats.push_back({*id, *seed});
  }
  for (size_t i = 0; i < moves->size(); ++i) {
    std::optional<TableMove> move = move_of((*moves)[i]);
    // Moves are counted from 1 in messages, here and in replay_moves, so index 0 is "move 1".
    if (!move) return fail(fault, "move " + std::to_string(i + 1) + " is broken"), std::nullopt;
    log.moves.push_back(*move);
  }
  return log;
}

// The replay compares this line as text with the logged one, so changing a word or the rounding
// makes logs written earlier fail. Seconds get two decimals: 12.5 shows as "12.50".
std::string tally_line(int round, const RoundScore& score, const std::string& ending,
                       double seconds) {
  std::string line = "round " + std::to_string(round) + ":";
  for (size_t i = 0; i < score.size(); ++i) {
    const SeatScore& s = score[i];
    line += (i ? "; " : " ");
    line += seat_name(static_cast<SeatIndex>(i)) + " played " + std::to_string(s.played) +
            " left " + std::to_string(s.left) + " total " + std::to_string(s.total());
  }
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.2f", seconds);
  return line + " (" + ending + ", " + shown + " s)";
}

std::string round_ending(bool stalled, const std::string& caller) {
  return stalled ? "stalled, ended by force" : "called by " + caller;
}

std::string fingerprint_line(int round, const std::string& fingerprint) {
  return "round " + std::to_string(round) + " fingerprint " + fingerprint;
}

// Stops at the first refusal and then returns no state, only the reason.
Replayed replay_moves(const std::vector<TableMove>& moves) {
  TableState state;
  bool opened = false;
  for (size_t i = 0; i < moves.size(); ++i) {
    // A copy, since apply_move may write the number of cards taken into the move it is given.
    TableMove move = moves[i];
    const bool opening = move.opening && !move.reverse;
    // Play opens at the first move that is not part of the opening, as it did at the table.
    if (!opening && !opened) {
      open_play(state);
      opened = true;
    }
    const Refusal refusal = opening ? apply_opening(state, move) : apply_move(state, move);
    if (refusal)
      return {std::nullopt, "move " + std::to_string(i + 1) + " was refused: " + *refusal};
  }
  // A log that holds only opening moves, or none, still ends with play open.
  if (!opened) open_play(state);
  return {std::move(state), {}};
}

int run_round_replay(const std::filesystem::path& file) {
  std::error_code error;
  // With the error code, a missing file is reported here instead of thrown.
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > ROUND_LOG_MAX_BYTES) {
    log_error("replay: ", file.string(), " cannot be read or is larger than ", ROUND_LOG_MAX_BYTES,
              " bytes");
    return EXIT_UNREADABLE;
  }
  // Each step runs only if the one before gave something. An unreadable file leaves `fault` empty,
  // which is why the message below chooses its own word for it.
  const std::optional<std::string> text = read_file(file);
  std::string fault;
  const std::optional<json> document = text ? parse_json(*text, &fault) : std::nullopt;
  std::optional<RoundLog> log = document ? read_round_log(*document, &fault) : std::nullopt;
  if (!log) {
    log_error("replay: ", file.string(), " is no round log: ", text ? fault : "unreadable");
    return EXIT_UNREADABLE;
  }
  const Replayed replayed = replay_moves(log->moves);
  if (!replayed.state) {
    log_error("replay: ", file.string(), ": ", replayed.refusal);
    return EXIT_REPLAY_DIFFERS;
  }
  const TableState& state = *replayed.state;
  const std::optional<SeatIndex> caller = state.caller();
  // Round number, seconds and the stalled flag come from the log itself, so the tally can differ
  // only in the scores or the caller's name, and the latter only when the round was not stalled.
  const std::string tally =
      tally_line(log->round, score_round(state),
                 round_ending(log->stalled, caller ? seat_name(*caller) : "nobody"), log->seconds);
  const std::string print = fingerprint(state);
  write_output(tally + "\n" + fingerprint_line(log->round, print) + "\n");
  // Both are compared, since tables with equal counts may still hold their cards differently.
  if (tally != log->tally || print != log->fingerprint) {
    log_error("replay: the replayed round differs from the one logged: it printed\n", log->tally,
              "\n", fingerprint_line(log->round, log->fingerprint));
    return EXIT_REPLAY_DIFFERS;
  }
  return 0;
}

}  // namespace vorlin::model
