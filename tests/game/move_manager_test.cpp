#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/io/log.hpp"
#include "engine/time/tween.hpp"
#include "tests/support/table_fixture.hpp"

using namespace vorlin;
using vorlin::test::Seat;
using vorlin::test::SentCall;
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

  // Every pile of the table, cards bottom first: what must not change when a record is refused.
  std::string table_text() const {
    std::string text;
    for (const Seat& s : seats)
      for (const Pile* pile : {s.deal, s.active, s.wood[0], s.wood[1], s.wood[2], s.score}) {
        text += pile->get_path() + ":";
        for (const CardBody* card : pile->cards) text += " " + card->name();
        text += "\n";
      }
    for (const Pile* zero : mat->piles) text += std::to_string(zero->cards.size());
    return text + " next " + std::to_string(mat->pile_idx);
  }

  // An online match of two sessions in which this peer is `self`; "A-host" sorts first and so
  // is the host. Calls are recorded in `sent`.
  void join_as(const std::string& self) {
    struct Unused : MatchRelay {
      void send(std::int64_t, const std::string&) override {}
    };
    match->join_relayed(std::make_shared<Unused>(), "m",
                        {{"A-host", 0, "host"}, {"Hand1", 0, "guest"}}, self);
    go_online(self == "A-host");
  }

  // A record of the seat with its place in the seat's order, as a peer sends it.
  nlohmann::json numbered(MoveStampRef stamp, std::int64_t sequence, std::int64_t position = 0) {
    stamp->sequence = sequence;
    stamp->log_position = position;
    return nlohmann::json::array({stamp->to_dict()});
  }

  std::vector<SentCall> sent_as(const std::string& method) const {
    std::vector<SentCall> found;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(found),
                 [&](const SentCall& call) { return call.method == method; });
    return found;
  }

  Seat& seat;
};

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

TEST_F(MoveManagerTest, ClearForgetsQueueAndHistories) {
  CardBody& a = add_card(seat, BLUE, 1);
  manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a));
  frame();
  manager->add_to_process(record(MoveType::NONE, seat.active, seat.deal, &a));
  manager->clear();
  EXPECT_TRUE(manager->move_queue.empty());
  EXPECT_TRUE(manager->processed_moves.empty());
}

TEST_F(MoveManagerTest, ABurstIsAppliedInTheOrderItWasMadeAtTheNextFrame) {
  const std::vector<CardBody*> three = fill(*seat.deal, 3);
  // A turn, then a play of the card the turn leaves on top: the second depends on the first.
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active));
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], three[0]));
  EXPECT_TRUE(seat.active->cards.empty());
  frame();
  EXPECT_TRUE(manager->move_queue.empty());
  EXPECT_EQ(seat.wood[0]->cards, std::vector<CardBody*>{three[0]});
  EXPECT_EQ(seat.active->cards, (std::vector<CardBody*>{three[2], three[1]}));
  EXPECT_EQ(three[0]->last_pile, seat.wood[0]);
  ASSERT_EQ(history().size(), 2u);
  EXPECT_EQ(history()[0]->move_type, MoveType::DEAL);
  EXPECT_EQ(history()[1]->sequence, 2);
}

TEST_F(MoveManagerTest, StepStandsStillWhileAnOfflinePauseLasts) {
  fill(*seat.deal, 3);
  tree.set_paused(true);
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active));
  frame(5);
  EXPECT_EQ(manager->move_queue.size(), 1u);
  tree.set_paused(false);
  frame();
  EXPECT_TRUE(manager->move_queue.empty());
  EXPECT_EQ(seat.active->cards.size(), 3u);
}

// The host's order of moves reaches a guest in any order, in bursts or one by one, and twice:
// the guest's table always ends as the host's.
class DeliveryOrder : public MoveManagerTest,
                      public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(DeliveryOrder, AGuestAppliesTheHostsRecordsInTheHostsOrder) {
  join_as("Hand1");
  const std::vector<CardBody*> six = fill(*seat.deal, 6);
  std::vector<nlohmann::json> log = {
      numbered(record(MoveType::DEAL, seat.deal, seat.active), 1, 1),
      numbered(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], six[3]), 2, 2),
      numbered(record(MoveType::DEAL, seat.deal, seat.active), 3, 3),
      numbered(record(MoveType::PILE_MOVE, seat.active, seat.wood[1], six[0]), 4, 4),
  };
  for (int position : GetParam()) {
    ASSERT_TRUE(manager->call_custom_rpc("apply_online_process", log[position - 1]));
    if (position % 2) frame();
  }
  frame();
  EXPECT_EQ(seat.wood[0]->cards, std::vector<CardBody*>{six[3]});
  EXPECT_EQ(seat.wood[1]->cards, std::vector<CardBody*>{six[0]});
  EXPECT_EQ(seat.active->cards, (std::vector<CardBody*>{six[5], six[4], six[2], six[1]}));
  EXPECT_TRUE(seat.deal->cards.empty());
  EXPECT_EQ(history().size(), 4u);
  EXPECT_FALSE(manager->diverged());
}

