// The table's plain model: its rules, its moves and their reversal, its readings and its
// snapshot, without any scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "game/model/table_model.hpp"
#include "game/model/table_moves.hpp"
#include "game/model/table_reading.hpp"
#include "game/model/table_snapshot.hpp"

namespace vorlin::model {
namespace {

// Drives the table's state by hand and compares it after each step. The fixture lays cards out
// through opening moves, open_play then admits ordinary moves, and play passes them to apply_move.
// A Refusal is empty when the move went through and otherwise holds the reason, so ASSERT_FALSE on
// it means the move was accepted. The later tests build on the same state: legal moves, scores,
// the fingerprint, the snapshot and its reader, and last the TableModel that tells its listeners
// of changes. The numeric values of the colours matter, since card ids are computed from them.
enum Colour { BLUE = 0, GREEN = 1, RED = 2, YELLOW = 3 };

// The card of `colour` and `value` in seat `seat`'s deck.
CardId card(SeatIndex seat, Colour colour, int value) {
  // Ids run through seats, then colours, then values. With 40 cards to a deck and 10 values to a
  // colour, the green 4 of seat 1 is 40 + 10 + 4 = 54.
  return seat * CARDS_PER_DECK + colour * VALUES_PER_COLOR + value;
}

constexpr PileId DEAL0 = seat_pile(0, PileSlot::DEAL);
constexpr PileId ACTIVE0 = seat_pile(0, PileSlot::ACTIVE);
constexpr PileId SCORE0 = seat_pile(0, PileSlot::SCORE);
constexpr PileId WOOD0 = wood_pile(0, 0);

// A table laid out by hand through opening moves, then opened for play.
class ModelTable : public ::testing::Test {
 protected:
  // Lists the cards on the pile bottom first, as the opening would have left them.
  void lay(PileId pile, std::initializer_list<CardId> cards) {
    // An opening DEAL puts its card on top, so those cards can be applied in the order given. An
    // opening NONE slips its card under the pile, so deal cards are gathered first and applied
    // from the top down: for {a, b, c, d} the stack becomes d, c, b, a, and d ends on top as
    // listed.
    for (CardId c : cards) {
      const TableMove move{
          .type = kind_of(pile) == PILE_TYPE::DEAL ? MoveType::NONE : MoveType::DEAL,
          .card = c,
          .to = pile,
          .opening = true};
      if (move.type == MoveType::NONE) {
        // A NONE puts its card at the bottom; lay the deal pile from its top down.
        deal_stack.insert(deal_stack.begin(), c);
      } else {
        ASSERT_FALSE(apply_opening(state, move));
      }
    }
    // Runs only for a deal pile; for other piles the stack stayed empty.
    for (CardId c : deal_stack)
      ASSERT_FALSE(
          apply_opening(state, {.type = MoveType::NONE, .card = c, .to = pile, .opening = true}));
    // The stack is a member, so cards left in it would be dealt again by the next call.
    deal_stack.clear();
  }
  Refusal play(TableMove move) {
    // apply_move can change the move it is given, such as lowering taken to the number of cards
    // really turned. Keeping that copy in last lets a test undo exactly what happened.
    last = move;
    return apply_move(state, last);
  }
  static TableMove pile_move(CardId c, PileId from, PileId to) {
    // The seat is taken from the card's owner, so a case in which a seat moves another seat's card
    // has to spell its move out.
    return {.type = MoveType::PILE_MOVE, .seat = owner_of(c), .card = c, .from = from, .to = to};
  }
  static TableMove zero_move(CardId c, PileId from, PileId to) {
    return {.type = MoveType::CENTER_ZERO, .seat = owner_of(c), .card = c, .from = from, .to = to};
  }
  static TableMove undo(TableMove move) {
    // Works on a copy, so the forward move can be played again afterwards.
    move.reverse = true;
    return move;
  }

