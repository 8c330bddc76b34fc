#include <gtest/gtest.h>

#include "engine/io/log.hpp"
#include "engine/time/tween.hpp"
#include "tests/support/table_fixture.hpp"

using namespace vorlin;
using vorlin::test::Seat;
using vorlin::test::TableFixture;

namespace {

class MoveManagerTest : public TableFixture {
 protected:
  MoveManagerTest() : seat(add_seat("Hand1")) {}

  MoveStampRef record(MoveType type, Pile* from, Pile* to, CardBody* card = nullptr,
                      int taken_amt = 0) {
    return std::make_shared<MoveStamp>(MoveStamp{
        .client = "Hand1",
        .card_path = card ? card->get_path() : "",
        .from_pile_path = from ? from->get_path() : "",
        .to_pile_path = to ? to->get_path() : "",
        .move_type = type,
        .taken_amt = taken_amt,
    });
  }

  std::vector<CardBody*> fill(Pile& pile, int count, int first = 0) {
    std::vector<CardBody*> made;
    for (int i = first; i < first + count; ++i) {
      made.push_back(&add_card(seat, Colour(i / 10), i % 10));
      stack(pile, {made.back()});
    }
    return made;
  }

  const std::vector<MoveStampRef>& history() { return manager->processed_moves["Hand1"]; }

  Seat& seat;
};

TEST_F(MoveManagerTest, RecordsQueuedInOneFrameAreAppliedLastFirstOnePerFrame) {
  CardBody& a = add_card(seat, BLUE, 1);
  CardBody& b = add_card(seat, BLUE, 2);
  CardBody& c = add_card(seat, BLUE, 3);
  for (CardBody* card : {&a, &b, &c})
    manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, card), true);
  EXPECT_TRUE(seat.deal->cards.empty());

  frame();
  EXPECT_EQ(seat.deal->cards, std::vector<CardBody*>{&c});
  frame();
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{&b, &c}));
  frame();
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{&a, &b, &c}));
  EXPECT_EQ(a.last_pile, seat.deal);
  ASSERT_EQ(history().size(), 3u);
  EXPECT_EQ(history().front()->card_path, c.get_path());
}

TEST_F(MoveManagerTest, StepStandsStillWhileThePauseLasts) {
  CardBody& a = add_card(seat, BLUE, 1);
  tree.set_paused(true);
  manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a));
  frame(5);
  EXPECT_EQ(manager->move_queue.size(), 1u);
  tree.set_paused(false);
  frame();
  EXPECT_TRUE(manager->move_queue.empty());
  EXPECT_EQ(seat.deal->cards.size(), 1u);
}

TEST_F(MoveManagerTest, OnlineRecordsAreSentBeforeTheyAreAppliedAndOpeningRecordsNever) {
  CardBody& a = add_card(seat, BLUE, 1);
  manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a));
  EXPECT_TRUE(sent.empty());  // offline

  go_online(false);
  manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a), true);
  EXPECT_TRUE(sent.empty());
  now = 777;
  manager->add_to_process(record(MoveType::POP_TOP, seat.deal, seat.deal));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "add_online_process");
  EXPECT_EQ(sent[0].node_path, "/root/MoveManager");
  EXPECT_EQ(sent[0].peer, OnlineMatch::every_peer);
  ASSERT_EQ(sent[0].args.size(), 1u);
  EXPECT_EQ(sent[0].args[0]["ts"], 777);
  EXPECT_EQ(sent[0].args[0]["mt"], to_int(MoveType::POP_TOP));
  EXPECT_EQ(manager->move_queue.size(), 3u);
}

TEST_F(MoveManagerTest, RecordsFromPeersAreQueuedAsTheyCame) {
  go_online(false);
  CardBody& a = add_card(seat, BLUE, 1);
  MoveStampRef theirs = record(MoveType::NONE, seat.active, seat.deal, &a);
  theirs->timestamp = 4242;
  EXPECT_TRUE(
      manager->call_custom_rpc("add_online_process", nlohmann::json::array({theirs->to_dict()})));
  ASSERT_EQ(manager->move_queue.size(), 1u);
  EXPECT_EQ(*manager->move_queue.back(), *theirs);
  EXPECT_NE(manager->move_queue.back(), theirs);
  EXPECT_TRUE(sent.empty());

  // Malformed calls change nothing.
  LogCapture capture;
  EXPECT_FALSE(manager->call_custom_rpc("add_online_process", nlohmann::json::array()));
  EXPECT_TRUE(manager->call_custom_rpc("add_online_process", nlohmann::json::array({{{"ts", 1}}})));
  EXPECT_FALSE(manager->call_custom_rpc("undo_last_move", nlohmann::json::array({"Hand1"})));
  EXPECT_EQ(manager->move_queue.size(), 1u);
  EXPECT_EQ(manager->_get_custom_rpc_methods(),
            (std::vector<std::string>{"add_online_process", "reverse_process"}));
}

