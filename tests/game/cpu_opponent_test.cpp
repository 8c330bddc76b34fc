#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/io/log.hpp"
#include "game/profile/game_settings.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/cpu_seats.hpp"
#include "tests/game/seat_test_table.hpp"

using namespace vorlin;
using vorlin::test::add_card;
using vorlin::test::BLUE;
using vorlin::test::GREEN;
using vorlin::test::RED;
using vorlin::test::SeatTable;
using vorlin::test::stack;
using vorlin::test::YELLOW;

namespace {

// A CPU seat (seat 2, no pointer) with its opponent bound but not started.
class HandCpuTest : public ::testing::Test {
 protected:
  HandCpuTest() : hand(t.add_hand(2)), cpu(t.hands->add<CpuOpponent>("HandCPU2")) {
    cpu.hand = &hand;
    cpu.center_mat = t.mat;
  }

  // Every wood pile topped by a 9, which takes no card and goes nowhere but to an empty pile.
  void block_wood_piles() {
    stack(*hand.wood_piles[0], {&add_card(hand, BLUE, 9)});
    stack(*hand.wood_piles[1], {&add_card(hand, GREEN, 9)});
    stack(*hand.wood_piles[2], {&add_card(hand, RED, 9)});
  }

  std::vector<MoveType> applied_types() {
    std::vector<MoveType> types;
    for (const MoveStampRef& record : t.manager->processed_moves["Hand2"])
      types.push_back(record->move_type);
    return types;
  }

  static std::vector<std::string> lines(const LogCapture& capture) {
    std::vector<std::string> texts;
    for (const auto& line : capture.lines()) texts.push_back(line.text);
    return texts;
  }

  SeatTable t;
  Hand& hand;
  CpuOpponent& cpu;
};

TEST_F(HandCpuTest, FirstStepComesThreeSecondsAfterStartAndWaitsForTheDeal) {
  t.open();
  EXPECT_FALSE(cpu.time_to_next_step().has_value());
  cpu.add_cpu();
  ASSERT_TRUE(cpu.time_to_next_step().has_value());
  EXPECT_DOUBLE_EQ(*cpu.time_to_next_step(), 3.0);

  // A second start changes nothing.
  t.frame(6);
  const double left = *cpu.time_to_next_step();
  cpu.add_cpu(0.0);
  EXPECT_DOUBLE_EQ(*cpu.time_to_next_step(), left);

  // The first step finds the seat still waiting for its deal: an empty step, then a pause.
  t.run(3.0);
  EXPECT_FALSE(hand.is_playing);
  EXPECT_EQ(cpu.current_process_index, 0);
  EXPECT_TRUE(cpu.subsequent_moves.empty());
  ASSERT_TRUE(cpu.time_to_next_step().has_value());
  EXPECT_GE(*cpu.time_to_next_step(), 0.55 - 0.2);
  EXPECT_LE(*cpu.time_to_next_step(), 1.35);
}

TEST_F(HandCpuTest, AnOpponentWithoutASeatNeverStarts) {
  CpuOpponent& idle = t.hands->add<CpuOpponent>("HandCPU1");
  idle.add_cpu();
  EXPECT_FALSE(idle.is_started());
  EXPECT_FALSE(idle.time_to_next_step().has_value());
}

TEST_F(HandCpuTest, TargetSearchPrefersTheNextZeroThenOpenZeroPilesThenWoodPilesInOrder) {
  CardBody& blue0 = add_card(hand, BLUE, 0);
  CardBody& blue1 = add_card(hand, BLUE, 1);
  CardBody& red4 = add_card(hand, RED, 4);
  stack(*hand.score_pile, {&red4, &blue1});
  stack(*hand.deal_pile_active, {&blue0});
  t.frame();

  auto zero = cpu.check_piles(&blue0);
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->pile, t.mat->piles[0]);
  EXPECT_EQ(zero->move_type, MoveType::CENTER_ZERO);
  EXPECT_FALSE(cpu.check_piles(&red4).has_value()) << "a card under another goes nowhere";