  TableState state;
  TableMove last;
  std::vector<CardId> deal_stack;
};

TEST_F(ModelTable, PlayWaitsForTheOpeningAndStopsAtTheRoundsEnd) {
  lay(ACTIVE0, {card(0, BLUE, 0)});
  // Until open_play is called the move is refused, although the same move passes right after it.
  EXPECT_EQ(play(zero_move(card(0, BLUE, 0), ACTIVE0, zero_pile(0))),
            "the seats have not all been dealt yet");
  // A round may be ended by force while the decks are still dealt.
  open_play(state);
  ASSERT_FALSE(play(zero_move(card(0, BLUE, 0), ACTIVE0, zero_pile(0))));
  ASSERT_FALSE(play({.type = MoveType::ROUND_OVER, .seat = 1}));
  EXPECT_EQ(state.phase(), Phase::OVER);
  // This ROUND_OVER named no source pile, so it ended the round without a caller. A seat that
  // calls the round names its empty score pile and is remembered.
  EXPECT_EQ(state.caller(), std::nullopt);
  // The end of the round also bars taking moves back, not just new ones.
  EXPECT_EQ(play(undo(zero_move(card(0, BLUE, 0), ACTIVE0, zero_pile(0)))), "the round is over");
}

TEST_F(ModelTable, RefusesWhatTheRulesForbidWithTheirReason) {
  // One value lower is not enough for the laying rule: this blue 5 is refused on the red 6, while
  // the legal-moves test passes a green 4 on a blue 5.
  lay(ACTIVE0, {card(0, BLUE, 5)});
  lay(WOOD0, {card(0, RED, 6)});
  lay(wood_pile(0, 1), {card(0, GREEN, 6)});
  lay(seat_pile(1, PileSlot::ACTIVE), {card(1, GREEN, 4)});
  lay(DEAL0, {card(0, YELLOW, 1)});
  lay(SCORE0, {card(0, BLUE, 9)});
  open_play(state);
  // A refused move must change nothing, neither piles nor histories, so the state is compared with
  // this copy after each case. That also lets the cases share one table.
  const TableState before = state;
  const struct {
    TableMove move;
    const char* reason;
  } cases[] = {
      {pile_move(card(0, BLUE, 5), ACTIVE0, WOOD0), "the laying rule refuses the card there"},
      {pile_move(card(0, BLUE, 5), ACTIVE0, zero_pile(0)),
       "its destination is neither its own wood pile nor an open zero pile"},
      {pile_move(card(0, BLUE, 5), ACTIVE0, wood_pile(1, 0)),
       "its destination is neither its own wood pile nor an open zero pile"},
      {{.type = MoveType::PILE_MOVE,
        .seat = 1,
        .card = card(0, BLUE, 5),
        .from = ACTIVE0,
        .to = wood_pile(0, 1)},
       "the card is another seat's"},
      {pile_move(card(0, YELLOW, 1), DEAL0, wood_pile(0, 2)), "no card is played from a DEAL pile"},
      {pile_move(card(0, RED, 6), ACTIVE0, wood_pile(0, 2)),
       "the card is not on top of its source pile"},
      {zero_move(card(0, BLUE, 5), ACTIVE0, zero_pile(0)), "only a 0 opens a zero pile"},
      {{.type = MoveType::DEAL, .seat = 0, .from = DEAL0, .to = WOOD0},
       "its destination is not the deal pile's active pile"},
      {{.type = MoveType::REV_DEAL, .seat = 0, .from = ACTIVE0, .to = DEAL0},
       "the deal pile still holds cards"},
      {{.type = MoveType::POP_TOP, .seat = 1, .from = DEAL0, .to = DEAL0},
       "its destination pile is another seat's"},
      {{.type = MoveType::POP_TOP, .seat = 0, .to = DEAL0}, "its source is not its deal pile"},
      {{.type = MoveType::POP_TOP, .seat = 0, .from = ACTIVE0, .to = DEAL0},
       "its source is not its deal pile"},
      // Fields a kind does not read are kept in the seat's history, so they too must name
      // nothing or something at this table.
      {{.type = MoveType::POP_TOP, .seat = 0, .card = UNKNOWN_ID, .from = DEAL0, .to = DEAL0},
       "it names something that is not at this table"},
      {{.type = MoveType::REV_DEAL, .seat = 0, .card = UNKNOWN_ID, .from = ACTIVE0, .to = DEAL0},
       "it names something that is not at this table"},
      {{.type = MoveType::ROUND_OVER, .seat = 0, .card = UNKNOWN_ID},
       "it names something that is not at this table"},
      {pile_move(card(0, BLUE, 5), ACTIVE0, UNKNOWN_ID),
       "it names something that is not at this table"},
      {{.type = MoveType::ROUND_OVER, .seat = 0, .from = SCORE0},
       "the seat's score pile still holds cards"},
      {{.type = MoveType::PILE_MOVE,
        .seat = UNKNOWN_ID,
        .card = card(0, BLUE, 5),
        .from = ACTIVE0,
        .to = wood_pile(0, 1)},
       "it names no seat of this table"},
      {{.type = MoveType::DEAL, .seat = 0, .card = card(0, YELLOW, 1), .from = DEAL0, .to = WOOD0},
       "it is an opening record, which every peer makes itself"},
      {undo(pile_move(card(0, BLUE, 5), ACTIVE0, wood_pile(0, 1))),
       "the seat has no move to take back"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(play(c.move), c.reason) << "move " << to_string(c.move.type);
    EXPECT_EQ(state, before);
  }
  // A score pile that is empty once play is open may call the round, but only its own seat.
  EXPECT_EQ(play({.type = MoveType::ROUND_OVER, .seat = 1, .from = SCORE0}),
            "its source pile is another seat's");
  // Seat 1 was given no score cards, so its score pile is empty and the call is accepted.
  EXPECT_FALSE(
      play({.type = MoveType::ROUND_OVER, .seat = 1, .from = seat_pile(1, PileSlot::SCORE)}));
  EXPECT_EQ(state.caller(), 1);
}

TEST_F(ModelTable, ZeroPilesOpenInOrderAndAnUndoneZeroClosesItsPile) {
  lay(ACTIVE0, {card(0, GREEN, 0)});
  lay(WOOD0, {card(0, BLUE, 0)});
  lay(seat_pile(2, PileSlot::ACTIVE), {card(2, RED, 0)});
  lay(wood_pile(2, 0), {card(2, RED, 1)});
  open_play(state);
  ASSERT_FALSE(play(zero_move(card(0, BLUE, 0), WOOD0, zero_pile(0))));
  // Two seats lay a 0 for the same next pile: the second finds it taken.
  ASSERT_FALSE(play(zero_move(card(2, RED, 0), seat_pile(2, PileSlot::ACTIVE), zero_pile(1))));
  // Seat 2 has just opened pile 1, so the next in order is pile 2 and seat 0 comes too late.
  EXPECT_EQ(play(zero_move(card(0, GREEN, 0), ACTIVE0, zero_pile(1))),
            "the next zero pile to open is another one");
  // A red 1 of another seat goes onto the red 0.
  ASSERT_FALSE(play(pile_move(card(2, RED, 1), wood_pile(2, 0), zero_pile(1))));
  // A refused move never enters the history: the last move of seat 0 is still its blue 0, so this
  // undo does not match.
  EXPECT_EQ(play(undo(zero_move(card(0, GREEN, 0), ACTIVE0, zero_pile(1)))),
            "it is not the seat's last move");
  // Seat 0 takes its blue 0 back: the first pile closes and is the next to open again.
  ASSERT_FALSE(play(undo(zero_move(card(0, BLUE, 0), WOOD0, zero_pile(0)))));
  EXPECT_EQ(state.top(WOOD0), card(0, BLUE, 0));
  EXPECT_FALSE(state.is_open(zero_pile(0)));
  EXPECT_EQ(state.next_zero_pile(), zero_pile(0));
  ASSERT_FALSE(play(zero_move(card(0, GREEN, 0), ACTIVE0, zero_pile(0))));
  // Open piles are listed in the order they were opened, not by number: pile 1 stayed open while
  // pile 0 closed and opened again.
  EXPECT_EQ(std::vector<PileId>(state.open_zero_piles().begin(), state.open_zero_piles().end()),
            (std::vector<PileId>{zero_pile(1), zero_pile(0)}));
  EXPECT_TRUE(check_bookkeeping(state, false).empty());
}

// A table laid out directly: a card set on top of a pile face up, or off the table, and a zero
// pile opened only in its turn.
TEST_F(ModelTable, CardsLaidOutDirectlyKeepTheBookkeeping) {
  lay(WOOD0, {card(0, BLUE, 3)});
  // The card already lies on the wood pile, and laying it out elsewhere must take it off there
  // first, or it would be in two piles.
  ASSERT_FALSE(lay_out(state, card(0, BLUE, 3), ACTIVE0));
  EXPECT_TRUE(state.cards(WOOD0).empty());
  EXPECT_EQ(state.top(ACTIVE0), card(0, BLUE, 3));
  EXPECT_EQ(state.face(card(0, BLUE, 3)), Face::UP);
  EXPECT_EQ(lay_out(state, card(0, BLUE, 0), zero_pile(1)),
            "zero piles open only in their opening order");
  ASSERT_FALSE(lay_out(state, card(0, BLUE, 0), zero_pile(0)));
  EXPECT_TRUE(state.is_open(zero_pile(0)));
  EXPECT_EQ(state.next_zero_pile(), zero_pile(1));
  // No destination means off the table: the card then belongs to no pile.
  ASSERT_FALSE(lay_out(state, card(0, BLUE, 3), std::nullopt));
  EXPECT_FALSE(state.pile_of(card(0, BLUE, 3)));
  EXPECT_TRUE(state.cards(ACTIVE0).empty());
  // Unknown ids are refused with a reason rather than used as an index; EXPECT_TRUE here means
  // refused.
  EXPECT_TRUE(lay_out(state, UNKNOWN_ID, WOOD0));
  EXPECT_TRUE(lay_out(state, card(0, RED, 2), UNKNOWN_ID));
}

TEST_F(ModelTable, TurnsOfTheDealPileAndTheirUndoKeepTheOrder) {
  const CardId a = card(0, RED, 1), b = card(0, RED, 2), c = card(0, RED, 3), d = card(0, RED, 4);
  lay(DEAL0, {a, b, c, d});  // d on top
  lay(ACTIVE0, {card(0, RED, 9)});
  open_play(state);
  const TableState before = state;
  // The cards go over one at a time from the top: d, then c, then b. They land reversed on the 9,
  // with b on top and a left alone in the deal pile.
  ASSERT_FALSE(play({.type = MoveType::DEAL, .seat = 0, .from = DEAL0, .to = ACTIVE0, .taken = 3}));
  EXPECT_EQ(last.taken, 3);
  EXPECT_EQ(std::vector<CardId>(state.cards(ACTIVE0).begin(), state.cards(ACTIVE0).end()),
            (std::vector<CardId>{card(0, RED, 9), d, c, b}));
  EXPECT_EQ(state.face(b), Face::UP);
  ASSERT_FALSE(play(undo(last)));
  EXPECT_EQ(state, before);

  // A turn of the last card moves one, and its undo takes back exactly that one.
  ASSERT_FALSE(play({.type = MoveType::DEAL, .seat = 0, .from = DEAL0, .to = ACTIVE0, .taken = 3}));
  // Three cards are asked for but only a is left, so taken comes back as 1. An undo that trusted
  // the 3 would pull c and b back as well.
  ASSERT_FALSE(play({.type = MoveType::DEAL, .seat = 0, .from = DEAL0, .to = ACTIVE0, .taken = 3}));
  EXPECT_EQ(last.taken, 1);
  const TableState after_one = state;
  ASSERT_FALSE(play(undo(last)));
  EXPECT_EQ(state.cards(DEAL0).size(), 1u);
  // The 9 and the three cards of the first turn stay; only a has gone back.
  EXPECT_EQ(state.cards(ACTIVE0).size(), 4u);
  ASSERT_FALSE(play({.type = MoveType::DEAL, .seat = 0, .from = DEAL0, .to = ACTIVE0, .taken = 1}));
  // Asking for 1 outright gives the same state as asking for 3 with one card left, as the history
  // keeps the real count.
  EXPECT_EQ(state, after_one);

  // The turn back puts the active pile face down on the deal pile, its bottom card on top; its
  // undo lays them out again as they were.
  const TableState turned = state;
  ASSERT_FALSE(play({.type = MoveType::REV_DEAL, .seat = 0, .from = ACTIVE0, .to = DEAL0}));
  EXPECT_TRUE(state.cards(ACTIVE0).empty());
  // The active pile read 9, d, c, b, a from the bottom. Turned over as a whole, its bottom card
  // comes out on top.
  EXPECT_EQ(state.top(DEAL0), card(0, RED, 9));
  EXPECT_EQ(state.face(card(0, RED, 9)), Face::DOWN);
  ASSERT_FALSE(play(undo(last)));
  EXPECT_EQ(state, turned);
}

TEST_F(ModelTable, PopTopSendsTheTopCardUnderAndBack) {
  const CardId a = card(0, RED, 1), b = card(0, RED, 2), c = card(0, RED, 3);
  lay(DEAL0, {a, b, c});
  open_play(state);
  const TableMove pop{.type = MoveType::POP_TOP, .seat = 0, .from = DEAL0, .to = DEAL0};
  ASSERT_FALSE(play(pop));
  // Piles list their bottom card first: c has gone from the top to the bottom, and b is now on
  // top.
  EXPECT_EQ(std::vector<CardId>(state.cards(DEAL0).begin(), state.cards(DEAL0).end()),
            (std::vector<CardId>{c, a, b}));
  // The undo needs no record of which card moved: it lifts the bottom card back to the top. The
  // history is then empty again, as the move is removed and not followed by a second entry.
  ASSERT_FALSE(play(undo(pop)));
  EXPECT_EQ(state.top(DEAL0), c);
  EXPECT_TRUE(state.history(0).empty());
}

TEST_F(ModelTable, LegalMovesAreExactlyThoseTheRulesPass) {
  lay(DEAL0, {card(0, RED, 7)});
  lay(ACTIVE0, {card(0, YELLOW, 0)});
  lay(WOOD0, {card(0, BLUE, 5)});
  lay(wood_pile(0, 1), {card(0, GREEN, 4)});
  lay(SCORE0, {card(0, BLUE, 9)});
  open_play(state);
  const std::vector<TableMove> moves = legal_moves(state, 0);
  // Compares whole moves, so the seat, the piles and the taken count must match too. With one card
  // in the deal pile the listed DEAL has taken = 1.
  auto has = [&](const TableMove& m) {
    return std::find(moves.begin(), moves.end(), m) != moves.end();
  };
  EXPECT_TRUE(has(zero_move(card(0, YELLOW, 0), ACTIVE0, zero_pile(0))));
  EXPECT_TRUE(has(pile_move(card(0, GREEN, 4), wood_pile(0, 1), WOOD0)));
  EXPECT_TRUE(has(pile_move(card(0, BLUE, 9), SCORE0, wood_pile(0, 2))));
  EXPECT_TRUE(has({.type = MoveType::DEAL, .seat = 0, .from = DEAL0, .to = ACTIVE0, .taken = 1}));
  EXPECT_TRUE(has({.type = MoveType::POP_TOP, .seat = 0, .from = DEAL0, .to = DEAL0}));
  for (const TableMove& m : moves) {
    // Each move is tried on a fresh copy, since the list holds for this one state and a played
    // move could make the next one illegal.
    TableState copy = state;
    TableMove tried = m;
    EXPECT_FALSE(apply_move(copy, tried)) << to_string(m.type);
    EXPECT_EQ(m.seat, 0);
  }
  // Nothing the rules pass is missing: every card moved to every pile, each legal one listed, and
  // a card's own moves are exactly its share of the seat's.
  for (const CardId c : {card(0, RED, 7), card(0, YELLOW, 0), card(0, BLUE, 5), card(0, GREEN, 4),
                         card(0, BLUE, 9)}) {
    std::vector<TableMove> own;
    std::copy_if(moves.begin(), moves.end(), std::back_inserter(own),
                 [&](const TableMove& m) { return m.card == c; });
    // The DEAL and POP_TOP moves name no card and so fall outside each card's share. Comparing the
    // vectors also requires the same order in both lists.
    EXPECT_EQ(legal_moves_of(state, c), own) << c;
    for (PileId to = 0; to < PILE_COUNT; ++to)
      for (const MoveType type : {MoveType::PILE_MOVE, MoveType::CENTER_ZERO}) {
        const TableMove m{.type = type, .seat = 0, .card = c, .from = *state.pile_of(c), .to = to};
        // Reads as: whatever the rules do not refuse must be in the list. Together with the loop
        // above, which shows that nothing listed is refused, this makes the two agree for card
        // moves.
        EXPECT_TRUE(refuse_forward(state, m) || has(m)) << c << " to " << to;
      }
  }
  EXPECT_FALSE(is_pickable(state, card(0, RED, 7)));  // deal pile
  EXPECT_TRUE(is_pickable(state, card(0, YELLOW, 0)));
  EXPECT_TRUE(legal_moves(state, UNKNOWN_ID).empty());
  EXPECT_TRUE(legal_moves_of(state, UNKNOWN_ID).empty());
}

TEST_F(ModelTable, ScoresCountCardsOnOpenZeroPilesByOwnerAndWhatIsLeft) {
  lay(ACTIVE0, {card(0, RED, 0)});
  lay(seat_pile(1, PileSlot::ACTIVE), {card(1, RED, 1)});
  lay(SCORE0, {card(0, BLUE, 3), card(0, BLUE, 4)});
  lay(seat_pile(3, PileSlot::SCORE), {card(3, BLUE, 3)});
  open_play(state);
  ASSERT_FALSE(play(zero_move(card(0, RED, 0), ACTIVE0, zero_pile(0))));
  // Seat 1 lays its card on a pile that seat 0 opened; the point still goes to seat 1, as cards
  // count for their owner.
  ASSERT_FALSE(play(pile_move(card(1, RED, 1), seat_pile(1, PileSlot::ACTIVE), zero_pile(0))));
  const RoundScore score = score_round(state);
  EXPECT_EQ(score[0], (SeatScore{.played = 1, .left = 2}));
  EXPECT_EQ(score[1], (SeatScore{.played = 1, .left = 0}));
  EXPECT_EQ(score[2].total(), 0);
  // Seat 3 played nothing and has one card left on its score pile, which makes its total negative.
  EXPECT_EQ(score[3].total(), -1);
}

TEST_F(ModelTable, TheFingerprintReadsFacesAndHistories) {
  lay(DEAL0, {card(0, RED, 1), card(0, RED, 2)});
  open_play(state);
  const std::string start = fingerprint(state);
  EXPECT_EQ(start.size(), 16u);
  // Popping twice puts the cards back as they were, but the history tells the tables apart.
  const TableMove pop{.type = MoveType::POP_TOP, .seat = 0, .from = DEAL0, .to = DEAL0};
  ASSERT_FALSE(play(pop));
  ASSERT_FALSE(play(pop));
  // With two cards a second pop restores the order, so the fingerprints can differ only by the two
  // moves in the history.
  EXPECT_EQ(state.cards(DEAL0)[1], card(0, RED, 2));
  EXPECT_NE(fingerprint(state), start);
  // The red 2 of seat 0 has id 2 * 10 + 2 = 22 and lies face down in the deal pile.
  EXPECT_NE(fingerprint_text(state).find(" 22d"), std::string::npos) << fingerprint_text(state);
}

TEST_F(ModelTable, ASnapshotComesBackWhole) {
  for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat) {
    for (int place = 0; place < CARDS_PER_DECK; ++place)
      ASSERT_FALSE(apply_opening(state, {.type = MoveType::NONE,
                                         .card = seat * CARDS_PER_DECK + place,
                                         .to = seat_pile(seat, PileSlot::DEAL),
                                         .opening = true}));
  }
  open_play(state);
  // Plays the table into a mixed state, so that the snapshot has histories, open piles and both
  // faces to carry. Each seat makes at most one move per turn and then breaks off, because the
  // rest of its list was drawn up for the state before that move. ROUND_OVER is passed over as it
  // would end play.
  for (int turn = 0; turn < 100; ++turn)
    for (SeatIndex seat = 0; seat < SEAT_COUNT; ++seat)
      for (const TableMove& m : legal_moves(state, seat))
        if (m.type != MoveType::ROUND_OVER && m.type != MoveType::REV_DEAL) {
          // apply_move may write to its argument, and the listed move is const.
          TableMove move = m;
          ASSERT_FALSE(apply_move(state, move));
          break;
        }
  ASSERT_TRUE(check_bookkeeping(state, true).empty());
  const std::string text = snapshot_text(state);
  EXPECT_LT(text.size(), 16u * 1024u);
  const SnapshotReading read = read_snapshot_text(text);
  ASSERT_TRUE(read.state) << read.refusal;
  EXPECT_EQ(*read.state, state);
  EXPECT_EQ(fingerprint(*read.state), fingerprint(state));
}

TEST(TableSnapshot, RefusesDamagedOrHostileDocumentsWithTheirReason) {
  TableState state;
  // Each card goes under the ones before it, so in seat 0's deal pile card 0 is on top and card 39
  // at the bottom, which is index 0 of the pile's list. The cases below rely on this.
  for (CardId c = 0; c < TABLE_CARD_COUNT; ++c)
    ASSERT_FALSE(apply_opening(state, {.type = MoveType::NONE,
                                       .card = c,
                                       .to = seat_pile(owner_of(c), PileSlot::DEAL),
                                       .opening = true}));
  open_play(state);
  const nlohmann::json good = snapshot_of(state);
  // The undamaged document must be accepted, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(read_snapshot(good).state);
  const struct {
    const char* what;
    std::function<void(nlohmann::json&)> damage;
    const char* reason_part;
  } cases[] = {
      {"version", [](nlohmann::json& d) { d["version"] = 2; }, "version"},
      {"a card twice", [](nlohmann::json& d) { d["piles"][5].push_back(0); }, "listed twice"},
      {"a card missing", [](nlohmann::json& d) { d["piles"][0].erase(0); }, "listed by no pile"},
      {"no card", [](nlohmann::json& d) { d["piles"][3].push_back(160); }, "not a card"},
      {"piles short", [](nlohmann::json& d) { d["piles"].erase(39); }, "\"piles\""},
      {"faces", [](nlohmann::json& d) { d["faces"] = "x"; }, "\"faces\""},
      {"face up on deal", [](nlohmann::json& d) { d["faces"] = std::string(160, 'u'); },
       "wrong side"},
      {"open twice",
       [](nlohmann::json& d) {
         // Pile 24 is the first zero pile; naming it twice breaks the list of open piles.
         d["open"] = {24, 24};
       },
       "\"open\""},
      {"open seat pile", [](nlohmann::json& d) { d["open"] = {3}; }, "\"open\""},
      {"closed zero holds",
       [](nlohmann::json& d) {
         // Card 39 is taken from its old pile first; otherwise the reader could complain of a card
         // listed twice instead.
         d["piles"][0].erase(0);
         d["piles"][24].push_back(39);  // the deal pile's bottom card
         std::string faces = d["faces"];
         // The card is also turned face up, so that its side is not what gets the document
         // refused, but the closed pile it lies on.
         faces[39] = 'u';
         d["faces"] = faces;
       },
       "not open"},
      {"broken move",
       [](nlohmann::json& d) {
         // The other history entries here have five numbers; this one stops after three.
         d["histories"][0] = {{1, 2, 3}};
       },
       "broken move"},
      {"opening move",
       [](nlohmann::json& d) {
         d["histories"][0] = {{7, 2, 3, 0, 0}};
       },
       "broken move"},
      {"a turn back from the deal pile onto itself",
       [](nlohmann::json& d) {
         // The entry has its full five numbers and known pile ids, so its shape is sound; it is
         // refused for what it claims, a move from pile 0 to pile 0.
         d["histories"][0] = {{3, -1, 0, 0, 0}};
       },
       "no seat could have made"},
      {"another seat's card",
       [](nlohmann::json& d) {
         // Card 45 is the blue 5 of seat 1, as 40 + 5, but it stands in the history of seat 0.
         d["histories"][0] = {{0, 45, 1, 2, 0}};
       },
       "no seat could have made"},
      {"phase", [](nlohmann::json& d) { d["phase"] = "later"; }, "\"phase\""},
      {"caller while open", [](nlohmann::json& d) { d["caller"] = 1; }, "\"caller\""},
      {"not an object", [](nlohmann::json& d) { d = nlohmann::json::array(); }, "object"},
  };
  for (const auto& c : cases) {
    // Damage is done to a copy, so that one case does not carry over into the next.
    nlohmann::json damaged = good;
    c.damage(damaged);
    const SnapshotReading read = read_snapshot(damaged);
    EXPECT_FALSE(read.state) << c.what;
    EXPECT_NE(read.refusal.find(c.reason_part), std::string::npos)
        << c.what << ": " << read.refusal;
  }
  EXPECT_FALSE(read_snapshot_text("{\"version\": 1,").state);
  // One byte over the size limit.
  EXPECT_FALSE(read_snapshot_text(std::string(SNAPSHOT_MAX_BYTES + 1, ' ')).state);
  // A hundred arrays opened and none closed: the reader has to return a refusal and not throw out
  // of the test.
  EXPECT_FALSE(read_snapshot_text(std::string(100, '[')).state);
}

TEST(TableModelNotes, ListenersHearWhatWasAppliedUntilTheyLetGo) {
  TableModel model;
  std::vector<TableChange::Kind> heard;
  {
    // The subscription lives only to the end of this block, and listening ends with it. The list
    // it writes to is declared outside and so outlives it.
    TableModel::Subscription subscription = model.subscribe(
        [&](const TableModel&, const TableChange& change) { heard.push_back(change.kind); });
    ASSERT_FALSE(
        model.apply_opening({.type = MoveType::NONE, .card = 0, .to = DEAL0, .opening = true}));
    model.open_play();
    // The deal pile still holds card 0, so the turn back is refused; no note of it may reach the
    // listener.
    TableMove refused{.type = MoveType::REV_DEAL, .seat = 0, .from = ACTIVE0, .to = DEAL0};
    EXPECT_TRUE(model.apply(refused));
    TableMove pop{.type = MoveType::POP_TOP, .seat = 0, .from = DEAL0, .to = DEAL0};
    EXPECT_FALSE(model.apply(pop));
  }
  // Comes after the subscription is gone, so the reset is missing from the list of notes below
  // although it did take effect.
  model.reset();
  EXPECT_EQ(heard, (std::vector<TableChange::Kind>{TableChange::Kind::OPENING,
                                                   TableChange::Kind::PLAY_OPENED,
                                                   TableChange::Kind::APPLIED}));
  EXPECT_EQ(model.state(), TableState());
}

}  // namespace
}  // namespace vorlin::model
