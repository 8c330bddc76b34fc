// The table's snapshot reader. Half the inputs are snapshot text as it stands; the other half
// play a dealt table for a while and then damage its own snapshot in a few places (a card moved,
// doubled or lost, a face turned, a zero pile opened or closed, a history entry changed, the
// phase or caller changed, any member given another value), which reaches far deeper into the
// reader than text that must first happen to be a whole table.
//
// A refused snapshot gives its reason and leaves the table it would have replaced as it was. An
// accepted one is a table whose bookkeeping holds, whose own snapshot reads back to it, and which
// stays whole when each seat takes back its last move and plays on.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/model/table_moves.hpp"
#include "game/model/table_reading.hpp"
#include "game/model/table_snapshot.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/fuzz/model_table.hpp"

using namespace vorlin;
using namespace vorlin::model;
using nlohmann::json;

namespace {

constexpr int MOST_MOVES_BEFORE = 300;
constexpr int MOST_DAMAGES = 6;
constexpr int MOVES_AFTER = 24;

void require_whole(const TableState& state, const char* what) {
  const std::vector<std::string> problems =
      check_bookkeeping(state, state.phase() != Phase::DEALING);
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
  fuzz::require(problems.empty(), what);
}

// A number near the ranges the reader checks, or far outside them.
json some_number(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return input.ConsumeIntegral<std::int64_t>();
    case 1:
      return input.ConsumeFloatingPoint<double>();
    case 2:
      return input.ConsumeIntegralInRange(-3, 3);
    default:
      return input.ConsumeIntegralInRange(-2, TABLE_CARD_COUNT + 2);
  }
}

json some_value(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return nullptr;
    case 1:
      return input.ConsumeBool();
    case 2:
      return input.ConsumeRandomLengthString(8);
    case 3:
      return json::array({some_number(input)});
    case 4:
      return json::object();
    default:
      return some_number(input);
  }
}

// An element of a list, or none when it is empty.
json* pick(FuzzedDataProvider& input, json& list) {
  if (!list.is_array() || list.empty()) return nullptr;
  return &list[input.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
}

void damage(FuzzedDataProvider& input, json& doc) {
  // A damage only ever works on members of the kind it expects: earlier damages may have
  // changed any of them into something else.
  json& piles = doc["piles"];
  switch (input.ConsumeIntegralInRange(0, 9)) {
    case 0:
    case 1: {  // a card taken off one pile and put on another, anywhere in it
      json* from = pick(input, piles);
      json* onto = pick(input, piles);
      if (!from || !onto || !from->is_array() || from->empty() || !onto->is_array()) return;
      const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, from->size() - 1);
      const json card = (*from)[at];
      from->erase(at);
      onto->insert(onto->begin() + input.ConsumeIntegralInRange<std::ptrdiff_t>(
                                       0, static_cast<std::ptrdiff_t>(onto->size())),
                   card);
      return;
    }
    case 2: {  // a card doubled, or lost
      json* pile = pick(input, piles);
      if (!pile || !pile->is_array() || pile->empty()) return;
      if (input.ConsumeBool()) {
        if (json* onto = pick(input, piles); onto && onto->is_array())
          onto->push_back(pile->back());
      } else {
        pile->erase(pile->size() - 1);
      }
      return;
    }
    case 3: {  // a card turned over
      json& faces = doc["faces"];
      if (!faces.is_string() || faces.get_ref<const std::string&>().empty()) return;
      std::string& letters = faces.get_ref<std::string&>();
      char& face = letters[input.ConsumeIntegralInRange<std::size_t>(0, letters.size() - 1)];
      face = face == 'u' ? 'd' : 'u';
      return;
    }
    case 4: {  // a zero pile opened, closed or named otherwise
      json& open = doc["open"];
      if (!open.is_array()) return;
      const int change = input.ConsumeIntegralInRange(0, 2);
      if (change == 0) open.push_back(zero_pile(input.ConsumeIntegralInRange(0, ZERO_PILE_COUNT)));
      if (json* entry = pick(input, open); entry && change == 1) *entry = some_number(input);
      if (change == 2 && !open.empty()) open.erase(open.size() - 1);
      return;
    }
    case 5:
    case 6: {  // a history entry changed in one field, added or lost
      json* history = pick(input, doc["histories"]);
      if (!history || !history->is_array()) return;
      const int change = input.ConsumeIntegralInRange(0, 2);
      if (change == 0) {
        history->push_back(json::array({input.ConsumeIntegralInRange(0, 7),
                                        input.ConsumeIntegralInRange(-1, TABLE_CARD_COUNT - 1),
                                        input.ConsumeIntegralInRange(-1, PILE_COUNT - 1),
                                        input.ConsumeIntegralInRange(-1, PILE_COUNT - 1),
                                        input.ConsumeIntegralInRange(0, 3)}));
      } else if (json* entry = pick(input, *history); entry && entry->is_array() && change == 1) {
        if (json* field = pick(input, *entry))
          *field = input.ConsumeBool() ? some_number(input)
                                       : json(input.ConsumeIntegralInRange(-1, PILE_COUNT - 1));
      } else if (change == 2 && !history->empty()) {
        history->erase(input.ConsumeIntegralInRange<std::size_t>(0, history->size() - 1));
      }
      return;
    }
    case 7: {  // the round's phase or caller
      const char* const phases[] = {"dealing", "open", "over", "Open", ""};
      if (input.ConsumeBool())
        doc["phase"] = phases[input.ConsumeIntegralInRange<std::size_t>(0, std::size(phases) - 1)];
      else
        doc["caller"] = input.ConsumeBool() ? json(nullptr) : some_number(input);
      return;
    }
    case 8: {  // a member of the document, or one of the piles, given some other value
      const char* const members[] = {"version", "phase", "caller",   "piles",
                                     "faces",   "open",  "histories"};
      const char* member =
          members[input.ConsumeIntegralInRange<std::size_t>(0, std::size(members) - 1)];
      if (input.ConsumeIntegralInRange(0, 3) == 0) {
        doc.erase(member);
      } else if (json* pile = pick(input, piles); pile && input.ConsumeBool()) {
        *pile = some_value(input);
      } else {
        doc[member] = some_value(input);
      }
      return;
    }
    default: {  // a pile's card given some other number
      json* pile = pick(input, piles);
      if (json* card = pile ? pick(input, *pile) : nullptr) *card = some_number(input);
      return;
    }
  }
}