  // Open the first zero pile with the blue 0: the blue 1 goes there before any wood pile.
  stack(*t.mat->piles[0], {&blue0});
  auto one = cpu.check_piles(&blue1);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->pile, t.mat->piles[0]);
  EXPECT_EQ(one->move_type, MoveType::PILE_MOVE);
  stack(*t.mat->piles[0], {&blue1});

  // With nothing on the centre for it, the first wood pile that takes it: not the blue 9, but
  // the empty pile after it, before the green 5 cat after that.
  stack(*hand.wood_piles[0], {&add_card(hand, BLUE, 9)});
  stack(*hand.wood_piles[2], {&add_card(hand, GREEN, 5)});
  auto wood = cpu.check_piles(&red4);
  ASSERT_TRUE(wood.has_value());
  EXPECT_EQ(wood->pile, hand.wood_piles[1]);
  EXPECT_EQ(wood->move_type, MoveType::PILE_MOVE);
  stack(*hand.wood_piles[1], {&add_card(hand, GREEN, 9)});
  EXPECT_EQ(cpu.check_piles(&red4)->pile, hand.wood_piles[2]);
  stack(*hand.wood_piles[2], {&add_card(hand, YELLOW, 9)});
  EXPECT_FALSE(cpu.check_piles(&red4).has_value());
}

TEST_F(HandCpuTest, AZeroOnTheScorePileGoesToTheNextZeroPileAndIsFollowedUp) {
  block_wood_piles();
  CardBody& red0 = add_card(hand, RED, 0);
  stack(*hand.score_pile, {&add_card(hand, BLUE, 7), &red0});
  t.frame();
  t.manager->move_queue.clear();

  TaskOf<bool> check = cpu.check_score_pile();
  ASSERT_TRUE(check.done());
  EXPECT_TRUE(check.result());
  ASSERT_EQ(t.manager->move_queue.size(), 1u);
  const MoveStamp& record = *t.manager->move_queue.back();
  EXPECT_EQ(record.move_type, MoveType::CENTER_ZERO);
  EXPECT_EQ(record.card_path, red0.get_path());
  EXPECT_EQ(record.from_pile_path, hand.score_pile->get_path());
  EXPECT_EQ(record.to_pile_path, t.mat->piles[0]->get_path());
  EXPECT_EQ(record.client, "Hand2");
  EXPECT_EQ(cpu.subsequent_moves, std::deque<CpuOpponent::Check>{&CpuOpponent::check_score_pile});

  // Nothing fits the 7 under it: the follow-up says so and queues nothing more.
  t.frame(3);
  t.manager->move_queue.clear();
  cpu.subsequent_moves.clear();
  LogCapture capture;
  TaskOf<bool> again = cpu.check_score_pile();
  EXPECT_FALSE(again.result());
  EXPECT_EQ(lines(capture), std::vector<std::string>{"Cant move card from score_pile, skipping"});
  EXPECT_TRUE(cpu.subsequent_moves.empty());
}

TEST_F(HandCpuTest, WoodPileCheckMovesAtMostOneCardToTheFirstPileThatTakesIt) {
  CardBody& red4 = add_card(hand, RED, 4);
  stack(*hand.wood_piles[0], {&red4});
  LogCapture capture;
  TaskOf<bool> check = cpu.check_wood_piles();
  EXPECT_TRUE(check.result());
  ASSERT_EQ(t.manager->move_queue.size(), 1u);
  EXPECT_EQ(t.manager->move_queue.back()->to_pile_path, hand.wood_piles[1]->get_path());
  EXPECT_EQ(cpu.subsequent_moves, std::deque<CpuOpponent::Check>{&CpuOpponent::check_score_pile});
  EXPECT_TRUE(lines(capture).empty());

  // Empty piles and cards with nowhere to go are named and skipped.
  t.run(1.0);
  t.manager->move_queue.clear();
  cpu.subsequent_moves.clear();
  for (Pile* wood : hand.wood_piles) vorlin::test::empty_pile(*wood);
  LogCapture empty;
  TaskOf<bool> nothing = cpu.check_wood_piles();
  EXPECT_FALSE(nothing.result());
  EXPECT_EQ(lines(empty), std::vector<std::string>(3, "nuffin in pile"));

  block_wood_piles();
  LogCapture blocked;
  TaskOf<bool> none = cpu.check_wood_piles();
  EXPECT_FALSE(none.result());
  EXPECT_TRUE(t.manager->move_queue.empty());
  EXPECT_TRUE(cpu.subsequent_moves.empty());
  EXPECT_EQ(lines(blocked), std::vector<std::string>(3, "Cant move card from wood_pile, skipping"));
}