INSTANTIATE_TEST_SUITE_P(Orders, DeliveryOrder,
                         ::testing::Values(std::vector<int>{1, 2, 3, 4},
                                           std::vector<int>{4, 3, 2, 1},
                                           std::vector<int>{2, 1, 4, 3},
                                           std::vector<int>{3, 4, 1, 2},
                                           std::vector<int>{1, 3, 2, 2, 4, 1}));

TEST_F(MoveManagerTest, TheHostTakesEachSeatsRecordsInTheSeatsOrderAndDropsCopies) {
  join_as("A-host");
  const std::vector<CardBody*> three = fill(*seat.deal, 3);
  const nlohmann::json turn = numbered(record(MoveType::DEAL, seat.deal, seat.active), 1);
  const nlohmann::json play =
      numbered(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], three[0]), 2);
  ASSERT_TRUE(manager->call_custom_rpc("add_online_process", play));
  frame();
  EXPECT_TRUE(seat.wood[0]->cards.empty()) << "the second record waits for the first";
  ASSERT_TRUE(manager->call_custom_rpc("add_online_process", turn));
  ASSERT_TRUE(manager->call_custom_rpc("add_online_process", turn));
  frame();
  EXPECT_EQ(seat.wood[0]->cards, std::vector<CardBody*>{three[0]});
  const std::vector<SentCall> commits = sent_as("apply_online_process");
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].peer, OnlineMatch::EVERY_PEER);
  EXPECT_EQ(commits[0].args[0]["g"], 1);
  EXPECT_EQ(commits[0].args[0]["n"], 1);
  EXPECT_EQ(commits[0].args[0]["ta"], 3) << "the host's copy says how many the turn moved";
  EXPECT_EQ(commits[1].args[0]["g"], 2);
  EXPECT_TRUE(sent_as("reverse_process").empty());
}

// Undo finds the seat's last move by the seat's own order, never by the clock: moves made in
// one second, or on both sides of midnight, are taken back one at a time, latest first.
TEST_F(MoveManagerTest, UndoTakesBackExactlyTheLastMoveWhateverTheClockSays) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> clock;  // the stamp of each turn
  };
  const Case cases[] = {{"one", {500}},
                        {"three in one second", {500, 500, 500}},
                        {"five in one second", {7, 7, 7, 7, 7}},
                        {"across midnight", {86399, 86399, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vorlin::test::empty_pile(*seat.active);
    manager->begin_table();
    manager->open_play();
    const std::vector<CardBody*> deck = fill(*seat.deal, 15);
    std::vector<std::string> after_turn;
    for (std::int64_t stamp : c.clock) {
      after_turn.push_back(table_text());
      now = stamp;
      manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active));
      frame();
    }
    for (size_t undone = 1; undone <= c.clock.size(); ++undone) {
      manager->undo_last_move("Hand1");
      frame();
      EXPECT_EQ(table_text(), after_turn[c.clock.size() - undone]) << undone << " undone";
      EXPECT_EQ(history().size(), c.clock.size() - undone);
    }
    vorlin::test::empty_pile(*seat.deal);
  }
}

// What a hostile or broken peer may send for its own seat: each is refused with one line, the
// table stays as it was, and the sender is told.
TEST_F(MoveManagerTest, RecordsThatDoNotFitTheTableAreRefusedAndTheTableIsUnchanged) {
  Seat& other = add_seat("Hand2", false);
  join_as("A-host");
  CardBody& red5 = add_card(seat, RED, 5);
  CardBody& red4 = add_card(seat, RED, 4);
  CardBody& deep = add_card(seat, BLUE, 8);
  CardBody& top = add_card(seat, GREEN, 2);
  CardBody& zero = add_card(seat, BLUE, 0);
  CardBody& theirs = add_card(other, YELLOW, 7);
  stack(*seat.wood[0], {&red5});
  stack(*seat.wood[1], {&red4});
  stack(*seat.active, {&deep, &top});
  stack(*seat.wood[2], {&zero});
  stack(*other.wood[0], {&theirs});
  stack(*seat.score, {&add_card(seat, YELLOW, 9)});
  fill(*seat.deal, 2, 30);

  auto with = [&](MoveStampRef stamp, auto change) {
    change(*stamp);
    return stamp;
  };
  struct Case {
    const char* what;
    MoveStampRef stamp;
  };
  const Case cases[] = {
      {"an opening record", record(MoveType::NONE, seat.active, seat.deal, &top)},
      {"an opening deal", record(MoveType::DEAL, seat.deal, seat.wood[0], &top)},
      {"another seat's card", record(MoveType::PILE_MOVE, other.wood[0], seat.wood[1], &theirs)},
      {"a card from the middle", record(MoveType::PILE_MOVE, seat.active, seat.wood[1], &deep)},
      {"the laying rule broken", record(MoveType::PILE_MOVE, seat.wood[1], seat.wood[0], &red4)},
      {"a source that does not hold it",
       record(MoveType::PILE_MOVE, seat.wood[0], seat.wood[1], &top)},
      {"onto another seat's pile",
       with(record(MoveType::PILE_MOVE, seat.active, other.wood[1], &top), [](MoveStamp&) {})},
      {"onto a zero pile never opened",
       record(MoveType::PILE_MOVE, seat.wood[2], mat->piles[0], &zero)},
      {"a zero to the wrong zero pile",
       record(MoveType::CENTER_ZERO, seat.wood[2], mat->piles[3], &zero)},
      {"an undo of nothing", with(record(MoveType::DEAL, seat.deal, seat.active),
                                  [](MoveStamp& s) { s.is_reverse = true; })},
      {"the round's end with cards left", record(MoveType::ROUND_OVER, seat.score, nullptr)},
      {"a turn-over of a deal pile that holds cards",
       record(MoveType::REV_DEAL, seat.active, seat.deal)},
      {"a turn onto another pile", record(MoveType::DEAL, seat.deal, seat.wood[1])},
  };
  std::int64_t sequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = table_text();
    sent.clear();
    LogCapture capture;
    ASSERT_TRUE(manager->call_custom_rpc("add_online_process", numbered(c.stamp, ++sequence)));
    frame();
    EXPECT_EQ(table_text(), before);
    EXPECT_EQ(capture.count(LogLevel::WARNING), 1u);
    const std::vector<SentCall> refusals = sent_as("reverse_process");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].peer, 2) << "told to the seat's own peer";
    EXPECT_TRUE(sent_as("apply_online_process").empty());
  }
  EXPECT_TRUE(history().empty());
}