TEST_F(MoveManagerTest, PileMoveTakesTheCardFromItsSourceAndLandsIt) {
  CardBody& six = add_card(seat, RED, 6);
  stack(*seat.wood[0], {&six});
  CardBody& five = add_card(seat, GREEN, 5);
  CardBody& under = add_card(seat, YELLOW, 9);
  stack(*seat.active, {&under, &five});
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], &five));
  frame();
  EXPECT_EQ(seat.wood[0]->cards, (std::vector<CardBody*>{&six, &five}));
  EXPECT_EQ(seat.active->cards, std::vector<CardBody*>{&under});
  EXPECT_TRUE(under.pickable);
  EXPECT_FALSE(six.pickable);
  settle(1.0);
  EXPECT_TRUE(five.pickable);
  EXPECT_EQ(history().size(), 1u);

  // The same move again no longer fits, and a card that does not exist moves nothing.
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], &five));
  MoveStampRef ghost = record(MoveType::PILE_MOVE, seat.active, seat.wood[1]);
  ghost->card_path = "/root/main/Hands/Hand1/Gone";
  manager->add_to_process(ghost);
  settle(0.0);
  EXPECT_EQ(history().size(), 1u);
}

TEST_F(MoveManagerTest, TurnOfTheDealPileLeavesTheDeepestCardOnTop) {
  const std::vector<CardBody*> two = fill(*seat.deal, 2);
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active, nullptr, 2));
  frame();
  EXPECT_TRUE(seat.deal->cards.empty());
  EXPECT_EQ(seat.active->cards, (std::vector<CardBody*>{two[1], two[0]}));
  EXPECT_EQ(two[0]->last_pile, seat.active);

  // An empty deal pile moves nothing and the turn still counts.
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active, nullptr, 3));
  frame();
  EXPECT_EQ(seat.active->cards.size(), 2u);
  EXPECT_EQ(history().size(), 2u);
  EXPECT_EQ(history().back()->taken_amt, 0);
}

TEST_F(MoveManagerTest, TurnOverOnlyOfAnEmptyDealPile) {
  const std::vector<CardBody*> active = fill(*seat.active, 3);
  CardBody& left = add_card(seat, RED, 7);
  stack(*seat.deal, {&left});
  manager->add_to_process(record(MoveType::REV_DEAL, seat.active, seat.deal));
  frame();
  EXPECT_EQ(seat.active->cards.size(), 3u);
  EXPECT_TRUE(history().empty());

  vorlin::test::empty_pile(*seat.deal);
  manager->add_to_process(record(MoveType::REV_DEAL, seat.active, seat.deal));
  frame();
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{active[2], active[1], active[0]}));
  EXPECT_EQ(history().size(), 1u);

  // Its undo puts the cards back on the active pile in their former order.
  manager->undo_last_move("Hand1");
  settle();
  EXPECT_EQ(seat.active->cards, active);
  EXPECT_TRUE(seat.deal->cards.empty());
}

TEST_F(MoveManagerTest, HostRejectsWhatItCannotApplyAndOthersOnlyDropIt) {
  CardBody& left = add_card(seat, RED, 7);
  stack(*seat.deal, {&left});
  CardBody& zero = add_card(seat, BLUE, 0);
  struct Case {
    bool host;
    size_t sent;
  };
  for (const Case c : {Case{false, 0}, Case{true, 2}}) {
    sent.clear();
    go_online(c.host);
    MoveStampRef rev_deal = record(MoveType::REV_DEAL, seat.active, seat.deal);
    MoveStampRef wrong_zero = record(MoveType::CENTER_ZERO, seat.active, mat->piles[3], &zero);
    MoveStampRef round_over = record(MoveType::ROUND_OVER, seat.score, nullptr);
    LogCapture capture;
    EXPECT_FALSE(manager->move_stamp_move(rev_deal));
    EXPECT_FALSE(manager->move_stamp_move(wrong_zero));
    EXPECT_TRUE(manager->move_stamp_move(round_over));
    std::vector<std::string> reversed;
    for (const auto& call : sent) {
      EXPECT_EQ(call.method, "reverse_process");
      reversed.push_back(call.args[0]["tpp"]);
    }
    EXPECT_EQ(sent.size(), c.sent) << c.host;
    EXPECT_EQ(capture.lines().size(), c.sent);
    for (const auto& line : capture.lines()) EXPECT_EQ(line.text, "reverse process");
    if (c.host) {
      EXPECT_EQ(reversed,
                (std::vector<std::string>{seat.deal->get_path(), mat->piles[3]->get_path()}));
    }
  }
  EXPECT_EQ(mat->pile_idx, 0);
}

