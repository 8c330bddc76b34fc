/*
 * Checks how the piles of a card table list, accept, refuse and animate cards. The tests fill the
 * piles of one seat, call the pile methods directly and compare the pile's list, the move
 * manager's queue and the cards' positions. Asking for a deal or offering a card in play only
 * queues a record and leaves the lists alone, whereas landing, flipping and popping change the
 * lists at once and let the motion follow. Time moves on when a test calls run or frame, so what a
 * method does immediately can be told apart from what it finishes later.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/render/label_3d.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/time/task.hpp"
#include "engine/time/tween.hpp"
#include "game/table/pile_view.hpp"
#include "tests/support/table_fixture.hpp"

using namespace vorlin;
using vorlin::test::Seat;
using vorlin::test::TableFixture;

namespace {

class PileTest : public TableFixture {
 protected:
  // The seat's name returns in the expected clients and node paths of the records below, so
  // renaming it breaks those checks.
  PileTest() : seat(add_seat("Hand1")) {}

  // A pile of `count` cards, bottom first, every one different.
  std::vector<CardBody*> fill(Pile& pile, int count) {
    // Card i gets colour i / 10 and number i % 10, so card 12 has colour 1 and number 2. The
    // result runs from bottom to top: front() is the deepest card and back() the top one. Faces
    // differ within one call only, since the next call starts at colour 0 and number 0 again.
    std::vector<CardBody*> made;
    for (int i = 0; i < count; ++i) {
      made.push_back(&add_card(seat, Colour(i / 10), i % 10));
      stack(pile, {made.back()});
    }
    return made;
  }

  Seat& seat;
};

TEST_F(PileTest, EachKindStartsWithItsDefaults) {
  struct Case {
    Pile* pile;
    bool can_enter, can_click;
    double lay_offset;
    bool last_pickable;
  };
  // One pile of each kind, with the values in the order of the struct's fields. Of these, only the
  // wood pile lets dragged cards enter and lays them with an offset, and only the deal pile
  // answers clicks.
  const Case cases[] = {
      {seat.wood[0], true, false, 0.1, true},    {seat.score, false, false, 0.0, true},
      {mat->piles[0], false, false, 0.0, false}, {seat.deal, false, true, 0.0, false},
      {seat.active, false, false, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pile->get_path());
    EXPECT_EQ(c.pile->can_enter, c.can_enter);
    EXPECT_EQ(c.pile->can_click, c.can_click);
    EXPECT_DOUBLE_EQ(c.pile->lay_offset, c.lay_offset);
    EXPECT_EQ(c.pile->last_pickable, c.last_pickable);
    // Pointer input starts switched off on all of these piles, which is why the pointer tests
    // further down switch it on by hand.
    EXPECT_FALSE(c.pile->pointer_enabled);
    EXPECT_TRUE(c.pile->can_lay);
    EXPECT_FALSE(c.pile->dealing_cards);
  }
  EXPECT_TRUE(seat.score->count_label().visible());
  EXPECT_EQ(seat.score->count_label().text(), "0");
  EXPECT_FALSE(seat.wood[0]->count_label().visible());
}

TEST_F(PileTest, DealTakesUpToThreeAndReturnsTheDeepestTaken) {
  struct Case {
    int cards;
    int taken;
    int returned;  // index in the pile, bottom first
  };
  // With seven cards the indices are 0 to 6; the top three are 6, 5 and 4, so the deepest taken is
  // 4. With two cards or one, the whole pile is taken and the deepest is index 0.
  for (const Case c : {Case{7, 3, 4}, Case{2, 2, 0}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.cards);
    // All cases share one seat, so cards left from the case before would spoil the counts.
    vorlin::test::empty_pile(*seat.deal);
    const std::vector<CardBody*> cards = fill(*seat.deal, c.cards);
    manager->move_queue.clear();

    // The record is queued before the task first waits, so it can be checked without running any
    // time.
    TaskOf<CardBody*> deal = seat.deal->deal_cards();
    ASSERT_EQ(manager->move_queue.size(), 1u);
    const MoveStamp& record = *manager->move_queue.back();
    EXPECT_EQ(record.move_type, MoveType::DEAL);
    EXPECT_EQ(record.taken_amt, c.taken);
    // A deal names no card: the number taken and the two piles describe the whole move.
    EXPECT_EQ(record.card_path, "");
    EXPECT_EQ(record.client, "Hand1");
    EXPECT_EQ(record.from_pile_path, "/root/main/Hands/Hand1/CardPile");
    EXPECT_EQ(record.to_pile_path, "/root/main/Hands/Hand1/CardPileActive");
    EXPECT_FALSE(record.is_beginning);
    // The cards stay listed until the record is applied.
    EXPECT_EQ(seat.deal->cards.size(), size_t(c.cards));
    EXPECT_TRUE(seat.deal->dealing_cards);
    EXPECT_TRUE(seat.deal->spinner_shown());

    // The record is dropped without being applied. The task must still finish by time alone, give
    // back the deepest card and lift the busy state.
    manager->move_queue.clear();
    run(0.6);
    ASSERT_TRUE(deal.done());
    EXPECT_EQ(deal.result(), cards[c.returned]);
    EXPECT_FALSE(seat.deal->dealing_cards);
    EXPECT_FALSE(seat.deal->spinner_shown());
  }
}

TEST_F(PileTest, EmptyDealPileAsksForTheTurnOverAndWithdrawsTheOffer) {
  std::vector<bool> reverse_offers;
  seat.deal->toggle_reverse.connect([&](bool shown) { reverse_offers.push_back(shown); });

  // The same call on an empty pile queues a different record: from the active pile back to the
  // deal pile, with no cards counted. It does so here even though the active pile is empty too.
  TaskOf<CardBody*> deal = seat.deal->deal_cards();
  ASSERT_EQ(manager->move_queue.size(), 1u);
  const MoveStamp& record = *manager->move_queue.back();
  EXPECT_EQ(record.move_type, MoveType::REV_DEAL);
  EXPECT_EQ(record.from_pile_path, seat.active->get_path());
  EXPECT_EQ(record.to_pile_path, seat.deal->get_path());
  EXPECT_EQ(record.taken_amt, 0);
  manager->move_queue.clear();

  // The offer is withdrawn after a delay, not with the request: nothing has been sent after 0.25
  // seconds, and a single false has arrived by 0.35.
  run(0.25);
  EXPECT_TRUE(reverse_offers.empty());
  run(0.1);
  EXPECT_EQ(reverse_offers, std::vector<bool>{false});
  run(0.6);
  ASSERT_TRUE(deal.done());
  EXPECT_EQ(deal.result(), nullptr);
}

TEST_F(PileTest, SecondDealWhileOneRunsIsRefused) {
  fill(*seat.deal, 5);
  TaskOf<CardBody*> first = seat.deal->deal_cards();
  // All five cards are still listed, because the first record has not been applied, so it is the
  // running deal and not a lack of cards that refuses this call. The refusal comes back as a
  // finished task holding null.
  TaskOf<CardBody*> second = seat.deal->deal_cards();
  EXPECT_TRUE(second.done());
  EXPECT_EQ(second.result(), nullptr);
  EXPECT_EQ(manager->move_queue.size(), 1u);
}

// Whatever road a card takes, it is listed by exactly one pile: each verb that lists it takes it
// off the pile that listed it before, and keeps its last pile and the counts in step.
TEST_F(PileTest, TheVerbsKeepEveryCardOnExactlyOnePile) {
  const std::vector<CardBody*> cards = fill(*seat.deal, 4);
  // No take is needed beforehand: push_top removes the card from the deal pile itself. Listing it
  // without that would leave the card on two piles.
  seat.active->push_top(*cards[3]);
  EXPECT_EQ(seat.deal->cards.size(), 3u);
  EXPECT_EQ(cards[3]->last_pile, seat.active);
  seat.wood[0]->insert_bottom(*cards[3]);
  EXPECT_TRUE(seat.active->cards.empty());
  EXPECT_EQ(seat.wood[0]->cards, std::vector<CardBody*>{cards[3]});

  // The top three, from the top down, each onto the other pile: the deepest ends on top there.
  EXPECT_EQ(seat.deal->move_top(5, *seat.active),
            (std::vector<CardBody*>{cards[2], cards[1], cards[0]}));
  // Five were asked for and three were there: move_top moves what it finds and does not fail on
  // the shortfall.
  EXPECT_TRUE(seat.deal->cards.empty());
  EXPECT_EQ(seat.active->cards, (std::vector<CardBody*>{cards[2], cards[1], cards[0]}));
  EXPECT_EQ(seat.active->card_count, 3);
  // The verbs move the scene alone; whether the top card may be picked up is the model's word.
  EXPECT_EQ(cards[0]->pickable, manager->may_pick_up(*cards[0]));
  EXPECT_FALSE(seat.deal->take(*cards[0])) << "not listed there";
  EXPECT_TRUE(seat.active->take(*cards[0]));
  EXPECT_EQ(seat.active->card_count, 2);
}

TEST_F(PileTest, OnlyTheTopCardIsPickableWhereCardsMayBeTaken) {
  const std::vector<CardBody*> wood = fill(*seat.wood[0], 3);
  EXPECT_FALSE(wood[0]->pickable);
  EXPECT_FALSE(wood[1]->pickable);
  EXPECT_TRUE(wood[2]->pickable);
  EXPECT_EQ(seat.wood[0]->card_count, 3);

  for (Pile* pile : {seat.deal, mat->piles[0]}) {
    CardBody& card = add_card(seat, BLUE, 0);
    // The flag is set by hand first, so the check proves that stacking on these piles clears it,
    // and not merely that it was never set.
    card.set_pickable(true);
    stack(*pile, {&card});
    EXPECT_FALSE(card.pickable) << pile->get_path();
  }
  const std::vector<CardBody*> deal = fill(*seat.deal, 2);
  // One card came from the loop above and two from this fill.
  EXPECT_EQ(seat.deal->count_label().text(), "3");
}

TEST_F(PileTest, EmptyScorePileReportsAtEveryRecalculation) {
  int reports = 0;
  seat.score->out_of_cards.connect([&] { ++reports; });
  // Removing from an empty pile gives null but still recalculates, and each recalculation of an
  // empty pile reports, not just the one in which the pile runs out.
  EXPECT_EQ(seat.score->remove_card(), nullptr);
  EXPECT_EQ(reports, 1);
  seat.score->recalculate_pickable();
  EXPECT_EQ(reports, 2);

  const std::vector<CardBody*> cards = fill(*seat.score, 2);
  // Reset after filling, so that only the two removals are counted. The first takes the top card
  // and leaves one, which reports nothing; the second takes the named card and empties the pile.
  reports = 0;
  EXPECT_EQ(seat.score->remove_card(), cards[1]);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(seat.score->remove_card(cards[0]), cards[0]);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(seat.score->count_label().text(), "0");
}

TEST_F(PileTest, TryAddCardBuildsTheRecordFromTheCardsLastPile) {
  CardBody& six = add_card(seat, RED, 6);
  stack(*seat.wood[1], {&six});
  CardBody& five = add_card(seat, GREEN, 5);
  stack(*seat.active, {&five});

  // A green five goes on a red six. The card is only offered here: the record takes its origin
  // from the card's last pile, which stacking set to the active pile.
  EXPECT_TRUE(seat.wood[1]->try_add_card(&five, MoveType::PILE_MOVE));
  ASSERT_EQ(manager->move_queue.size(), 1u);
  const MoveStamp& record = *manager->move_queue.back();
  EXPECT_EQ(record.card_path, five.get_path());
  EXPECT_EQ(record.client, "Hand1");
  EXPECT_EQ(record.from_pile_path, seat.active->get_path());
  EXPECT_EQ(record.to_pile_path, seat.wood[1]->get_path());
  EXPECT_EQ(record.move_type, MoveType::PILE_MOVE);
  EXPECT_EQ(record.timestamp, now);

  // A card of the opening deal is laid at once, since every peer deals it itself.
  CardBody& loose = add_card(seat, BLUE, 3);
  // The last argument marks the opening deal. The card skips the queue, whose size stays at one,
  // and is listed by the pile straight away.
  EXPECT_TRUE(seat.score->try_add_card(&loose, MoveType::DEAL, true));
  EXPECT_EQ(manager->move_queue.size(), 1u);
  EXPECT_EQ(seat.score->cards, std::vector<CardBody*>{&loose});
  EXPECT_FALSE(seat.score->try_add_card(&five, MoveType::PILE_MOVE))
      << "a card whose record waits is not offered twice";
}

TEST_F(PileTest, TryAddCardRefusesWithoutQueueing) {
  CardBody& six = add_card(seat, RED, 6);
  stack(*seat.wood[0], {&six});
  CardBody& flying = add_card(seat, GREEN, 5);
  // Apart from this flag the green five would be accepted on the red six, as in the test before,
  // so the refusal below is due to the motion alone.
  flying.tweening = true;
  CardBody& same_animal = add_card(seat, BLUE, 5);

  // The four refusals in turn: no card at all, a card already on this pile, a card still in
  // motion, and a blue five that does not fit the red six although its number is one lower.
  EXPECT_FALSE(seat.wood[0]->try_add_card(nullptr, MoveType::PILE_MOVE));
  EXPECT_FALSE(seat.wood[0]->try_add_card(&six, MoveType::PILE_MOVE));
  EXPECT_FALSE(seat.wood[0]->try_add_card(&flying, MoveType::PILE_MOVE));
  EXPECT_FALSE(seat.wood[0]->try_add_card(&same_animal, MoveType::PILE_MOVE));
  EXPECT_TRUE(manager->move_queue.empty());
}

TEST_F(PileTest, LandingRefusesOthersUntilItEndsExceptDuringTheOpening) {
  CardBody& first = add_card(seat, YELLOW, 4);
  CardBody& second = add_card(seat, BLUE, 8);

  // The card is listed and counted as soon as the landing starts, before its flight ends. Until
  // then the pile is closed and shows its spinner.
  Task landing = seat.score->_move_card(first.get_path(), 0, false);
  EXPECT_EQ(seat.score->cards.back(), &first);
  EXPECT_EQ(seat.score->card_count, 1);
  EXPECT_FALSE(seat.score->can_lay);
  EXPECT_TRUE(seat.score->spinner_shown());
  EXPECT_FALSE(seat.score->try_add_check(&second));
  run(0.7);
  EXPECT_TRUE(landing.done());
  EXPECT_TRUE(seat.score->can_lay);
  EXPECT_FALSE(seat.score->spinner_shown());
  EXPECT_EQ(first.last_pile, seat.score);

  CardBody& third = add_card(seat, RED, 2);
  // The last argument marks the opening, during which the pile stays open, so further cards can be
  // accepted while this one is still in flight.
  Task opening = seat.score->_move_card(second.get_path(), 0, true);
  EXPECT_TRUE(seat.score->can_lay);
  EXPECT_TRUE(seat.score->try_add_check(&third));
}

TEST_F(PileTest, OverlappingLandingsKeepThePileClosedUntilTheLastEnds) {
  CardBody& first = add_card(seat, YELLOW, 4);
  CardBody& second = add_card(seat, BLUE, 8);
  CardBody& third = add_card(seat, RED, 2);
  Task early = seat.score->_move_card(first.get_path(), 0, false);
  run(0.3);
  Task late = seat.score->_move_card(second.get_path(), 0, false);
  // At 0.6 seconds the first landing is over, but the second began at 0.3 and is only halfway
  // there. If each landing simply reopened the pile at its end, the pile would open now with a
  // card still in the air.
  run(0.3);
  ASSERT_TRUE(early.done());
  EXPECT_FALSE(late.done());
  EXPECT_FALSE(seat.score->can_lay);
  EXPECT_TRUE(seat.score->spinner_shown());
  EXPECT_FALSE(seat.score->try_add_check(&third));
  run(0.5);
  EXPECT_TRUE(late.done());
  EXPECT_TRUE(seat.score->can_lay);
  EXPECT_FALSE(seat.score->spinner_shown());
}

TEST_F(PileTest, SpinnerTurnsClockwiseWhileBusy) {
  CardBody& card = add_card(seat, YELLOW, 4);
  Task landing = seat.score->_move_card(card.get_path(), 0, false);
  const double before = seat.score->spinner().rotation().y;
  frame(6);
  const double turned = seat.score->spinner().rotation().y - before;
  // Clockwise means a falling angle about the y axis, hence the minus sign. Six physics steps at
  // the spinner's speed give the expected turn, and the tolerance absorbs the rounding of adding
  // them up.
  EXPECT_NEAR(turned, -PileView::SPINNER_SPEED * 6 * SceneTree::PHYSICS_DT, 1e-9);
}

TEST_F(PileTest, MissingCardLandsNothing) {
  // The path leads to no card, so the task ends at once. The pile must not be left closed, since
  // no landing would follow to open it again.
  Task landing = seat.wood[0]->_move_card("/root/main/Hands/Hand1/Nobody", 0, false);
  EXPECT_TRUE(landing.done());
  EXPECT_TRUE(seat.wood[0]->cards.empty());
  EXPECT_TRUE(seat.wood[0]->can_lay);
}

TEST_F(PileTest, DraggedCardIsOfferedOnlyToPilesThePointerMayUse) {
  CardBody& six = add_card(seat, RED, 6);
  stack(*seat.wood[0], {&six});
  CardBody& five = add_card(seat, GREEN, 5);
  stack(*seat.active, {&five});
  ASSERT_TRUE(five.pickable);

  // Play has not begun on this seat yet.
  seat.wood[0]->_on_body_entered(&five);
  EXPECT_TRUE(manager->move_queue.empty());

  // From here on a refusal is no longer due to the pointer being off. The six is already listed
  // here and the seat's node is not a card, so neither may queue anything; the five then does.
  seat.wood[0]->pointer_enabled = true;
  seat.wood[0]->_on_body_entered(&six);  // already on the pile
  seat.wood[0]->_on_body_entered(seat.node);
  EXPECT_TRUE(manager->move_queue.empty());
  seat.wood[0]->_on_body_entered(&five);
  EXPECT_EQ(manager->move_queue.size(), 1u);

  // A zero pile that is not open.
  CardBody& zero = add_card(seat, BLUE, 0);
  stack(*seat.active, {&zero});
  // Neither entering nor the pointer has been enabled on this centre pile, so the queue keeps only
  // the five's record.
  mat->piles[0]->_on_body_entered(&zero);
  EXPECT_EQ(manager->move_queue.size(), 1u);
}

TEST_F(PileTest, PointerPressOnTheDealPileDeals) {
  fill(*seat.deal, 4);
  InputEvent press(MouseButtonEvent{.button = MouseButton::LEFT, .pressed = true});
  InputEvent release(MouseButtonEvent{.button = MouseButton::LEFT, .pressed = false});
  seat.deal->_on_input_event(nullptr, press, Vec3(0.0), Vec3(0.0));
  EXPECT_TRUE(manager->move_queue.empty());  // not this player's pile yet

  seat.deal->pointer_enabled = true;
  // Letting the button go must not deal, or one click would count twice.
  seat.deal->_on_input_event(nullptr, release, Vec3(0.0), Vec3(0.0));
  EXPECT_TRUE(manager->move_queue.empty());
  seat.deal->_on_input_event(nullptr, press, Vec3(0.0), Vec3(0.0));
  // This press falls into the deal started by the one before and is refused, so a double click
  // still leaves a single record.
  seat.deal->_on_input_event(nullptr, press, Vec3(0.0), Vec3(0.0));
  EXPECT_EQ(manager->move_queue.size(), 1u);
  EXPECT_TRUE(seat.deal->dealing_cards);
}

TEST_F(PileTest, ReverseFlipTurnsTheActivePileOverAsOneBlock) {
  const std::vector<CardBody*> active = fill(*seat.active, 3);
  std::vector<bool> pop_offers;
  seat.deal->toggle_pop_top.connect([&](bool shown) { pop_offers.push_back(shown); });

  // The active pile, from the bottom 0, 1, 2, becomes 2, 1, 0 on the deal pile: its former top
  // card now lies deepest. The lists and counts are right before any time has run.
  seat.deal->reverse_flip();
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{active[2], active[1], active[0]}));
  EXPECT_TRUE(seat.active->cards.empty());
  EXPECT_EQ(seat.active->card_count, 0);
  EXPECT_EQ(seat.deal->count_label().text(), "3");
  // The offer is sent once for the whole block and not once for each card.
  EXPECT_EQ(pop_offers, std::vector<bool>{true});
  for (CardBody* card : active) EXPECT_EQ(card->last_pile, seat.deal);

  run(1.5);
  // The bottom card of the active pile flew highest and lies on top.
  EXPECT_GT(active[0]->global_position().y, active[2]->global_position().y);
}

TEST_F(PileTest, PopTopNeedsTwoCards) {
  const std::vector<CardBody*> one = fill(*seat.deal, 1);
  // With a single card top and bottom are the same, so both directions return null and leave the
  // list as it was.
  EXPECT_EQ(seat.deal->pop_top(), nullptr);
  EXPECT_EQ(seat.deal->rev_pop_top(), nullptr);
  EXPECT_EQ(seat.deal->cards, one);
}

TEST_F(PileTest, PopTopSlidesTheTopCardUnderTheStack) {
  const std::vector<CardBody*> cards = fill(*seat.deal, 3);
  // Lets the motions from stacking end, so that the start position read below is one at rest.
  run(1.0);
  EXPECT_EQ(seat.deal->pop_top(), cards[2]);
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{cards[2], cards[0], cards[1]}));
  const Vec3 start = cards[2]->position();
  ASSERT_NE(cards[2]->running_motion(), nullptr);

  // The tiny extra carries the clock just past the end of the first stage, where the card stands
  // its full slide away from the pile.
  run(0.35 + 1e-6);
  EXPECT_NEAR(cards[2]->position().z, start.z - Pile::POP_SLIDE, 1e-6);
  // The second stage brings the card back in at the pile's base, and the old bottom card now rests
  // one card height above it.
  run(1.1);
  const Vec3 base = seat.deal->global_position();
  EXPECT_NEAR(glm::distance(cards[2]->global_position(), base), 0.0, 1e-6);
  EXPECT_NEAR(cards[0]->global_position().y, base.y + CardBody::HEIGHT_SIZE, 1e-6);

  // The reverse takes the bottom card back to the top, turning 2, 0, 1 into 0, 1, 2 again, so the
  // two calls undo each other.
  EXPECT_EQ(seat.deal->rev_pop_top(), cards[2]);
  EXPECT_EQ(seat.deal->cards, cards);
}

// The list changes at once, whatever the card is still doing, so that every peer's table holds
// the same cards in the same order; only the slide waits for the card's earlier motion.
TEST_F(PileTest, PopTopListsAtOnceAndSlidesOnceAnEarlierMotionEnds) {
  const std::vector<CardBody*> cards = fill(*seat.deal, 3);
  run(1.0);
  std::shared_ptr<Tween> earlier = cards[2]->create_tween();
  earlier->tween_interval(0.5);
  // The interval moves nothing; as the card's current motion it merely keeps the slide waiting for
  // half a second.
  cards[2]->set_current_motion(earlier);
  const Vec3 start = cards[2]->position();
  EXPECT_EQ(seat.deal->pop_top(), cards[2]);
  EXPECT_EQ(seat.deal->cards.front(), cards[2]);
  run(0.4);
  EXPECT_EQ(cards[2]->position(), start) << "still waiting for the earlier motion";
  // At 0.9 seconds in all, the earlier motion has been over for 0.4, so the slide must have moved
  // the card.
  run(0.5);
  EXPECT_NE(cards[2]->position(), start);
}

}  // namespace