TEST_F(MoveManagerTest, AGuestsRecordsWaitForTheHostsCopyAndARefusalDropsThem) {
  join_as("Hand1");
  const std::vector<CardBody*> three = fill(*seat.deal, 3);
  std::vector<std::string> refusals;
  manager->refused.connect(
      [&](const MoveStamp& stamp, const std::string&) { refusals.push_back(stamp.client); });
  MoveStampRef turn = record(MoveType::DEAL, seat.deal, seat.active);
  manager->add_to_process(turn);
  frame(3);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "add_online_process");
  EXPECT_EQ(sent[0].peer, OnlineMatch::HOST_PEER_ID);
  EXPECT_EQ(sent[0].args[0]["n"], 1);
  EXPECT_EQ(seat.deal->cards.size(), 3u) << "nothing moves before the host's copy";

  MoveStampRef play = record(MoveType::PILE_MOVE, seat.deal, seat.wood[0], three[2]);
  manager->add_to_process(play);
  EXPECT_TRUE(manager->is_pending(*three[2]));
  ASSERT_TRUE(manager->call_custom_rpc("reverse_process", numbered(play, 2)));
  EXPECT_TRUE(manager->is_pending(*three[2])) << "held still: the turn on its way names its pile";
  EXPECT_EQ(refusals, std::vector<std::string>{"Hand1"});

  ASSERT_TRUE(manager->call_custom_rpc("apply_online_process", numbered(turn, 1, 1)));
  frame();
  EXPECT_EQ(seat.active->cards.size(), 3u);
  EXPECT_FALSE(manager->is_pending(*three[2]));
  EXPECT_EQ(history().size(), 1u);

  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], three[0]));
  const size_t before = sent.size();
  manager->undo_last_move("Hand1");
  EXPECT_EQ(sent.size(), before) << "no undo while one of the seat's records is on its way";
}

TEST_F(MoveManagerTest, RecordsOfADealNotOpenedYetWaitAndThoseOfAnEndedDealAreDropped) {
  join_as("Hand1");
  manager->begin_table(5);
  manager->open_play();
  fill(*seat.deal, 3);
  MoveStampRef turn = record(MoveType::DEAL, seat.deal, seat.active);
  turn->table_id = 7;
  ASSERT_TRUE(manager->call_custom_rpc("apply_online_process", numbered(turn, 1, 1)));
  frame();
  EXPECT_TRUE(seat.active->cards.empty());

  manager->begin_table(7);
  frame();
  EXPECT_TRUE(seat.active->cards.empty()) << "nothing applies before every seat is dealt";
  manager->open_play();
  frame();
  EXPECT_EQ(seat.active->cards.size(), 3u);

  turn->table_id = 5;
  LogCapture capture;
  ASSERT_TRUE(manager->call_custom_rpc("apply_online_process", numbered(turn, 2, 2)));
  frame();
  EXPECT_TRUE(capture.contains("earlier deal"));
  EXPECT_EQ(history().size(), 1u);
}

TEST_F(MoveManagerTest, TheRoundEndsOnlyForAnEmptyScorePileOnceEverySeatWasDealt) {
  CardBody& last = add_card(seat, BLUE, 4);
  stack(*seat.score, {&last});
  table->pause_on_round_over = true;
  manager->add_to_process(record(MoveType::ROUND_OVER, seat.score, nullptr));
  frame();
  EXPECT_TRUE(table->round_over_seats.empty());

  vorlin::test::empty_pile(*seat.score);
  manager->begin_table();
  EXPECT_FALSE(manager->move_stamp_move(record(MoveType::ROUND_OVER, seat.score, nullptr)));
  manager->open_play();
  manager->add_to_process(record(MoveType::ROUND_OVER, seat.score, nullptr));
  fill(*seat.deal, 3);
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active));
  frame();
  ASSERT_EQ(table->round_over_seats.size(), 1u);
  EXPECT_EQ(table->round_over_seats[0]->name(), "Hand1");
  EXPECT_TRUE(seat.active->cards.empty()) << "nothing is applied after the round's end";
}