TEST_F(HandCpuTest, AnEmptyActivePileWithPopTopOfferedPopsFirstAndDealsAfterTwoAndAHalfSeconds) {
  stack(*hand.deal_pile, {&add_card(hand, BLUE, 3), &add_card(hand, GREEN, 3),
                          &add_card(hand, RED, 3), &add_card(hand, YELLOW, 3)});
  hand.connected_pop_top(true);
  TaskOf<bool> check = cpu.check_deal_situation();

  t.run(0.95);
  EXPECT_TRUE(applied_types().empty());
  t.run(0.1);
  EXPECT_EQ(applied_types(), std::vector<MoveType>{MoveType::POP_TOP});
  t.run(1.35);
  EXPECT_EQ(applied_types(), std::vector<MoveType>{MoveType::POP_TOP}) << "not dealt before 2.5 s";
  t.run(0.2);
  EXPECT_EQ(applied_types(), (std::vector<MoveType>{MoveType::POP_TOP, MoveType::DEAL}));
  t.run(1.0);
  ASSERT_TRUE(check.done());
  EXPECT_TRUE(check.result());
  EXPECT_EQ(cpu.subsequent_moves, (std::deque<CpuOpponent::Check>{&CpuOpponent::check_top_if_move,
                                                                  &CpuOpponent::check_score_pile}));
}

TEST_F(HandCpuTest, EmptyActiveAndDealPilesTurnTheActivePileBackAndCountAsMoved) {
  TaskOf<bool> check = cpu.check_deal_situation();
  ASSERT_EQ(t.manager->move_queue.size(), 1u);
  EXPECT_EQ(t.manager->move_queue.back()->move_type, MoveType::REV_DEAL);
  t.run(1.0);
  ASSERT_TRUE(check.done());
  EXPECT_TRUE(check.result());
  EXPECT_EQ(cpu.subsequent_moves, (std::deque<CpuOpponent::Check>{&CpuOpponent::check_top_if_move,
                                                                  &CpuOpponent::check_score_pile}));
}

TEST_F(HandCpuTest, ACardWithNowhereToGoOnTheActivePileMakesTheDealPileTurn) {
  block_wood_piles();
  stack(*hand.deal_pile, {&add_card(hand, GREEN, 2)});
  stack(*hand.deal_pile_active, {&add_card(hand, BLUE, 5)});
  LogCapture capture;
  TaskOf<bool> check = cpu.check_top_if_move();
  EXPECT_EQ(lines(capture), std::vector<std::string>{"Can't move deal pile active, deal."});
  t.run(1.0);
  ASSERT_TRUE(check.done());
  EXPECT_TRUE(check.result()) << "the deal answered a card";
  EXPECT_TRUE(cpu.subsequent_moves.empty());
}

TEST_F(HandCpuTest, FollowUpsRunOldestFirstAndLeaveTheCycleWhereItWas) {
  block_wood_piles();
  stack(*hand.score_pile, {&add_card(hand, BLUE, 7)});
  stack(*hand.deal_pile_active, {&add_card(hand, BLUE, 5)});
  stack(*hand.deal_pile, {&add_card(hand, GREEN, 2)});
  hand.is_playing = true;
  cpu.current_process_index = 1;
  cpu.subsequent_moves = {&CpuOpponent::check_top_if_move, &CpuOpponent::check_score_pile};

  LogCapture capture;
  Task first = cpu.run_ai();
  EXPECT_EQ(lines(capture), std::vector<std::string>{"Can't move deal pile active, deal."});
  t.run(1.0);
  Task second = cpu.run_ai();
  ASSERT_EQ(lines(capture).size(), 2u);
  EXPECT_EQ(lines(capture)[1], "Cant move card from score_pile, skipping");
  EXPECT_EQ(cpu.current_process_index, 1);
  EXPECT_TRUE(cpu.subsequent_moves.empty());

  // With none pending, the cycle's check runs and the cycle moves on, back to 0 after the third.
  cpu.current_process_index = 2;
  Task third = cpu.run_ai();
  t.run(2.0);
  EXPECT_EQ(cpu.current_process_index, 0);
}

