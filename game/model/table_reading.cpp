/*
 * Works out a seat's candidate moves, counts the round, turns a table into text and a hash, and
 * tests its bookkeeping, all without changing the state. Candidate moves are built in a fixed
 * order and kept only when refuse_forward finds no reason against them, so legality stays decided
 * there. The hash is taken over the full text, so whatever the text leaves out cannot tell two
 * tables apart. The bookkeeping check compares the pile lists with the card index, the open zero
 * piles and the histories, and gathers every fault it meets instead of stopping at the first.
 */
#include "game/model/table_reading.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "game/model/laying_rule.hpp"
#include "game/model/table_moves.hpp"

namespace vorlin::model {

namespace {

void add_if_legal(const TableState& state, std::vector<TableMove>& moves, TableMove move) {
  if (!refuse_forward(state, move)) moves.push_back(move);
}

// A card laid where the laying rule refuses it is refused whatever else holds: passed over at
// once, without asking for the reason (most of the moves looked at are such).
bool laying_rule_refuses(const TableState& state, const TableMove& move) {
  // Stays empty when the target pile is empty, which is how lays_on learns that there is no card
  // to match.
  std::optional<CardFace> top;
  if (const std::optional<CardId> under = state.top(move.to)) top = face_of(*under);
  return !lays_on(face_of(move.card), kind_of(move.to), top);
}

// The card's moves from the top of `from`: the next zero pile, the open zero piles, the seat's
// wood piles, in that order.
void add_card_moves(const TableState& state, std::vector<TableMove>& moves, SeatIndex seat,
                    PileId from, CardId card) {
  // The type keeps TableMove's default for moves onto open zero and wood piles; only an opening
  // sets its own.
  const TableMove base{.seat = seat, .card = card, .from = from};
  // The next zero pile is by definition not open, so it cannot turn up again in the loop over the
  // open ones below.
  if (const std::optional<PileId> next = state.next_zero_pile(); next && value_of(card) == 0) {
    TableMove opening = base;
    opening.type = MoveType::CENTER_ZERO;
    opening.to = *next;
    add_if_legal(state, moves, opening);
  }
  auto add_onto = [&](PileId pile) {
    TableMove onto = base;
    onto.to = pile;
    if (!laying_rule_refuses(state, onto)) add_if_legal(state, moves, onto);
  };
  for (const PileId zero : state.open_zero_piles()) add_onto(zero);
  // `from` is not skipped: a card on a wood pile is also tried on that same pile, and the two
  // checks in add_onto decide.
  for (int nth = 0; nth < WOOD_PILES_PER_SEAT; ++nth) add_onto(wood_pile(seat, nth));
}

// FNV-1a: short, fixed, and the same on every platform.
std::uint64_t hash_of(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  // Reading bytes as unsigned char keeps values above 127 the same where plain char is signed, and
  // the unsigned multiplication wraps modulo 2^64 by definition.
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The seat is left out because the history line already names it. Kind 3 with card 12, from 4, to
// 30 and none taken gives " 3,12,4,30,0".
void write_move(std::string& text, const TableMove& move) {
  text += ' ';
  text += std::to_string(static_cast<int>(move.type));
  if (move.reverse) text += 'r';
  for (const int n : {move.card, move.from, move.to, move.taken}) {
    text += ',';
    text += std::to_string(n);
  }
}

}  // namespace

std::vector<TableMove> legal_moves_of(const TableState& state, CardId card) {
  std::vector<TableMove> moves;
  // is_card comes first because pile_of throws on an id outside the table.
  const std::optional<PileId> from = is_card(card) ? state.pile_of(card) : std::nullopt;
  if (!from || state.top(*from) != card || seat_of_pile(*from) != owner_of(card)) return moves;
  add_card_moves(state, moves, owner_of(card), *from, card);
  return moves;
}

std::vector<TableMove> legal_moves(const TableState& state, SeatIndex seat) {
  std::vector<TableMove> moves;
  if (!is_seat(seat)) return moves;
  const PileSlot played_from[] = {PileSlot::ACTIVE, PileSlot::WOOD1, PileSlot::WOOD2,
                                  PileSlot::WOOD3, PileSlot::SCORE};
  for (const PileSlot slot : played_from) {
    const PileId from = seat_pile(seat, slot);
    if (const std::optional<CardId> card = state.top(from))
      add_card_moves(state, moves, seat, from, *card);
  }
  const PileId deal = seat_pile(seat, PileSlot::DEAL);
  const PileId active = seat_pile(seat, PileSlot::ACTIVE);
  // A short deal pile gives what it has: with one card left, `turned` is 1. At 0 the turn back is
  // offered instead, so the two turns never appear together.
  const int turned = std::min<int>(CARDS_PER_DEAL, static_cast<int>(state.cards(deal).size()));
  if (turned > 0)
    add_if_legal(
        state, moves,
        {.type = MoveType::DEAL, .seat = seat, .from = deal, .to = active, .taken = turned});
  else
    add_if_legal(state, moves,
                 {.type = MoveType::REV_DEAL, .seat = seat, .from = active, .to = deal});
  add_if_legal(state, moves, {.type = MoveType::POP_TOP, .seat = seat, .from = deal, .to = deal});
  add_if_legal(
      state, moves,
      {.type = MoveType::ROUND_OVER, .seat = seat, .from = seat_pile(seat, PileSlot::SCORE)});
  return moves;
}

// Played cards are credited by owner, not by pile, so one zero pile can count for several seats. A
// seat with 3 cards played and 5 left totals -2.
RoundScore score_round(const TableState& state) {
  RoundScore score{};
  for (const PileId zero : state.open_zero_piles())
    for (const CardId card : state.cards(zero)) ++score[owner_of(card)].played;
  for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat)
    score[seat].left = static_cast<int>(state.cards(seat_pile(seat, PileSlot::SCORE)).size());
  return score;
}

// Cards run from bottom to top: card 5 face up under card 17 face down on pile 0 reads "pile 0: 5u
// 17d". Open piles keep their opening order, so the same piles opened in another order give
// another text.
std::string fingerprint_text(const TableState& state) {
  std::string text;
  for (PileId pile = 0; pile < PILE_COUNT; ++pile) {
    text += "pile " + std::to_string(pile) + ':';
    for (const CardId card : state.cards(pile)) {
      text += ' ' + std::to_string(card);
      text += state.face(card) == Face::UP ? 'u' : 'd';
    }
    text += '\n';
  }
  text += "open:";
  for (const PileId zero : state.open_zero_piles()) text += ' ' + std::to_string(zero);
  text += "\nphase " + std::string(to_string(state.phase()));
  if (state.phase() == Phase::OVER)
    text += state.caller() ? " called by seat " + std::to_string(*state.caller()) : " by force";
  text += '\n';
  for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat) {
    text += "history " + std::to_string(seat) + ':';
    for (const TableMove& move : state.history(seat)) write_move(text, move);
    text += '\n';
  }
  return text;
}