// A round ended by force names no seat, and online only the host's own order ends one: a guest
// does not send it, and the host refuses one that a peer sends.
TEST_F(MoveManagerTest, OnlyTheHostEndsARoundByForceAndItNamesNobody) {
  CardBody& last = add_card(seat, BLUE, 4);
  stack(*seat.score, {&last});
  table->pause_on_round_over = true;

  join_as("Hand1");
  LogCapture guest_log;
  EXPECT_FALSE(manager->end_round_by_force("Hand1"));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(guest_log.contains("only the host"));

  join_as("A-host");
  MoveStampRef forced =
      std::make_shared<MoveStamp>(MoveStamp{.client = "Hand1", .move_type = MoveType::ROUND_OVER});
  LogCapture host_log;
  ASSERT_TRUE(manager->call_custom_rpc("add_online_process", numbered(forced, 1)));
  frame();
  EXPECT_TRUE(table->round_over_seats.empty());
  EXPECT_EQ(sent_as("reverse_process").size(), 1u);
  EXPECT_TRUE(host_log.contains("only the host ends a round by force"));

  EXPECT_TRUE(manager->end_round_by_force("A-host"));
  frame();
  ASSERT_EQ(table->round_over_seats.size(), 1u);
  EXPECT_EQ(table->round_over_seats[0], nullptr) << "nobody called it, whatever the score pile";
  const std::vector<SentCall> commits = sent_as("apply_online_process");
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].args[0]["mt"], static_cast<int>(MoveType::ROUND_OVER));
  EXPECT_EQ(commits[0].args[0]["fpp"], "");
}

TEST_F(MoveManagerTest, PopTopMovesTheTopCardUnderAtOnceAndItsUndoBringsItBack) {
  const std::vector<CardBody*> one = fill(*seat.deal, 1);
  manager->add_to_process(record(MoveType::POP_TOP, seat.deal, seat.deal));
  frame();
  EXPECT_EQ(seat.deal->cards, one) << "a single card stays where it is";
  EXPECT_EQ(history().size(), 1u);

  const std::vector<CardBody*> more = fill(*seat.deal, 2, 1);
  manager->add_to_process(record(MoveType::POP_TOP, seat.deal, seat.deal));
  frame();
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{more[1], one[0], more[0]}));
  manager->undo_last_move("Hand1");
  frame();
  EXPECT_EQ(seat.deal->cards, (std::vector<CardBody*>{one[0], more[0], more[1]}));
  EXPECT_EQ(history().size(), 1u);
}

}  // namespace

namespace {

// From the table's opening on, every record the manager applies changes its model as it
// changes the piles, and a table laid out by hand behind the records is no longer followed.
TEST_F(MoveManagerTest, TheModelFollowsEveryRecordFromTheTablesOpening) {
  manager->begin_table();
  std::vector<CardBody*> deck;
  for (int i = 0; i < 5; ++i) deck.push_back(&add_card(seat, RED, i + 1));
  frame();
  for (auto card = deck.rbegin(); card != deck.rend(); ++card)
    manager->add_to_process(
        std::make_shared<MoveStamp>(MoveStamp{.client = "Hand1",
                                              .card_path = (*card)->get_path(),
                                              .from_pile_path = seat.active->get_path(),
                                              .to_pile_path = seat.deal->get_path(),
                                              .move_type = MoveType::NONE,
                                              .is_beginning = true}),
        true);
  manager->open_play();
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active));
  settle();
  manager->undo_last_move("Hand1");
  settle();
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active));
  manager->add_to_process(record(MoveType::POP_TOP, seat.deal, seat.deal));
  settle();
  ASSERT_TRUE(manager->model_in_step());
  const model::TableState& state = manager->table_model().state();
  const auto ids = [](const Pile& pile) {
    std::vector<model::CardId> cards;
    for (const CardBody* card : pile.cards) cards.push_back(RecordDoor().card_id(*card));
    return cards;
  };
  const auto held = [&](model::PileId pile) {
    return std::vector<model::CardId>(state.cards(pile).begin(), state.cards(pile).end());
  };
  EXPECT_EQ(held(model::seat_pile(0, model::PileSlot::DEAL)), ids(*seat.deal));
  EXPECT_EQ(held(model::seat_pile(0, model::PileSlot::ACTIVE)), ids(*seat.active));
  EXPECT_EQ(ids(*seat.active).size(), 3u);
  EXPECT_EQ(state.history(0).size(), 2u);
  // Opening records and every applied move, in the order the model took them.
  EXPECT_EQ(manager->model_log().size(), 5u + 4u);

  // A card laid out directly is listed by the model too, and judged there like any other.
  CardBody& nine = add_card(seat, BLUE, 9);
  stack(*seat.wood[0], {&nine});
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.wood[0], seat.wood[1], &nine));
  settle();
  EXPECT_EQ(seat.wood[1]->cards.size(), 1u);
  EXPECT_EQ(held(model::seat_pile(0, model::PileSlot::WOOD2)), ids(*seat.wood[1]));
  EXPECT_TRUE(manager->model_in_step());
  // Once the table is left, no record changes it.
  manager->clear();
  EXPECT_FALSE(manager->model_in_step());
  EXPECT_FALSE(
      manager->move_stamp_move(record(MoveType::PILE_MOVE, seat.wood[1], seat.wood[0], &nine)));
  EXPECT_EQ(seat.wood[1]->cards.size(), 1u);
}

