/*
 * Writes a table as a JSON object and rebuilds one from such an object or from its bytes. The
 * reader fills its own TableState through a StateWriter, taking piles, open zero piles, histories
 * and phase in turn, and stops at the first fault with a reason. Each step tests its own field,
 * then check_bookkeeping judges how the fields fit together, and only a table that passes is
 * handed out. The writing and reading halves must agree on the order of cards in a pile and of the
 * five numbers in a move.
 */
#include "game/model/table_snapshot.hpp"

#include <array>

#include "engine/io/json.hpp"
#include "game/model/table_moves.hpp"
#include "game/model/table_reading.hpp"

namespace vorlin::model {

namespace {

using nlohmann::json;

// The phases a snapshot can name; read_phase matches the text against these alone, so a phase
// missing here could be written but not read back.
constexpr std::array<Phase, 3> PHASES{Phase::DEALING, Phase::OPEN, Phase::OVER};
// A history holds one move per card laid and per turn; no round comes near this.
constexpr std::size_t MOST_MOVES_PER_SEAT = 20000;

// The order here must match the indexes in read_move. The seat is given by the list the move
// stands in, and a history holds no reversals, so neither is written.
json move_json(const TableMove& move) {
  return json::array({static_cast<int>(move.type), move.card, move.from, move.to, move.taken});
}

// Reads the document, keeping the first reason for refusing it.
class SnapshotReader {
 public:
  explicit SnapshotReader(const json& doc) : doc_(doc) {}

  // Good for one call: success moves the state out of the reader.
  SnapshotReading read() {
    if (!doc_.is_object()) return refuse("it is not a JSON object");
    if (json_integer(doc_, "version", 0, 1000) != SNAPSHOT_VERSION)
      return refuse("its \"version\" is not " + std::to_string(SNAPSHOT_VERSION));
    StateWriter write(state_);
    if (!read_piles(write) || !read_open(write) || !read_histories(write) || !read_phase(write))
      return {std::nullopt, reason_};
    // While dealing, cards may still lie on no pile; in the other phases each card must be on one.
    const bool stacked = state_.phase() != Phase::DEALING;
    // Finds what no single field shows, such as a face-up card on a deal pile or cards on a zero
    // pile that "open" does not list.
    if (std::vector<std::string> problems = check_bookkeeping(state_, stacked); !problems.empty())
      return refuse("its table does not hold together: " + problems.front());
    return {std::move(state_), {}};
  }

 private:
  SnapshotReading refuse(std::string reason) {
    reason_ = std::move(reason);
    return {std::nullopt, reason_};
  }
  bool fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  // Faces are looked up by card id, not by place in a pile: "du..." means card 0 is down and card
  // 1 is up.
  bool read_piles(StateWriter& write) {
    const json* piles = json_member(doc_, "piles");
    const std::optional<std::string> faces = json_string(doc_, "faces");
    if (!piles || !piles->is_array() || piles->size() != PILE_COUNT)
      return fail("its \"piles\" is not a list of " + std::to_string(PILE_COUNT) + " piles");
    if (!faces || faces->size() != TABLE_CARD_COUNT ||
        faces->find_first_not_of("ud") != std::string::npos)
      return fail("its \"faces\" is not one letter u or d for each of the " +
                  std::to_string(TABLE_CARD_COUNT) + " cards");
    // push_top takes a card off its old pile first, so a card listed twice would quietly move to
    // the later place and check_bookkeeping would see nothing wrong. The repeat has to be caught
    // here.
    std::array<bool, TABLE_CARD_COUNT> seen{};
    for (PileId pile = 0; pile < PILE_COUNT; ++pile) {
      const json& list = (*piles)[static_cast<std::size_t>(pile)];
      if (!list.is_array()) return fail("pile " + std::to_string(pile) + " is not a list");
      for (const json& entry : list) {
        const std::optional<std::int64_t> card = json_integer_value(entry, 0, TABLE_CARD_COUNT - 1);
        if (!card) return fail("pile " + std::to_string(pile) + " lists something not a card");
        if (seen[*card]) return fail("card " + std::to_string(*card) + " is listed twice");
        seen[*card] = true;
        const Face face = (*faces)[static_cast<std::size_t>(*card)] == 'u' ? Face::UP : Face::DOWN;
        // Lists run from bottom to top, so pushing in order rebuilds the pile as it was.
        write.push_top(static_cast<CardId>(*card), pile, face);
      }
    }
    return true;
  }