TEST_F(HandCpuTest, AnEmptyScorePileDeclaresVictoryAndTheHostSendsTheRoundEndOnToEveryPeer) {
  std::vector<vorlin::test::SentCall> sent;
  t.match->set_online(true);
  t.match->my_peer_id = 1;
  t.match->set_transport([&](int peer, const std::string& path, const std::string& method,
                             const nlohmann::json& args) {
    sent.push_back({peer, path, method, args});
  });
  LogCapture capture;
  TaskOf<bool> check = cpu.check_score_pile();
  EXPECT_TRUE(check.result());
  EXPECT_EQ(lines(capture), std::vector<std::string>{"Player 2 declares victory!"});
  EXPECT_TRUE(sent.empty()) << "the host applies its own seats' records before it sends them";
  ASSERT_EQ(t.manager->move_queue.size(), 1u);
  EXPECT_EQ(t.manager->move_queue.back()->move_type, MoveType::ROUND_OVER);
  EXPECT_EQ(cpu.subsequent_moves, std::deque<CpuOpponent::Check>{&CpuOpponent::check_score_pile});
  t.frame();
  EXPECT_EQ(t.table->round_over_seats, std::vector<Node*>{&hand});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "apply_online_process");
  EXPECT_EQ(sent[0].peer, OnlineMatch::EVERY_PEER);
  EXPECT_EQ(sent[0].args[0]["mt"], to_int(MoveType::ROUND_OVER));
  EXPECT_EQ(sent[0].args[0]["g"], 1);
}

TEST_F(HandCpuTest, WaitsUnderWayStandStillWhileTheGameIsPaused) {
  stack(*hand.deal_pile, {&add_card(hand, BLUE, 3), &add_card(hand, GREEN, 3)});
  hand.connected_pop_top(true);
  Task pop = cpu.pop_top();
  t.run(0.5);
  t.tree.set_paused(true);
  t.run(5.0);
  EXPECT_TRUE(t.manager->move_queue.empty());
  t.tree.set_paused(false);
  t.run(0.45);
  EXPECT_TRUE(t.manager->move_queue.empty());
  t.run(0.1);
  EXPECT_FALSE(t.manager->move_queue.empty() && applied_types().empty());
}

TEST_F(HandCpuTest, NoStepStartsWhileTheGameIsPaused) {
  cpu.add_cpu(1.0);
  t.tree.set_paused(true);
  t.run(3.0);
  EXPECT_DOUBLE_EQ(*cpu.time_to_next_step(), 1.0);
  t.tree.set_paused(false);
  t.run(1.1);
  EXPECT_LE(*cpu.time_to_next_step(), 1.35);
  EXPECT_GT(*cpu.time_to_next_step(), 0.4);
}