// A table played from the input for a while, then its snapshot damaged in a few places.
std::string damaged_snapshot(FuzzedDataProvider& input, TableState& played) {
  fuzz::ModelTable table;
  table.deal_one_of_256(input.ConsumeIntegral<std::uint8_t>());
  const int moves = input.ConsumeIntegralInRange(0, MOST_MOVES_BEFORE);
  for (int n = 0; n < moves && input.remaining_bytes() > 0; ++n) {
    const SeatIndex seat = input.ConsumeIntegralInRange(0, SEAT_COUNT - 1);
    std::vector<TableMove> legal = legal_moves(table.model.state(), seat);
    if (legal.empty()) continue;
    TableMove move = legal[input.ConsumeIntegralInRange<std::size_t>(0, legal.size() - 1)];
    // Now and then a take-back, so that histories have holes where moves were undone.
    if (input.ConsumeIntegralInRange(0, 7) == 0) {
      if (const TableMove* last = table.model.state().last_move(seat)) {
        move = *last;
        move.reverse = true;
      }
    }
    (void)table.model.apply(move);
  }
  played = table.model.state();
  json doc = snapshot_of(played);
  const int damages = input.ConsumeIntegralInRange(0, MOST_DAMAGES);
  for (int n = 0; n < damages; ++n) damage(input, doc);
  if (damages == 0) return doc.dump();
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Each seat takes back its last move, then the seats play on; the table stays whole.
void play_on(TableState state, FuzzedDataProvider& input) {
  for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat) {
    const TableMove* last = state.last_move(seat);
    if (!last) continue;
    TableMove undo = *last;
    undo.reverse = true;
    if (!apply_move(state, undo)) require_whole(state, "taking back a snapshot's move broke it");
  }
  for (int n = 0; n < MOVES_AFTER; ++n) {
    const SeatIndex seat = n % SEAT_COUNT;
    std::vector<TableMove> legal = legal_moves(state, seat);
    if (legal.empty()) continue;
    TableMove move = legal[input.ConsumeIntegralInRange<std::size_t>(0, legal.size() - 1)];
    fuzz::require(!apply_move(state, move), "a snapshot's table refuses a move it lists");
    require_whole(state, "playing on from a snapshot broke the table");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  FuzzedDataProvider input(data, size);
  std::optional<TableState> played;
  std::string text;
  if (input.ConsumeBool()) {
    played.emplace();
    text = damaged_snapshot(input, *played);
  } else {
    text = input.ConsumeRemainingBytesAsString();
  }
  // The table a snapshot would replace.
  fuzz::ModelTable current;
  current.deal(1);
  const TableState before = current.model.state();

  const SnapshotReading read = read_snapshot_text(text);
  fuzz::require(read.state.has_value() == read.refusal.empty(),
                "a snapshot is neither read nor refused with a reason");
  if (!read.state) {
    fuzz::require(current.model.state() == before, "a refused snapshot changed the table");
    return 0;
  }
  require_whole(*read.state, "an accepted snapshot's table does not hold together");
  if (played && text == snapshot_text(*played))
    fuzz::require(*read.state == *played, "a sound snapshot reads back as another table");
  const SnapshotReading again = read_snapshot_text(snapshot_text(*read.state));
  fuzz::require(again.state && *again.state == *read.state,
                "an accepted snapshot's own snapshot does not read back to it");
  current.model.reset(*read.state);
  fuzz::require(current.model.state() == *read.state, "the table is not the snapshot's");
  play_on(*read.state, input);
  return 0;
}