  bool read_open(StateWriter& write) {
    const json* open = json_member(doc_, "open");
    if (!open || !open->is_array() || open->size() > ZERO_PILE_COUNT)
      return fail("its \"open\" is not a list of zero piles");
    for (const json& entry : *open) {
      const auto zero = json_integer_value(entry, zero_pile(0), zero_pile(ZERO_PILE_COUNT - 1));
      // open_zero_pile ignores a pile that is already open, so a repeat is refused here before it
      // can vanish. Entries are opened in the order read, which keeps the opening order.
      if (!zero || state_.is_open(static_cast<PileId>(*zero)))
        return fail("its \"open\" lists something not a zero pile, or one twice");
      write.open_zero_pile(static_cast<PileId>(*zero));
    }
    return true;
  }

  bool read_histories(StateWriter& write) {
    const json* histories = json_member(doc_, "histories");
    if (!histories || !histories->is_array() || histories->size() != SEAT_COUNT)
      return fail("its \"histories\" is not a list of " + std::to_string(SEAT_COUNT) + " seats");
    for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat) {
      const json& moves = (*histories)[static_cast<std::size_t>(seat)];
      if (!moves.is_array() || moves.size() > MOST_MOVES_PER_SEAT)
        return fail("seat " + std::to_string(seat) + "'s history is not a list of moves");
      for (const json& entry : moves) {
        std::optional<TableMove> move = read_move(entry, seat);
        // read_move checks the numbers one by one; could_be_made then checks that they fit
        // together for that kind of move.
        if (!move) return fail("seat " + std::to_string(seat) + "'s history holds a broken move");
        if (!could_be_made(*move))
          return fail("seat " + std::to_string(seat) +
                      "'s history holds a move no seat could have made");
        write.push_history(*move);
      }
    }
    return true;
  }

  // The shape the move's kind gives it, wherever the cards lie: the seat's own card and piles of
  // the kinds the move uses (a take-back of any other would move cards no move ever moved).
  static bool could_be_made(const TableMove& m) {
    const auto own = [&](PileId pile, PileSlot slot) { return pile == seat_pile(m.seat, slot); };
    const bool own_card = is_card(m.card) && owner_of(m.card) == m.seat;
    // is_pile is asked first because `from` and `to` may be NO_ID, which belongs to no seat.
    const bool played_from =
        is_pile(m.from) && seat_of_pile(m.from) == m.seat && is_played_from(kind_of(m.from));
    const bool onto_wood =
        is_pile(m.to) && seat_of_pile(m.to) == m.seat && kind_of(m.to) == PILE_TYPE::WOOD;
    // Fields that a kind does not test here, such as the card of a DEAL, are held only to the
    // ranges in read_move.
    switch (m.type) {
      case MoveType::PILE_MOVE:
        return own_card && played_from && m.from != m.to && (onto_wood || is_zero_pile(m.to));
      case MoveType::CENTER_ZERO:
        return own_card && played_from && value_of(m.card) == 0 && is_zero_pile(m.to);
      case MoveType::DEAL:
        return own(m.from, PileSlot::DEAL) && own(m.to, PileSlot::ACTIVE);
      case MoveType::REV_DEAL:
        return own(m.from, PileSlot::ACTIVE) && own(m.to, PileSlot::DEAL);
      case MoveType::POP_TOP:
        return own(m.to, PileSlot::DEAL);
      case MoveType::ROUND_OVER:
        // The round's end moves no card, so it may leave out the pile; legal_moves names the score
        // pile.
        return m.from == NO_ID || own(m.from, PileSlot::SCORE);
      case MoveType::NONE:
      case MoveType::REVERSE:
        break;
    }
    return false;
  }