// Left alone for a few simulated minutes, a CPU seat plays its deck: it deals, opens zero piles
// with its zeros, lays score-pile cards on the centre and, once its score pile is empty, calls
// the round's end.
TEST_F(HandCpuTest, ASeatLeftAloneDealsOpensZeroPilesAndLaysScoreCardsOnTheCentre) {
  LogCapture quiet;
  t.open();
  cpu.add_cpu();
  std::vector<CardBody*> score_cards;
  t.run(Hand::DEAL_DELAY + 2.0);
  score_cards = hand.score_pile->cards;
  ASSERT_EQ(score_cards.size(), 10u);

  auto on_centre = [&](const CardBody* card) {
    return std::any_of(t.mat->piles.begin(), t.mat->piles.end(), [&](const Pile* pile) {
      return std::find(pile->cards.begin(), pile->cards.end(), card) != pile->cards.end();
    });
  };
  for (int minute = 0; minute < 4 && t.table->round_over_seats.empty(); ++minute) t.run(60.0);

  EXPECT_GE(t.mat->can_enter_piles.size(), 1u);
  for (const Pile* pile : t.mat->can_enter_piles) {
    ASSERT_FALSE(pile->cards.empty());
    EXPECT_TRUE(pile->cards.front()->is_zero());
    EXPECT_EQ(pile->cards.front()->parent(), &hand);
  }
  const auto laid = std::count_if(score_cards.begin(), score_cards.end(), on_centre);
  EXPECT_GE(laid, 1) << "score-pile cards laid on the centre";
  EXPECT_EQ(static_cast<size_t>(laid) + hand.score_pile->cards.size() +
                std::count_if(score_cards.begin(), score_cards.end(),
                              [&](const CardBody* c) {
                                return !on_centre(c) &&
                                       std::find(hand.score_pile->cards.begin(),
                                                 hand.score_pile->cards.end(),
                                                 c) == hand.score_pile->cards.end();
                              }),
            10u);

  // However far it got, an emptied score pile makes it call the round's end.
  vorlin::test::empty_pile(*hand.score_pile);
  hand.score_pile->recalculate_pickable();
  for (int i = 0; i < 30 && t.table->round_over_seats.empty(); ++i) t.run(1.0);
  ASSERT_FALSE(t.table->round_over_seats.empty());
  EXPECT_EQ(t.table->round_over_seats.front(), &hand);
}

}  // namespace

namespace {

// Every card of every seat stands in exactly one pile's list, and no list holds a card twice.
std::vector<std::string> bookkeeping_faults(const SeatTable& t, const std::vector<Hand*>& seats) {
  std::map<const CardBody*, int> listed;
  auto count = [&](const Pile& pile) {
    for (const CardBody* card : pile.cards) ++listed[card];
  };
  for (const Hand* seat : seats) {
    count(*seat->deal_pile);
    count(*seat->deal_pile_active);
    for (const Pile* wood : seat->wood_piles) count(*wood);
    count(*seat->score_pile);
  }
  for (const Pile* zero : t.mat->piles) count(*zero);
  std::vector<std::string> faults;
  for (const Hand* seat : seats)
    for (const CardBody* card : seat->cards)
      if (listed[card] != 1)
        faults.push_back(card->get_path() + " listed " + std::to_string(listed[card]) + " times");
  return faults;
}

// Four opponents around the table, started together as the table starts them.
struct CpuTable {
  explicit CpuTable(const std::string& seed) {
    t.tree.rng().seed_from_text(seed);
    t.table->pause_on_round_over = true;
    for (int n = 1; n <= 4; ++n) {
      Hand& hand = t.add_hand(n);
      auto& cpu = t.hands->add<CpuOpponent>("HandCPU" + std::to_string(n));
      cpu.hand = &hand;
      cpu.center_mat = t.mat;
      seats.push_back(&hand);
      cpus.push_back(&cpu);
    }
    t.open();
    for (CpuOpponent* cpu : cpus) cpu->add_cpu();
  }

  bool round_over() const { return !t.table->round_over_seats.empty(); }

  SeatTable t;
  std::vector<Hand*> seats;
  std::vector<CpuOpponent*> cpus;
};

}  // namespace

// Whole rounds between four opponents. Checked while play goes on (once the records handed over
// so far are applied) and where the round stops: the table halts the game at once, so a card
// whose record is still queued then would stay in no pile.
TEST(HandCpuTable, FourOpponentsKeepEveryCardOnExactlyOnePileToTheRoundsEnd) {
  for (const char* seed : {"abc", "q1", "q7", "s3", "zz"}) {
    SCOPED_TRACE(seed);
    LogCapture quiet;
    CpuTable table(seed);
    SeatTable& t = table.t;
    // The opening's forty records per seat take a frame each before every card is listed.
    t.run(Hand::DEAL_DELAY);
    std::vector<std::string> faults;
    for (int check = 0; check < 600 && faults.empty() && !table.round_over(); ++check) {
      t.run(0.5);
      if (table.round_over()) break;
      for (int frame = 0; frame < 600 && !t.manager->move_queue.empty() && !table.round_over();
           ++frame)
        t.frame();
      if (!table.round_over()) faults = bookkeeping_faults(t, table.seats);
    }
    ASSERT_TRUE(faults.empty()) << faults.size() << " faults after " << t.tree.time()
                                << " s, first: " << faults.front();
    ASSERT_TRUE(table.round_over()) << "nobody finished within 300 s";
    faults = bookkeeping_faults(t, table.seats);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults at the round's end after "
                                << t.tree.time() << " s, first: " << faults.front();
  }
}