TEST_F(MoveManagerTest, RoundOverEndsTheRoundForTheCallingSeat) {
  go_online(true);
  manager->add_to_process(record(MoveType::ROUND_OVER, seat.score, nullptr), true);
  frame();
  EXPECT_EQ(table->round_over_seats, std::vector<Node*>{seat.node});
  EXPECT_EQ(history().size(), 1u);
  EXPECT_TRUE(sent.empty());
}

TEST_F(MoveManagerTest, PopTopJoinsTheHistoryWhenItsMotionIsOver) {
  const std::vector<CardBody*> cards = fill(*seat.deal, 3);
  settle(1.0);
  std::vector<bool> pop_offers;
  seat.deal->toggle_pop_top.connect([&](bool shown) { pop_offers.push_back(shown); });
  // The top card is still finishing an earlier motion.
  std::shared_ptr<Tween> earlier = cards[2]->create_tween();
  earlier->tween_interval(0.5);
  cards[2]->set_current_motion(earlier);
  manager->add_to_process(record(MoveType::POP_TOP, seat.deal, seat.deal));
  frame();
  EXPECT_TRUE(history().empty());
  run(0.5);
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{cards[2], cards[0], cards[1]}));
  EXPECT_EQ(pop_offers, std::vector<bool>{false});
  ASSERT_EQ(history().size(), 1u);

  manager->undo_last_move("Hand1");
  settle(1.5);
  EXPECT_EQ(seat.deal->cards, cards);
  EXPECT_EQ(pop_offers, (std::vector<bool>{false, true}));
  ASSERT_EQ(history().size(), 1u);
  EXPECT_TRUE(history().back()->is_reverse);
}

TEST_F(MoveManagerTest, PopTopOfASingleCardIsAppliedAndMovesNothing) {
  const std::vector<CardBody*> one = fill(*seat.deal, 1);
  manager->add_to_process(record(MoveType::POP_TOP, seat.deal, seat.deal));
  settle(0.1);
  EXPECT_EQ(seat.deal->cards, one);
  EXPECT_EQ(history().size(), 1u);
  manager->undo_last_move("Hand1");
  settle(0.1);
  EXPECT_EQ(seat.deal->cards, one);
  // A pop-top of a wood pile is refused.
  manager->add_to_process(record(MoveType::POP_TOP, seat.wood[0], seat.wood[0]));
  settle(0.1);
  EXPECT_EQ(history().size(), 1u);
}

TEST_F(MoveManagerTest, UndoRightAfterATurnOfThreeBringsBackTheTurnAndMovesOfTheSameSecond) {
  const std::vector<CardBody*> deal = fill(*seat.deal, 5);
  CardBody& six = add_card(seat, RED, 6);
  stack(*seat.wood[0], {&six});
  CardBody& five = add_card(seat, GREEN, 5);
  stack(*seat.active, {&five});

  now = 500;
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], &five));
  settle(1.0);
  ASSERT_EQ(seat.wood[0]->cards.size(), 2u);
  TaskOf<CardBody*> turn = seat.deal->deal_cards();
  settle(1.0);
  ASSERT_EQ(seat.active->cards.size(), 3u);
  ASSERT_EQ(history().size(), 2u);

  now = 501;
  manager->undo_last_move("Hand1");
  EXPECT_TRUE(history().empty());
  ASSERT_EQ(manager->move_queue.size(), 2u);
  EXPECT_EQ(manager->move_queue.back()->move_type, MoveType::DEAL);  // applied first
  settle(2.0);
  EXPECT_EQ(seat.deal->cards, deal);
  EXPECT_EQ(seat.active->cards, std::vector<CardBody*>{&five});
  EXPECT_EQ(seat.wood[0]->cards, std::vector<CardBody*>{&six});
  ASSERT_EQ(history().size(), 2u);
  for (const MoveStampRef& rec : history()) {
    EXPECT_TRUE(rec->is_reverse);
    EXPECT_EQ(rec->timestamp, 501);
  }
  EXPECT_EQ(deal.front()->last_pile, seat.deal);
}

TEST_F(MoveManagerTest, UndoOfATurnTakesBackOnlyTheCardsThatTurnMoved) {
  const std::vector<CardBody*> earlier = fill(*seat.active, 3, 10);
  CardBody* last = fill(*seat.deal, 1).front();
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active, nullptr, 1));
  settle(1.0);
  manager->undo_last_move("Hand1");
  settle(1.0);
  EXPECT_EQ(seat.deal->cards, std::vector<CardBody*>{last});
  EXPECT_EQ(seat.active->cards, earlier);
}