  static std::optional<TableMove> read_move(const json& entry, SeatIndex seat) {
    if (!entry.is_array() || entry.size() != 5) return std::nullopt;
    const auto kind = json_integer_value(entry[0], 0, to_int(MoveType::NONE));
    // NO_ID is the lower bound so that a move can leave out its card or a pile.
    const auto card = json_integer_value(entry[1], NO_ID, TABLE_CARD_COUNT - 1);
    const auto from = json_integer_value(entry[2], NO_ID, PILE_COUNT - 1);
    const auto to = json_integer_value(entry[3], NO_ID, PILE_COUNT - 1);
    const auto taken = json_integer_value(entry[4], 0, CARDS_PER_DEAL);
    if (!kind || !card || !from || !to || !taken) return std::nullopt;
    // Dereferenced without a test: `kind` was held to 0 up to NONE, so every number in that range
    // must name a kind.
    const MoveType type = *move_type_from_int(*kind);
    if (type == MoveType::NONE || type == MoveType::REVERSE) return std::nullopt;
    TableMove move{.type = type,
                   .seat = seat,
                   .card = static_cast<CardId>(*card),
                   .from = static_cast<PileId>(*from),
                   .to = static_cast<PileId>(*to),
                   .taken = static_cast<int>(*taken)};
    // Opening moves are kept out of the histories, and check_bookkeeping counts one there as a
    // fault.
    if (is_opening(move)) return std::nullopt;
    return move;
  }

  bool read_phase(StateWriter& write) {
    const std::optional<std::string> name = json_string(doc_, "phase");
    const json* caller = json_member(doc_, "caller");
    for (const Phase phase : PHASES) {
      // A missing name matches no phase and so ends at the last refusal below.
      if (!name || *name != to_string(phase)) continue;
      if (!caller) return fail("its \"caller\" is missing");
      // Null is accepted in every phase; with "over" it means that no seat called the end.
      if (caller->is_null()) {
        write.set_phase(phase);
        return true;
      }
      const auto seat = json_integer_value(*caller, 0, SEAT_COUNT - 1);
      // set_phase drops a caller unless the round is over, so one given too early is refused here
      // and not silently lost.
      if (phase != Phase::OVER || !seat)
        return fail("its \"caller\" is no seat, or is given while the round is not over");
      write.set_phase(phase, static_cast<SeatIndex>(*seat));
      return true;
    }
    return fail("its \"phase\" is none of dealing, open and over");
  }

  // A reference, so the document must outlive the reader.
  const json& doc_;
  TableState state_;
  std::string reason_;
};

}  // namespace

// Walks piles, cards and seats in id order, the order in which the reader indexes them.
json snapshot_of(const TableState& state) {
  json piles = json::array();
  for (PileId pile = 0; pile < PILE_COUNT; ++pile) {
    json list = json::array();
    for (const CardId card : state.cards(pile)) list.push_back(card);
    piles.push_back(std::move(list));
  }
  // Starts with every card face down and changes only those that are up, so the string has one
  // letter per card even for cards on no pile.
  std::string faces(TABLE_CARD_COUNT, 'd');
  for (CardId card = 0; card < TABLE_CARD_COUNT; ++card)
    if (state.face(card) == Face::UP) faces[static_cast<std::size_t>(card)] = 'u';
  json open = json::array();
  for (const PileId zero : state.open_zero_piles()) open.push_back(zero);
  json histories = json::array();
  for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat) {
    json moves = json::array();
    for (const TableMove& move : state.history(seat)) moves.push_back(move_json(move));
    histories.push_back(std::move(moves));
  }
  // A braced list of pairs that each start with a string becomes a JSON object. Both arms of the
  // caller's choice are wrapped in json because a conditional needs one common type.
  return {{"version", SNAPSHOT_VERSION},
          {"phase", std::string(to_string(state.phase()))},
          {"caller", state.caller() ? json(*state.caller()) : json(nullptr)},
          {"piles", std::move(piles)},
          {"faces", std::move(faces)},
          {"open", std::move(open)},
          {"histories", std::move(histories)}};
}

std::string snapshot_text(const TableState& state) {
  // The library's default object sorts its keys and dump() adds no spacing, so equal tables give
  // the same bytes.
  return snapshot_of(state).dump();
}

SnapshotReading read_snapshot(const json& document) {
  return SnapshotReader(document).read();
}

SnapshotReading read_snapshot_text(std::string_view bytes) {
  // Tested before parsing, so an overlong text costs no parsing work.
  if (bytes.size() > SNAPSHOT_MAX_BYTES)
    return {std::nullopt, "it is longer than " + std::to_string(SNAPSHOT_MAX_BYTES) + " bytes"};
  std::string fault;
  const std::optional<json> document = parse_json(bytes, &fault);
  if (!document) return {std::nullopt, "it is not JSON (" + fault + ")"};
  // The reading owns its state and reason, so the parsed document can go when this returns.
  return read_snapshot(*document);
}

}  // namespace vorlin::model