// Whether a card may be picked up is the model's word: only a top card of a pile cards are
// played from, and only once play is open.
TEST_F(MoveManagerTest, ACardIsPickableWhenTheModelSaysSo) {
  manager->begin_table();
  CardBody& under = add_card(seat, BLUE, 5);
  CardBody& top = add_card(seat, GREEN, 4);
  CardBody& dealt = add_card(seat, RED, 7);
  stack(*seat.wood[0], {&under, &top});
  stack(*seat.deal, {&dealt});
  EXPECT_FALSE(top.pickable) << "not before every seat was dealt";
  manager->open_play();
  EXPECT_TRUE(top.pickable);
  EXPECT_FALSE(under.pickable);
  EXPECT_FALSE(dealt.pickable) << "nothing is played from the deal pile";
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.wood[0], seat.wood[1], &top));
  settle();
  EXPECT_TRUE(under.pickable);
  EXPECT_TRUE(top.pickable);
}

// A card for a centre pile that another seat built on first is refused, and the loser hears who
// was first; a card refused for any other reason names nobody.
TEST_F(MoveManagerTest, ACardTooLateForACentrePileTellsWhoWasFirst) {
  Seat& other = add_seat("Hand2", false);
  CardBody& zero = add_card(seat, BLUE, 0);
  stack(*mat->piles[0], {&zero});
  CardBody& mine = add_card(seat, BLUE, 1);
  CardBody& theirs = add_card(other, BLUE, 1);
  stack(*seat.wood[0], {&mine});
  stack(*other.wood[0], {&theirs});
  std::vector<int> firsts;
  manager->lost_race.connect(*table, [&](const MoveStamp&, int first) { firsts.push_back(first); });
  auto lay = [&](const std::string& client, CardBody& card, Pile& from, Pile& to) {
    manager->add_to_process(std::make_shared<MoveStamp>(MoveStamp{.client = client,
                                                                  .card_path = card.get_path(),
                                                                  .from_pile_path = from.get_path(),
                                                                  .to_pile_path = to.get_path()}));
  };
  lay("Hand2", theirs, *other.wood[0], *mat->piles[0]);
  lay("Hand1", mine, *seat.wood[0], *mat->piles[0]);
  lay("Hand1", mine, *seat.wood[0], *seat.wood[0]);
  settle();
  EXPECT_EQ(mat->piles[0]->top_card(), &theirs);
  EXPECT_EQ(firsts, std::vector<int>{1});
}

// The piles follow the model's notifications: whoever hears of a change finds the piles already
// listing what the model lists, forward, back and laid out alike.
TEST_F(MoveManagerTest, WhoeverHearsOfAChangeFindsThePilesShowingIt) {
  const std::vector<CardBody*> three = fill(*seat.deal, 3);
  CardBody& zero = add_card(seat, GREEN, 0);
  stack(*seat.wood[2], {&zero});
  std::vector<std::string> mismatches;
  int heard = 0;
  manager->table_changed.connect(*table, [&](const model::TableChange&) {
    ++heard;
    const model::TableState& state = manager->table_model().state();
    for (const Pile* pile : {seat.deal, seat.active, seat.wood[0], seat.wood[2], mat->piles[0]}) {
      std::vector<model::CardId> shown;
      for (const CardBody* card : pile->cards) shown.push_back(RecordDoor().card_id(*card));
      const model::PileId id = RecordDoor().pile_id(*pile, mat);
      if (shown != std::vector<model::CardId>(state.cards(id).begin(), state.cards(id).end()))
        mismatches.push_back(pile->name() + " after change " + std::to_string(heard));
    }
  });
  manager->add_to_process(record(MoveType::DEAL, seat.deal, seat.active));
  manager->add_to_process(record(MoveType::PILE_MOVE, seat.active, seat.wood[0], three[0]));
  manager->add_to_process(record(MoveType::CENTER_ZERO, seat.wood[2], mat->piles[0], &zero));
  settle();
  manager->undo_last_move("Hand1");
  settle();
  manager->undo_last_move("Hand1");
  settle();
  stack(*seat.wood[0], {three[1]});
  EXPECT_EQ(heard, 6);
  EXPECT_TRUE(mismatches.empty()) << mismatches.front();
  EXPECT_TRUE(mat->piles[0]->cards.empty());
  EXPECT_FALSE(mat->is_open(*mat->piles[0])) << "the undone 0 closed its pile again";
}

}  // namespace