std::string fingerprint(const TableState& state) {
  // Sixteen digits and the terminating null; the format pads small hashes with leading zeros.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(hash_of(fingerprint_text(state))));
  return digits;
}

std::vector<std::string> check_bookkeeping(const TableState& state, bool every_card_stacked) {
  std::vector<std::string> problems;
  std::array<int, TABLE_CARD_COUNT> listed{};
  for (PileId pile = 0; pile < PILE_COUNT; ++pile) {
    for (const CardId card : state.cards(pile)) {
      // Such an id must not reach `listed` or the card lookups below, which are indexed by card.
      if (!is_card(card)) {
        problems.push_back("pile " + std::to_string(pile) + " lists no card of the table");
        continue;
      }
      // Testing for exactly 2 reports a card once, even when it is listed three times.
      if (++listed[card] == 2)
        problems.push_back("card " + std::to_string(card) + " is listed more than once");
      if (state.pile_of(card) != pile)
        problems.push_back("card " + std::to_string(card) + " is not indexed on pile " +
                           std::to_string(pile));
      if ((state.face(card) == Face::DOWN) != (kind_of(pile) == PILE_TYPE::DEAL))
        problems.push_back("card " + std::to_string(card) + " shows the wrong side on pile " +
                           std::to_string(pile));
    }
  }
  for (CardId card = 0; card < TABLE_CARD_COUNT; ++card) {
    // Before the decks are stacked a card may lie nowhere, so it is a fault only if the index
    // still claims a pile for it.
    if (listed[card] == 0 && (every_card_stacked || state.pile_of(card)))
      problems.push_back("card " + std::to_string(card) + " is listed by no pile");
  }
  for (int nth = 0; nth < ZERO_PILE_COUNT; ++nth) {
    const PileId zero = zero_pile(nth);
    if (!state.is_open(zero) && !state.cards(zero).empty())
      problems.push_back("zero pile " + std::to_string(nth) + " holds cards but is not open");
  }
  std::array<int, PILE_COUNT> opened{};
  for (const PileId zero : state.open_zero_piles())
    if (!is_zero_pile(zero) || ++opened[zero] == 2)
      problems.push_back("pile " + std::to_string(zero) + " is open twice or is no zero pile");
  for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat)
    for (const TableMove& move : state.history(seat))
      if (move.seat != seat || move.reverse || is_opening(move) || move.type == MoveType::REVERSE)
        problems.push_back("seat " + std::to_string(seat) + "'s history holds a move not its own");
  return problems;
}

}  // namespace vorlin::model