// Seats handed to the computer at the opening deal and later, after their player has gone, all
// play at the chosen pace; a seat already played keeps its controller.
TEST(CpuSeatsTest, EverySeatTakenPlaysAtTheChosenPaceAndNoSeatTwice) {
  SeatTable t;
  std::array<Hand*, SEAT_COUNT> seats{};
  std::array<CpuOpponent*, SEAT_COUNT> controllers{};
  for (int i = 0; i < SEAT_COUNT; ++i) {
    seats[i] = &t.add_hand(i + 1);
    controllers[i] = &t.hands->add<CpuOpponent>("HandCPU" + std::to_string(i + 1));
  }
  t.open();
  const CpuPause easy = cpu_pause_range(CpuSpeed::EASY);
  CpuSeats cpus(controllers, cpu_pause_range(CpuSpeed::NORMAL));
  cpus.set_pace(easy);
  ASSERT_TRUE(cpus.take(*seats[2], 2));
  ASSERT_TRUE(cpus.take(*seats[1]));  // taken over later: the first free controller
  ASSERT_TRUE(cpus.take(*seats[1]));
  EXPECT_EQ(controllers[2]->hand, seats[2]);
  EXPECT_EQ(controllers[0]->hand, seats[1]);
  EXPECT_EQ(controllers[1]->hand, nullptr) << "a seat already played is not bound twice";
  for (CpuOpponent* cpu : {controllers[0], controllers[2]}) {
    EXPECT_TRUE(cpu->is_started());
    EXPECT_DOUBLE_EQ(cpu->process_min, easy.min);
    EXPECT_DOUBLE_EQ(cpu->process_max, easy.max);
  }
  const CpuPause hard = cpu_pause_range(CpuSpeed::HARD);
  cpus.set_pace(hard);
  ASSERT_TRUE(cpus.take(*seats[3]));
  ASSERT_TRUE(cpus.take(*seats[0]));
  for (CpuOpponent* cpu : controllers) EXPECT_DOUBLE_EQ(cpu->process_max, hard.max);
  Hand& fifth = t.add_hand(5);
  LogCapture log;
  EXPECT_FALSE(cpus.take(fifth));
  EXPECT_EQ(log.count(LogLevel::ERROR), 1u);
}

// A seat given back to its player: its controller stops at once, even in the middle of a step,
// and is free to play a seat again.
TEST(CpuSeatsTest, AReleasedSeatIsPlayedNoMoreAndItsControllerIsFree) {
  SeatTable t;
  std::array<Hand*, SEAT_COUNT> seats{};
  std::array<CpuOpponent*, SEAT_COUNT> controllers{};
  for (int i = 0; i < SEAT_COUNT; ++i) {
    seats[i] = &t.add_hand(i + 1);
    controllers[i] = &t.hands->add<CpuOpponent>("HandCPU" + std::to_string(i + 1));
  }
  t.open();
  CpuSeats cpus(controllers, cpu_pause_range(CpuSpeed::HARD));
  ASSERT_TRUE(cpus.take(*seats[1], 1));
  t.run(12.0);
  const std::size_t played = t.manager->processed_moves["Hand2"].size();
  ASSERT_GT(played, 0u) << "the computer played the seat";
  cpus.release(*seats[1]);
  EXPECT_FALSE(cpus.plays(*seats[1]));
  EXPECT_FALSE(controllers[1]->is_started());
  t.run(20.0);
  EXPECT_EQ(t.manager->processed_moves["Hand2"].size(), played);
  ASSERT_TRUE(cpus.take(*seats[3], 1)) << "the freed controller takes another seat";
  EXPECT_EQ(controllers[1]->hand, seats[3]);
  t.run(12.0);
  EXPECT_GT(t.manager->processed_moves["Hand4"].size(), 0u);
}