namespace {

// A guest's undo pressed while its move is still with the host waits for the host's answer:
// it acts once the move is applied, and is dropped when the move is refused.
TEST_F(MoveManagerTest, AGuestsUndoWaitsForTheHostsAnswer) {
  join_as("Hand1");
  const std::vector<CardBody*> three = fill(*seat.deal, 3);
  MoveStampRef turn = record(MoveType::DEAL, seat.deal, seat.active);
  manager->add_to_process(turn);
  manager->undo_last_move("Hand1");
  frame();
  EXPECT_EQ(sent_as("add_online_process").size(), 1u) << "nothing to undo yet";
  ASSERT_TRUE(manager->call_custom_rpc("apply_online_process", numbered(turn, 1, 1)));
  frame();
  const std::vector<SentCall> sent_now = sent_as("add_online_process");
  ASSERT_EQ(sent_now.size(), 2u);
  EXPECT_TRUE(sent_now[1].args[0]["ir"].get<bool>()) << "the undo of the turn went to the host";

  MoveStampRef pop = record(MoveType::POP_TOP, seat.deal, seat.deal);
  manager->add_to_process(pop);
  manager->undo_last_move("Hand1");
  ASSERT_TRUE(manager->call_custom_rpc("reverse_process", numbered(pop, 3)));
  frame(3);
  EXPECT_EQ(sent_as("add_online_process").size(), 3u) << "the refused move's undo is dropped";
}

// When the host goes, a guest plays on by itself: what it had sent and not yet seen answered is
// applied at its own table, and the host's records stuck behind a gap are given up.
TEST_F(MoveManagerTest, AGuestWhoseHostLeftAppliesItsOwnRecordsStillOnTheirWay) {
  join_as("Hand1");
  const std::vector<CardBody*> three = fill(*seat.deal, 3);
  MoveStampRef turn = record(MoveType::DEAL, seat.deal, seat.active);
  manager->add_to_process(turn);
  MoveStampRef later = record(MoveType::POP_TOP, seat.deal, seat.deal);
  ASSERT_TRUE(manager->call_custom_rpc("apply_online_process", numbered(later, 7, 5)));
  frame();
  EXPECT_TRUE(seat.active->cards.empty()) << "nothing moves before the host's copy";
  LogCapture capture;
  match->set_online(false);
  frame();
  EXPECT_EQ(seat.active->cards.size(), 3u);
  EXPECT_TRUE(manager->idle());
  EXPECT_TRUE(capture.contains("never come"));
  EXPECT_EQ(history().size(), 1u);
}

}  // namespace

namespace {

// Records of a deal not opened yet are held, but no one sender may fill the room for all: a
// peer's proposals for its seat stop at its share while the host's records still find room.
TEST_F(MoveManagerTest, HeldRecordsOfADealStillToComeAreBoundedPerSender) {
  join_as("A-host");
  manager->begin_table(5);
  manager->open_play();
  MoveStampRef early = record(MoveType::POP_TOP, seat.deal, seat.deal);
  early->table_id = 9;
  LogCapture capture;
  for (std::size_t n = 1; n <= MoveManager::MOST_HELD_PER_SENDER + 1; ++n)
    ASSERT_TRUE(manager->call_custom_rpc("add_online_process",
                                         numbered(early, static_cast<std::int64_t>(n))));
  EXPECT_EQ(capture.count(LogLevel::WARNING), 1u) << "only the one past its share is dropped";
  // On opening that deal the held records take their turn; the dropped one never arrives.
  fill(*seat.deal, 2);
  std::vector<model::TableChange::Kind> changes;
  manager->table_changed.connect(
      *table, [&](const model::TableChange& change) { changes.push_back(change.kind); });
  manager->begin_table(9);
  EXPECT_EQ(changes, std::vector<model::TableChange::Kind>{model::TableChange::Kind::RESET});
  manager->open_play();
  frame();
  EXPECT_EQ(sent_as("apply_online_process").size(), MoveManager::MOST_HELD_PER_SENDER);
}

}  // namespace

#include "tests/game/seat_test_table.hpp"

namespace {

// Peers of one table ordered by a game server: each peer plays one seat, every record it makes
// goes to the server, and the server hands every peer the same order.
class ServerOrderedTable : public ::testing::Test {
 protected:
  struct Peer {
    vorlin::test::SeatTable t;
    Hand* seats[2] = {};
    std::vector<MoveStampRef> made;  // what this peer sent for ordering, not yet taken
    std::vector<std::string> refusals;
  };

  ServerOrderedTable() {
    for (int p = 0; p < 3; ++p) {
      auto peer = std::make_unique<Peer>();
      for (int n = 1; n <= 2; ++n) peer->seats[n - 1] = &peer->t.add_hand(n);
      peer->t.match->set_online(true);
      peer->t.match->my_peer_id = p + 1;
      peer->t.manager->set_ordered_by_server(true);
      Peer& self = *peer;
      peer->t.manager->record_for_server.connect(*peer->t.table, [&self](const MoveStamp& record) {
        self.made.push_back(std::make_shared<MoveStamp>(record));
      });
      peer->t.manager->refused.connect(
          *peer->t.table, [&self](const MoveStamp& r, const std::string&) {
            self.refusals.push_back(r.client + "#" + std::to_string(r.sequence));
          });
      lay_out(*peer);
      peers.push_back(std::move(peer));
    }
  }

  // The same table on every peer: each seat has a 0 on its first wood pile and a 9 on its
  // second.
  static void lay_out(Peer& peer) {
    using namespace vorlin::test;
    for (Hand* hand : peer.seats) {
      stack(*hand->wood_piles[0], {&add_card(*hand, BLUE, 0)});
      stack(*hand->wood_piles[1], {&add_card(*hand, GREEN, 9)});
    }
  }