TEST_F(MoveManagerTest, UndoOfAZeroClosesItsPileAgain) {
  CardBody& zero = add_card(seat, BLUE, 0);
  stack(*seat.active, {&zero});
  ASSERT_TRUE(mat->piles[0]->try_add_card(&zero, MoveType::CENTER_ZERO));
  settle(1.0);
  ASSERT_EQ(mat->can_enter_piles.size(), 1u);

  manager->undo_last_move("Hand1");
  settle(1.0);
  EXPECT_EQ(seat.active->cards, std::vector<CardBody*>{&zero});
  EXPECT_TRUE(mat->piles[0]->cards.empty());
  EXPECT_TRUE(mat->can_enter_piles.empty());
  EXPECT_EQ(mat->pile_idx, 0);
  EXPECT_EQ(mat->find_next_on_mat(&zero), mat->piles[0]);
}

TEST_F(MoveManagerTest, UndoingAnUndoAppliesTheMoveAgain) {
  go_online(false);
  CardBody& a = add_card(seat, BLUE, 1);
  stack(*seat.active, {&a});
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.score, &a));
  settle(1.0);
  manager->undo_last_move("Hand1");
  // Peers hear of the undo as a record of the move's own type with "ir" set.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].method, "add_online_process");
  EXPECT_EQ(sent[1].args[0]["ir"], true);
  EXPECT_EQ(sent[1].args[0]["mt"], to_int(MoveType::PILE_MOVE));
  settle(1.0);
  EXPECT_EQ(seat.active->cards, std::vector<CardBody*>{&a});
  manager->undo_last_move("Hand1");
  settle(1.0);
  EXPECT_EQ(seat.score->cards, std::vector<CardBody*>{&a});
  ASSERT_EQ(history().size(), 1u);
  EXPECT_FALSE(history().back()->is_reverse);

  manager->undo_last_move("Nobody");
  EXPECT_TRUE(manager->move_queue.empty());
}

TEST_F(MoveManagerTest, ProcessedAfterCountsTheSameSecondAndMidnightStartsTheDay) {
  CardBody& a = add_card(seat, BLUE, 1);
  for (std::int64_t ts : {86398, 86399, 86399, 3}) {
    now = ts;
    manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a), true);
    frame();
  }
  ASSERT_EQ(history().size(), 4u);
  const std::vector<MoveStampRef> after = manager->get_processed_after(history()[1]);
  EXPECT_EQ(after, (std::vector<MoveStampRef>{history()[2], history()[1], history()[1]}));
  // Just after midnight counts as earlier than just before it.
  const std::vector<MoveStampRef> late = manager->get_processed_after(history()[3]);
  EXPECT_EQ(late.size(), 5u);

  MoveStampRef stranger = record(MoveType::NONE, seat.active, seat.deal, &a);
  stranger->client = "Hand9";
  EXPECT_EQ(manager->get_processed_after(stranger), std::vector<MoveStampRef>{stranger});
}

TEST_F(MoveManagerTest, RejectionOfAMoveNeverAppliedHereReversesOnlyWhatCameAfterIt) {
  go_online(false);
  CardBody& six = add_card(seat, RED, 6);
  stack(*seat.wood[0], {&six});
  CardBody& five = add_card(seat, GREEN, 5);
  CardBody& four = add_card(seat, BLUE, 4);
  stack(*seat.active, {&four, &five});

  now = 100;
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], &five), true);
  settle(1.0);
  now = 102;
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], &four), true);
  settle(1.0);
  ASSERT_EQ(seat.wood[0]->cards.size(), 3u);

  // The host could not apply a move of this seat stamped at 101, which this peer never saw.
  MoveStamp unseen = *record(MoveType::PILE_MOVE, seat.active, seat.wood[1], &four);
  unseen.timestamp = 101;
  EXPECT_TRUE(
      manager->call_custom_rpc("reverse_process", nlohmann::json::array({unseen.to_dict()})));
  run(1.0);
  EXPECT_EQ(seat.wood[0]->cards, (std::vector<CardBody*>{&six, &five}));
  EXPECT_EQ(seat.active->cards, std::vector<CardBody*>{&four});
  ASSERT_EQ(history().size(), 1u);
  EXPECT_TRUE(manager->move_queue.empty());
  EXPECT_TRUE(sent.empty());

  // The same rejection again finds nothing left to reverse.
  manager->reverse_process(unseen.to_dict());
  run(1.0);
  EXPECT_EQ(seat.wood[0]->cards.size(), 2u);
  EXPECT_EQ(history().size(), 1u);

  LogCapture capture;
  manager->reverse_process(nlohmann::json::object());
  EXPECT_EQ(history().size(), 1u);
}

TEST_F(MoveManagerTest, ClearForgetsQueueAndHistories) {
  CardBody& a = add_card(seat, BLUE, 1);
  manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a));
  frame();
  manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a));
  manager->clear();
  EXPECT_TRUE(manager->move_queue.empty());
  EXPECT_TRUE(manager->processed_moves.empty());
}

}  // namespace
