// Hostile move records on the table model alone, as the record door hands them over: every card,
// pile and seat a real number, NO_ID (the record named none) or UNKNOWN_ID (it named something
// that is not at this table). The input deals a table from its seed (one of 256) and then plays
// moves on it: mostly ones a seat could really make, now and then one bent in a single field, a
// take-back of a seat's last move or of something else, or numbers drawn at random.
//
// Whatever arrives: a refused move leaves the table exactly as it was and is heard by no
// listener; an applied one is heard once, keeps the bookkeeping whole and, taken back at once,
// leaves the table as it found it; every move the table lists as legal is taken; and the round's
// log and the table's snapshot read back to the same table.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/model/round_log.hpp"
#include "game/model/table_model.hpp"
#include "game/model/table_moves.hpp"
#include "game/model/table_reading.hpp"
#include "game/model/table_snapshot.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/fuzz/model_table.hpp"

using namespace vorlin;
using namespace vorlin::model;

namespace {

constexpr int MOST_MOVES = 400;

using Table = fuzz::ModelTable;

// What the door can make of a record's name: the number of a thing at this table, none, or a
// name that is not here.
int name_of(FuzzedDataProvider& input, int count) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return NO_ID;
    case 1:
      return UNKNOWN_ID;
    default:
      return input.ConsumeIntegralInRange(0, count - 1);
  }
}

TableMove any_move(FuzzedDataProvider& input) {
  return {.type = *move_type_from_int(
              input.ConsumeIntegralInRange(to_int(MoveType::PILE_MOVE), to_int(MoveType::NONE))),
          .seat = name_of(input, SEAT_COUNT),
          .card = name_of(input, TABLE_CARD_COUNT),
          .from = name_of(input, PILE_COUNT),
          .to = name_of(input, PILE_COUNT),
          .taken = input.ConsumeIntegralInRange(0, CARDS_PER_DEAL),
          .reverse = input.ConsumeBool(),
          .opening = input.ConsumeIntegralInRange(0, 7) == 0};
}

// A real move with one field changed: the closest a hostile record comes to a legal one.
TableMove bent(FuzzedDataProvider& input, TableMove move) {
  switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0:
      move.seat = name_of(input, SEAT_COUNT);
      break;
    case 1:
      move.card = name_of(input, TABLE_CARD_COUNT);
      break;
    case 2:
      move.from = name_of(input, PILE_COUNT);
      break;
    case 3:
      move.to = name_of(input, PILE_COUNT);
      break;
    case 4:
      move.type = *move_type_from_int(
          input.ConsumeIntegralInRange(to_int(MoveType::PILE_MOVE), to_int(MoveType::NONE)));
      break;
    case 5:
      move.taken = input.ConsumeIntegralInRange(0, CARDS_PER_DEAL);
      break;
    default:
      move.reverse = !move.reverse;
      break;
  }
  return move;
}

// The next move the input asks for, and whether it is other than one a seat could make.
struct Offered {
  TableMove move;
  bool hostile = false;
};
Offered next_move(FuzzedDataProvider& input, const TableState& state) {
  const SeatIndex seat = input.ConsumeIntegralInRange(0, SEAT_COUNT - 1);
  const int kind = input.ConsumeIntegralInRange(0, 15);
  if (kind <= 10) {
    const std::vector<TableMove> legal = legal_moves(state, seat);
    if (!legal.empty()) {
      const TableMove& move = legal[input.ConsumeIntegralInRange<std::size_t>(0, legal.size() - 1)];
      return kind <= 8 ? Offered{move} : Offered{bent(input, move), true};
    }
  }
  if (kind <= 12) {
    if (const TableMove* last = state.last_move(seat)) {
      TableMove undo = *last;
      undo.reverse = true;
      return kind == 11 ? Offered{undo} : Offered{bent(input, undo), true};
    }
  }
  return {any_move(input), true};
}

// Moves the table lists for a seat are moves it takes.
void check_listed_moves_are_taken(const TableState& state) {
  for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat)
    for (const TableMove& move : legal_moves(state, seat))
      fuzz::require(!refuse_forward(state, move), "a move the table lists as legal is refused");
}

// Whether the move was applied.
bool play(Table& table, TableMove move) {
  const TableState before = table.model.state();
  const int notes_before = table.notes;
  const Refusal refusal = table.model.apply(move);
  const TableState& after = table.model.state();
  if (refusal) {
    fuzz::require(!refusal->empty(), "a move is refused without a reason");
    fuzz::require(after == before, "a refused move changed the table");
    fuzz::require(table.notes == notes_before, "a refused move was announced");
    return false;
  }
  fuzz::require(table.notes == notes_before + 1, "an applied move was not announced once");
  const std::vector<std::string> problems = check_bookkeeping(after, true);
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
  fuzz::require(problems.empty(), "an applied move broke the table's bookkeeping");
  table.log.push_back(move);
  if (move.reverse || move.type == MoveType::ROUND_OVER) return true;
  TableMove undo = move;
  undo.reverse = true;
  TableState undone = after;
  const Refusal undo_refusal = apply_move(undone, undo);
  if (undo_refusal) std::fprintf(stderr, "take-back refused: %s\n", undo_refusal->c_str());
  fuzz::require(!undo_refusal, "a move just applied cannot be taken back");
  fuzz::require(undone == before, "a move taken back at once leaves the table changed");
  return true;
}

// The round's log replays to this table, and the moves of its play come back whole from its
// text; so does the table from its snapshot once a hostile move has been taken (tables of moves
// that seats could make are the snapshot target's, which reads them far faster).
void check_log_and_snapshot(const Table& table, std::size_t opening_moves, bool took_hostile) {
  const TableState& state = table.model.state();
  const Replayed replayed = replay_moves(table.log);
  if (!replayed.state) std::fprintf(stderr, "replay refused: %s\n", replayed.refusal.c_str());
  fuzz::require(replayed.state && *replayed.state == state, "the round's log replays elsewhere");
  const std::vector<TableMove> played(
      table.log.begin() + static_cast<std::ptrdiff_t>(opening_moves), table.log.end());
  std::string fault;
  const std::optional<RoundLog> log = read_round_log(
      round_log_json(RoundLog{.round = 1, .deal = "fuzz/1", .moves = played}), &fault);
  if (!log) std::fprintf(stderr, "round log refused: %s\n", fault.c_str());
  fuzz::require(log && log->moves == played, "the round log's moves change on the way");

  if (!took_hostile) return;
  const SnapshotReading read = read_snapshot_text(snapshot_text(state));
  if (!read.state) std::fprintf(stderr, "snapshot refused: %s\n", read.refusal.c_str());
  fuzz::require(read.state && *read.state == state, "the table's snapshot does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  FuzzedDataProvider input(data, size);
  Table table;
  table.deal_one_of_256(input.ConsumeIntegral<std::uint8_t>());
  const std::size_t opening_moves = table.log.size();
  bool took_hostile = false;
  for (int n = 0; n < MOST_MOVES && input.remaining_bytes() > 0; ++n) {
    const Offered offered = next_move(input, table.model.state());
    took_hostile |= play(table, offered.move) && offered.hostile;
  }
  check_listed_moves_are_taken(table.model.state());
  check_log_and_snapshot(table, opening_moves, took_hostile);
  return 0;
}