  // Peer `p` (its seat is seat p + 1) lays its seat's 0 on the zero pile that opens next.
  void open_zero_from(int p) {
    Peer& peer = *peers[p];
    Hand& hand = *peer.seats[p];
    ASSERT_TRUE(peer.t.mat->next_pile()->try_add_card(hand.wood_piles[0]->top_card(),
                                                      MoveType::CENTER_ZERO));
  }

  // The server orders what peer `p` sent, in the order it was sent, and every peer receives it.
  void order_from(int p) {
    for (MoveStampRef& record : peers[p]->made) {
      record->log_position = next_place++;
      for (auto& peer : peers) peer->t.manager->apply_online_process(record->to_dict());
    }
    peers[p]->made.clear();
  }

  void frame_all() {
    for (auto& peer : peers) peer->t.frame();
  }

  std::vector<std::unique_ptr<Peer>> peers;
  std::int64_t next_place = 1;
};

// The player of seat 2 is back while peer 3's computer, which played the seat meanwhile, has a
// move of its own on the way under the same number: the server orders the player's, and peer 3's
// stays on its way until it is refused, so its card goes home instead of being lost.
TEST_F(ServerOrderedTable, AnotherMoveUnderTheSameNumberIsNotTakenForThisPeersOwn) {
  Hand& stood_in = *peers[2]->seats[1];
  ASSERT_TRUE(stood_in.wood_piles[2]->try_add_card(stood_in.wood_piles[1]->top_card(),
                                                   MoveType::PILE_MOVE));
  ASSERT_EQ(peers[2]->made.size(), 1u);
  EXPECT_EQ(peers[2]->made[0]->sequence, 1);
  peers[2]->made.clear();  // the server never orders it
  open_zero_from(1);
  ASSERT_EQ(peers[1]->made[0]->sequence, 1);
  order_from(1);
  frame_all();
  EXPECT_EQ(peers[2]->t.manager->unanswered().size(), 1u) << "its own move is still on its way";
  EXPECT_TRUE(peers[2]->refusals.empty());
  peers[2]->t.manager->refused_by_server(peers[2]->t.manager->table_id(), "Hand2", 1,
                                         "this peer does not play that seat");
  frame_all();
  EXPECT_EQ(peers[2]->refusals, std::vector<std::string>{"Hand2#1"});
  EXPECT_TRUE(peers[2]->t.manager->unanswered().empty());
  for (auto& peer : peers) {
    EXPECT_EQ(peer->t.mat->piles[0]->cards.size(), 1u) << "the player's own move is on every table";
    EXPECT_EQ(peer->seats[1]->wood_piles[1]->cards.size(), 1u) << "the stand-in's 9 is home";
  }
}

TEST_F(ServerOrderedTable, ARecordIllegalInItsPlaceIsSkippedAlikeOnEveryPeer) {
  // Both seats lay a 0 on the same zero pile at once; the server places seat 2's first.
  open_zero_from(0);
  open_zero_from(1);
  ASSERT_EQ(peers[0]->made.size(), 1u);
  frame_all();
  EXPECT_TRUE(peers[0]->t.mat->piles[0]->cards.empty()) << "nothing moves before the order";
  order_from(1);
  LogCapture capture;
  order_from(0);
  frame_all();
  for (auto& peer : peers) {
    SCOPED_TRACE("peer " + std::to_string(peer->t.match->my_peer_id));
    const Pile& first = *peer->t.mat->piles[0];
    ASSERT_EQ(first.cards.size(), 1u);
    EXPECT_EQ(first.cards[0]->parent(), peer->seats[1]) << "seat 2's 0 came first";
    EXPECT_EQ(peer->seats[0]->wood_piles[0]->cards.size(), 1u) << "seat 1's 0 stays";
    EXPECT_FALSE(peer->t.manager->diverged());
    EXPECT_EQ(peer->t.manager->next_place(), 3);
  }
  EXPECT_EQ(capture.count(LogLevel::WARNING), 3u) << "one skip on each peer";
  EXPECT_EQ(peers[0]->refusals, std::vector<std::string>{"Hand1#1"}) << "its maker is told";
  // A peer that takes seat 2 over goes on after the numbers the order used.
  Hand& taken = *peers[2]->seats[1];
  ASSERT_TRUE(
      taken.wood_piles[2]->try_add_card(taken.wood_piles[1]->top_card(), MoveType::PILE_MOVE));
  ASSERT_FALSE(peers[2]->made.empty());
  EXPECT_EQ(peers[2]->made.back()->sequence, 2);
  peers[2]->made.clear();
  EXPECT_TRUE(peers[1]->refusals.empty());
  EXPECT_TRUE(peers[0]->t.manager->unanswered().empty());
  EXPECT_FALSE(peers[0]->t.manager->is_pending(*peers[0]->seats[0]->wood_piles[0]->top_card()));

  // The next place is applied next: seat 1 tries again, onto the zero pile now next.
  open_zero_from(0);
  order_from(0);
  frame_all();
  for (auto& peer : peers) {
    ASSERT_EQ(peer->t.mat->piles[1]->cards.size(), 1u);
    EXPECT_EQ(peer->t.mat->piles[1]->cards[0]->parent(), peer->seats[0]);
    EXPECT_EQ(peer->t.manager->processed_moves["Hand1"].size(), 1u);
    EXPECT_EQ(peer->t.manager->processed_moves["Hand2"].size(), 1u);
  }
}

TEST_F(ServerOrderedTable, AnOwnRecordSkippedOrRefusedDropsTheUndoThatWaitedForIt) {
  Peer& mine = *peers[0];
  Hand& seat = *mine.seats[0];
  open_zero_from(1);
  open_zero_from(0);
  mine.t.manager->undo_last_move("Hand1");
  order_from(1);
  order_from(0);
  frame_all();
  frame_all();
  EXPECT_EQ(mine.refusals, std::vector<std::string>{"Hand1#1"});
  EXPECT_TRUE(mine.made.empty()) << "the undo waited for a move that never happened";
  EXPECT_TRUE(mine.t.manager->idle());

  // The server refuses a record outright: resolved as refused here, once.
  CardBody& nine = *seat.wood_piles[1]->top_card();
  ASSERT_TRUE(seat.wood_piles[2]->try_add_card(&nine, MoveType::PILE_MOVE));
  const std::int64_t sequence = mine.made.back()->sequence;
  mine.made.clear();
  mine.t.manager->undo_last_move("Hand1");
  LogCapture capture;
  mine.t.manager->refused_by_server(0, "Hand1", sequence, "the seat is away");
  mine.t.manager->refused_by_server(0, "Hand1", sequence, "the seat is away");
  mine.t.frame(3);
  EXPECT_EQ(mine.refusals.size(), 2u);
  EXPECT_TRUE(capture.contains("not waiting here")) << "a second refusal finds nothing";
  EXPECT_TRUE(mine.made.empty()) << "the undo that waited for the refused move is dropped";
  EXPECT_EQ(seat.wood_piles[1]->top_card(), &nine);
  EXPECT_FALSE(mine.t.manager->is_pending(nine));
}

TEST_F(ServerOrderedTable, NoPeerIsHostAndAForcedEndGoesToTheServer) {
  Peer& first = *peers[0];
  ASSERT_TRUE(first.t.match->is_network_server()) << "peer 1, which would be the host";
  std::vector<std::string> sent;
  first.t.match->set_transport([&](int, const std::string&, const std::string& method,
                                   const nlohmann::json&) { sent.push_back(method); });
  // A record sent to it as if it were the host is not taken.
  MoveStamp proposal{.client = "Hand2",
                     .from_pile_path = "/root/main/Hands/Hand2/CardPile",
                     .to_pile_path = "/root/main/Hands/Hand2/CardPile",
                     .move_type = MoveType::POP_TOP,
                     .sequence = 1};
  LogCapture capture;
  first.t.manager->add_online_process(proposal.to_dict());
  first.t.frame();
  EXPECT_TRUE(capture.contains("not the host"));
  EXPECT_TRUE(first.t.manager->processed_moves["Hand2"].empty());

  ASSERT_TRUE(first.t.manager->end_round_by_force("Hand1"));
  EXPECT_TRUE(sent.empty()) << "nothing goes to a host peer";
  ASSERT_EQ(first.made.size(), 1u);
  EXPECT_EQ(first.made[0]->move_type, MoveType::ROUND_OVER);
  order_from(0);
  frame_all();
  for (auto& peer : peers) EXPECT_EQ(peer->t.table->round_over_seats.size(), 1u);
}

}  // namespace

namespace {

// A turn names no card, yet it changes the active pile's top: while a guest's turn is on its way
// the seat neither turns again nor offers the card the turn will cover, both of which the host
// would find stale.
TEST_F(MoveManagerTest, AGuestsTurnOnItsWayHoldsTheDealPileAndTheActivePilesTop) {
  join_as("Hand1");
  fill(*seat.deal, 6);
  CardBody& old_top = add_card(seat, RED, 9);
  stack(*seat.active, {&old_top});
  TaskOf<CardBody*> turn = seat.deal->deal_cards();
  ASSERT_EQ(manager->unanswered().size(), 1u);
  const MoveStamp made = *manager->unanswered()[0];
  run(1.0);
  ASSERT_TRUE(turn.done());

  TaskOf<CardBody*> again = seat.deal->deal_cards();
  ASSERT_TRUE(again.done());
  EXPECT_EQ(again.result(), nullptr);
  EXPECT_TRUE(manager->is_pending(old_top));
  ASSERT_TRUE(seat.wood[0]->try_add_check(&old_top)) << "the pile itself would take it";
  EXPECT_FALSE(seat.wood[0]->try_add_card(&old_top, MoveType::PILE_MOVE));
  EXPECT_EQ(sent_as("add_online_process").size(), 1u);

  // The host's copy arrives: the turn is on the table and the deal pile turns again.
  ASSERT_TRUE(manager->call_custom_rpc("apply_online_process",
                                       numbered(std::make_shared<MoveStamp>(made), 1, 1)));
  frame();
  EXPECT_EQ(seat.active->cards.size(), 4u);
  EXPECT_FALSE(manager->is_pending(old_top));
  TaskOf<CardBody*> next = seat.deal->deal_cards();
  EXPECT_EQ(sent_as("add_online_process").size(), 2u);
  run(1.0);
}

}  // namespace
