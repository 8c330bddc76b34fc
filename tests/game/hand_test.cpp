/*
 * Checks a seat at the table from its naming and shuffle through the opening deal to the offers
 * and the call that ends the round. A test adds its seats to a SeatTable and gives them any listed
 * entry or transport before open(), because the set-up uses them there. It then steps time with
 * run() or frame() and reads piles, labels and records. Set-up records are applied at once, while
 * later ones wait in the manager's queue and land as frames pass. Tests of clicks therefore first
 * clear what the deal left in the queue or sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>

#include "engine/chart/state_chart.hpp"
#include "engine/io/log.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/render/texture.hpp"
#include "game/seat/seat_label.hpp"
#include "game/seed_text.hpp"
#include "game/table/portrait.hpp"
#include "tests/game/seat_test_table.hpp"

using namespace vorlin;
using vorlin::test::names_of;
using vorlin::test::SeatTable;

namespace {

// Lets the set-up, its 3 s wait and the opening deal run to their end.
constexpr double through_the_deal = 6.0;

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

TEST(HandTest, SeatThreeOfflineShowsItsNameColoursCpuPictureAndDeck) {
  SeatTable t;
  Hand& hand = t.add_hand(3);
  t.open();

  EXPECT_EQ(hand.player_name, "Player 3");
  EXPECT_EQ(hand.portrait->player_name_label().text(), "Player 3");
  EXPECT_EQ(hand.portrait->new_color(), Color::hex("3fbcef"));
  EXPECT_EQ(hand.portrait->room().material_override()->albedo_color, Color::hex("29b4ed"));
  ASSERT_NE(hand.portrait->picture().texture(), nullptr);
  EXPECT_EQ(hand.portrait->picture().texture()->source(), "assets/images/cpu_players/cpu_3.png");

  // Collected in a set, so a card made twice would leave the names short of the expected forty;
  // the size of hand.cards is checked as well, as a set alone would hide an extra copy.
  std::set<std::string> names;
  for (const CardBody* card : hand.cards) {
    names.insert(card->name());
    EXPECT_EQ(card->parent(), &hand);
    EXPECT_EQ(card->back_idx, 3);
    EXPECT_EQ(card->deal_pile_active, hand.deal_pile_active);
    EXPECT_EQ(card->cursor, nullptr);
  }
  std::set<std::string> expected;
  // A card's name is its x from 0 to 4, its y from 0 to 7 and the seat's number: "473" is x 4, y 7
  // at seat 3, and 5 times 8 gives the forty cards.
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 8; ++y) expected.insert(std::to_string(x) + std::to_string(y) + "3");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(hand.cards.size(), 40u);
  EXPECT_TRUE(names.contains("003") && names.contains("473"));
  EXPECT_EQ(hand.seed_text.size(), 8u);
}

TEST(HandTest, SetUpStacksTheShuffledDeckAtOnceThroughLocalRecords) {
  SeatTable t;
  Hand& hand = t.add_hand(1);
  t.open();

  // Read right after open(), before the test steps any time: a record left for a later frame would
  // still be in the queue here.
  EXPECT_TRUE(t.manager->move_queue.empty()) << "opening records are applied as they are made";
  EXPECT_TRUE(t.manager->processed_moves.empty()) << "and are no moves that an undo takes back";
  // Each card lies 0.011 above the one before, so idx 0 rests at 0 and idx 39 at 0.429.
  for (size_t idx = 0; idx < 40; ++idx) {
    // Stacked upwards in shuffled order on the deal pile's place.
    EXPECT_NEAR(hand.cards[idx]->position().y, 0.011 * static_cast<double>(idx), 1e-9);
    EXPECT_EQ(hand.cards[idx]->last_pile, hand.deal_pile);
  }
  // The deck is shuffled: the deck order would name 00 first.
  std::vector<std::string> order;
  for (const CardBody* card : hand.cards) order.push_back(card->name());
  // The seat's code is random here, but forty cards come out sorted only once in 40! shuffles, so
  // the check does not fail by chance.
  EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));

  std::vector<CardBody*> listed(hand.deal_pile->cards.begin(), hand.deal_pile->cards.end());
  EXPECT_EQ(listed, hand.cards) << "the deal pile lists the deck in shuffled order, idx 39 on top";
  // The wait before the deal has not passed yet, so the seat is still in set_up and nothing may be
  // played.
  EXPECT_FALSE(hand.is_playing);
  EXPECT_EQ(hand.state_chart().active_state("Play"), "set_up");
}

// The first seat's code fixes the other three: each next code is drawn from the generator that
// shuffled the previous seat's deck.
TEST(HandTest, OfflineCodesOfLaterSeatsFollowFromTheFirst) {
  SeatTable t;
  for (int n = 1; n <= 4; ++n) t.add_hand(n);
  t.open();

  std::vector<Hand*> hands;
  for (size_t i = 0; i < 4; ++i) hands.push_back(static_cast<Hand*>(t.hands->child(i)));
  for (size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    RandomNumberGenerator rng;
    rng.seed_from_text(hands[i - 1]->seed_text);
    // The values do not matter and are all zero. The shuffle is run only to take as many draws
    // from the generator as a deck of forty does; without it the next code would come out
    // different.
    std::vector<int> deck(40);
    rng.shuffle(std::span<int>(deck));
    EXPECT_EQ(hands[i]->seed_text, random_seed_text(rng));
  }
}

TEST(HandTest, RenamedFromItsListedSeatCarriesTheIdInEveryRecordAndPath) {
  SeatTable t;
  Hand& hand = t.add_hand(2);
  // The entry holds the seed text first and then the id, which becomes the node's name and so part
  // of each path below the seat.
  hand.listed = SeatEntry{"Zq81kLp0", "_CPU_1"};
  std::vector<std::string> sent;
  t.match->set_online(true);
  t.match->my_peer_id = 1;
  // Only the method names are kept, since the test asks whether anything was sent at all.
  t.match->set_transport([&](int, const std::string&, const std::string& method,
                             const nlohmann::json&) { sent.push_back(method); });
  t.open();

  EXPECT_EQ(hand.name(), "_CPU_1");
  EXPECT_EQ(hand.seed_text, "Zq81kLp0");
  const std::string seat_path = "/root/main/Hands/_CPU_1/";
  t.run(through_the_deal);
  for (const CardBody* card : hand.cards) {
    EXPECT_TRUE(starts_with(card->get_path(), seat_path));
    ASSERT_TRUE(card->last_pile);
    EXPECT_EQ(card->last_pile->parent(), &hand);
  }
  EXPECT_EQ(hand.score_pile->cards.size(), 10u);
  EXPECT_TRUE(sent.empty()) << "opening records stay on this peer";
}

TEST(HandTest, AnEmptyListedIdIsReportedAndTheSeatKeepsItsName) {
  SeatTable t;
  Hand& hand = t.add_hand(2);
  hand.listed = SeatEntry{"Zq81kLp0", ""};
  // Capturing has to start before open(), where the empty id is reported.
  LogCapture capture;
  t.open();
  EXPECT_EQ(hand.name(), "Hand2");
  EXPECT_EQ(hand.seed_text, "Zq81kLp0");
  EXPECT_EQ(capture.count(LogLevel::ERROR), 1u);
  EXPECT_EQ(hand.deal_pile->cards.size(), 40u);
}

// Two peers dealing the same seat from the same seed text.
TEST(HandTest, SameSeedTextDealsTheSameThirteenCardsToTheSamePiles) {
  // Deals on a table of its own and returns the card names pile by pile: deal pile, wood piles,
  // score pile. Names rather than pointers are compared, because the two tables hold different
  // card objects.
  auto deal_with = [](const std::string& seed) {
    auto t = std::make_unique<SeatTable>();
    Hand& hand = t->add_hand(1);
    hand.listed = SeatEntry{seed, "abc-session"};
    t->open();
    t->run(through_the_deal);
    std::vector<std::vector<std::string>> piles;
    piles.push_back(names_of(*hand.deal_pile));
    for (const Pile* wood : hand.wood_piles) piles.push_back(names_of(*wood));
    piles.push_back(names_of(*hand.score_pile));
    return piles;
  };
  const auto first = deal_with("same seed");
  EXPECT_EQ(first, deal_with("same seed"));
  // Another seed must give another deal; otherwise the equality above would also hold for a deck
  // that ignores its seed.
  EXPECT_NE(first, deal_with("other seed"));
}

TEST(HandTest, OpeningDealLeaves27OneEachAndTenWithTheFourthFromTopOnTheScorePile) {
  SeatTable t;
  Hand& hand = t.add_hand(1);
  t.open();
  // These frames end well within the 3 s wait, so the deck is still whole. The list is copied,
  // because the deal takes cards out of the pile's own list.
  t.frame(40);
  const std::vector<CardBody*> stacked = hand.deal_pile->cards;
  ASSERT_EQ(stacked.size(), 40u);
  const size_t top = stacked.size() - 1;

  t.run(through_the_deal);
  EXPECT_EQ(hand.deal_pile->cards.size(), 27u);
  // With top at 39, the wood piles get cards 39, 38 and 37. The score pile holds 36 down to 27,
  // with 36 on top and 27 at the bottom, which leaves 0 to 26 on the deal pile with 26 on top.
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(hand.wood_piles[i]->cards.size(), 1u);
    EXPECT_EQ(hand.wood_piles[i]->cards[0], stacked[top - i]);
  }
  ASSERT_EQ(hand.score_pile->cards.size(), 10u);
  EXPECT_EQ(hand.score_pile->top_card(), stacked[top - 3]);
  EXPECT_EQ(hand.score_pile->cards.front(), stacked[top - 12]);
  EXPECT_EQ(hand.deal_pile->top_card(), stacked[top - 13]);
  EXPECT_EQ(hand.deal_pile->count_label().text(), "27");
  EXPECT_TRUE(hand.is_playing);
  // Dealt cards fly face up and come to rest on their piles.
  for (const CardBody* card : hand.score_pile->cards)
    EXPECT_TRUE(card->state_chart().is_active("side", "face_shown")) << card->name();
  // Ten cards put the top one nine steps up, at 0.099. The tolerance is under two card steps, so a
  // card left in flight or lying on the table fails.
  EXPECT_NEAR(hand.score_pile->top_card()->global_position().y, 9 * 0.011, 0.02);
}

TEST(HandTest, PlayOpensOnlyAfterTheDealAndOpensTheLocalPilesToThePointer) {
  SeatTable t;
  // The seat that is given this marker is the local one; seat 2 gets none and is played by the
  // computer.
  auto& marker = t.table->add<Node3D>("cursor_marker");
  Hand& local = t.add_hand(1, &marker);
  Hand& cpu = t.add_hand(2);
  t.open();

  // The two steps stop 0.1 s before and 0.1 s after the wait ends, which pins the change from
  // set_up to play_locked between them.
  t.run(Hand::DEAL_DELAY - 0.1);
  EXPECT_EQ(local.state_chart().active_state("Play"), "set_up");
  t.run(0.2);
  EXPECT_EQ(local.state_chart().active_state("Play"), "play_locked");
  EXPECT_FALSE(local.is_playing);
  EXPECT_EQ(marker.process_mode(), ProcessMode::DISABLED);
  EXPECT_FALSE(local.wood_piles[0]->pointer_enabled);

  // Now 1.1 s into the deal, still short of the wood cards' 1.5 s. The next second reaches 2.1 s,
  // enough for twenty records at one per frame, about a third of a second at 60 frames.
  t.run(1.0);
  EXPECT_FALSE(local.is_playing) << "the three wood cards take 1.5 s";
  // Then both seats' twenty score records land, one per frame.
  t.run(1.0);
  EXPECT_EQ(local.state_chart().active_state("Play"), "play_open");
  EXPECT_TRUE(local.is_playing);
  EXPECT_TRUE(cpu.is_playing);
  EXPECT_EQ(marker.process_mode(), ProcessMode::PAUSABLE);
  // The score pile is not among all_piles(): it stays closed to the pointer even at the local
  // seat, which the line after this loop checks.
  for (const Pile* pile : local.all_piles()) EXPECT_TRUE(pile->pointer_enabled) << pile->name();
  EXPECT_FALSE(local.score_pile->pointer_enabled);
  for (const Pile* pile : cpu.all_piles()) EXPECT_FALSE(pile->pointer_enabled) << pile->name();

  // Only the local seat's cards can ever be picked up.
  t.run(1.0);
  EXPECT_TRUE(local.wood_piles[0]->top_card()->pickable);
  EXPECT_FALSE(cpu.wood_piles[0]->top_card()->pickable);
}

// With four seats dealing at once the records land one per frame, long after they were queued:
// no seat may start playing (and so look at its score pile) before its ten score cards are listed.
TEST(HandTest, FourSeatsDealingAtOnceOpenPlayOnlyWithFullScorePiles) {
  SeatTable t;
  std::vector<Hand*> seats;
  for (int n = 1; n <= 4; ++n) seats.push_back(&t.add_hand(n));
  t.open();
  // Twelve seconds in single frames, so that a seat opening even one frame too early is caught.
  // Forty score records share the queue here, ten for each seat.
  for (int frame = 0; frame < 60 * 12; ++frame) {
    t.frame();
    for (const Hand* seat : seats) {
      if (seat->is_playing) {
        ASSERT_EQ(seat->score_pile->cards.size(), 10u) << seat->name();
      }
    }
  }
  for (const Hand* seat : seats) EXPECT_TRUE(seat->is_playing) << seat->name();
  // A seat that looked at its score pile before the cards were listed would find it empty and
  // could call the round over.
  EXPECT_TRUE(t.table->round_over_seats.empty());
}

TEST(HandTest, PopTopAndReverseOffersExcludeEachOther) {
  SeatTable t;
  Hand& hand = t.add_hand(1);
  EXPECT_FALSE(hand.pop_top_label->shown());
  EXPECT_FALSE(hand.reverse_label->shown());
  EXPECT_FALSE(hand.vorlin_label->shown());
  t.open();

  // The first half goes through the deal pile's signals and so also checks that they are
  // connected; further down the handlers are called directly.
  hand.deal_pile->toggle_reverse.emit(true);
  EXPECT_TRUE(hand.reverse_label->shown());
  hand.deal_pile->toggle_pop_top.emit(true);
  EXPECT_TRUE(hand.can_pop_top());
  EXPECT_FALSE(hand.reverse_label->shown());
  hand.deal_pile->toggle_reverse.emit(true);
  EXPECT_FALSE(hand.can_pop_top());
  EXPECT_TRUE(hand.reverse_label->shown());

  // Hiding one does not show the other.
  hand.connected_reverse(false);
  EXPECT_FALSE(hand.reverse_label->shown());
  EXPECT_FALSE(hand.pop_top_label->shown());
  hand.connected_pop_top(true);
  hand.connected_pop_top(false);
  EXPECT_FALSE(hand.reverse_label->shown());
  EXPECT_FALSE(hand.pop_top_label->shown());

  // A card starting a flight to a pile withdraws the reverse offer.
  hand.connected_reverse(true);
  hand.cards[5]->finished_move.emit();
  EXPECT_FALSE(hand.reverse_label->shown());
}

TEST(HandTest, LabelClicksActOnlyWhileShown) {
  SeatTable t;
  Hand& hand = t.add_hand(1);
  t.open();
  t.run(through_the_deal);
  t.manager->move_queue.clear();

  // Called directly while both labels are hidden: the handlers must check for themselves that the
  // offer stands, and queue nothing.
  hand._on_pop_top_label_pressed();
  hand._on_reverse_label_pressed();
  EXPECT_TRUE(t.manager->move_queue.empty());

  hand.connected_pop_top(true);
  hand._on_pop_top_label_pressed();
  EXPECT_FALSE(hand.pop_top_label->shown());
  ASSERT_EQ(t.manager->move_queue.size(), 1u);
  const MoveStamp& pop = *t.manager->move_queue.back();
  EXPECT_EQ(pop.move_type, MoveType::POP_TOP);
  EXPECT_EQ(pop.client, "Hand1");
  // Both paths name the deal pile, because a pop-top moves a card within that one pile.
  EXPECT_EQ(pop.from_pile_path, "/root/main/Hands/Hand1/CardPile");
  EXPECT_EQ(pop.to_pile_path, "/root/main/Hands/Hand1/CardPile");
  EXPECT_FALSE(pop.is_beginning);
  EXPECT_EQ(pop.taken_amt, 0);
  // Lets the pop-top be processed, which gives the undo a move to take back and empties the queue,
  // so the single record counted below is the undo.
  t.frame();

  // The undo takes back the seat's last move, the pop-top.
  hand.connected_reverse(true);
  hand._on_reverse_label_pressed();
  EXPECT_FALSE(hand.reverse_label->shown());
  ASSERT_EQ(t.manager->move_queue.size(), 1u);
  // An undo has no move type of its own: it repeats the type of the move it takes back, with
  // is_reverse set.
  EXPECT_EQ(t.manager->move_queue.back()->move_type, MoveType::POP_TOP);
  EXPECT_TRUE(t.manager->move_queue.back()->is_reverse);
}

// Clicks reach a label through its pressed signal: only the seat that holds the pointer takes
// them; a computer's seat shows its offers, but a click on them does nothing.
TEST(HandTest, LabelClicksActOnlyForTheSeatThatHoldsThePointer) {
  SeatTable t;
  auto& marker = t.table->add<Node3D>("cursor_marker");
  Hand& own = t.add_hand(1, &marker);
  Hand& computer = t.add_hand(2);
  t.open();
  t.run(through_the_deal);
  t.manager->move_queue.clear();
  // The computer's seat goes first, so a record of its own would head the list. At the own seat
  // the reverse click adds nothing: no frame runs inside the loop, so the pop-top is still queued
  // and not yet a processed move.
  for (Hand* seat : {&computer, &own}) {
    seat->connected_pop_top(true);
    seat->pop_top_label->pressed.emit();
    seat->connected_reverse(true);
    seat->reverse_label->pressed.emit();
    // The call that ends the round needs an empty score pile; without this step neither seat could
    // make it, and the test would not tell them apart.
    vorlin::test::empty_pile(*seat->score_pile);
    seat->vorlin_label->pressed.emit();
  }
  std::vector<std::pair<std::string, MoveType>> asked;
  for (const MoveStampRef& record : t.manager->move_queue)
    asked.emplace_back(record->client, record->move_type);
  const std::vector<std::pair<std::string, MoveType>> expected{{"Hand1", MoveType::POP_TOP},
                                                               {"Hand1", MoveType::ROUND_OVER}};
  EXPECT_EQ(asked, expected);
  EXPECT_TRUE(computer.reverse_label->shown()) << "the computer's offer stands";
}

TEST(HandTest, RoundEndIsCalledOnlyWithAnEmptyScorePile) {
  SeatTable t;
  Hand& hand = t.add_hand(1);
  std::vector<vorlin::test::SentCall> sent;
  t.match->set_online(true);
  // Any id other than the host's makes this peer a guest, whose moves go to the host instead of
  // being applied here.
  t.match->my_peer_id = 2;
  t.match->set_transport([&](int peer, const std::string& path, const std::string& method,
                             const nlohmann::json& args) {
    sent.push_back({peer, path, method, args});
  });
  t.open();
  t.run(through_the_deal);
  // Drops whatever was sent during the opening, so the counts below cover the call alone.
  sent.clear();

  hand._on_vorlin_label_pressed();
  EXPECT_TRUE(sent.empty()) << "ten cards still on the score pile";

  vorlin::test::empty_pile(*hand.score_pile);
  EXPECT_TRUE(hand.vorlin_label->shown()) << "an empty score pile offers the call";
  hand._on_vorlin_label_pressed();
  ASSERT_EQ(sent.size(), 1u) << "the round-over record, to the host";
  EXPECT_EQ(sent[0].method, "add_online_process");
  EXPECT_EQ(sent[0].peer, OnlineMatch::HOST_PEER_ID);
  // The record is read back from what was sent, so the fields checked below are those that survive
  // the trip to the host.
  const MoveStampRef over = MoveStamp::from_dict(sent[0].args[0]);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->move_type, MoveType::ROUND_OVER);
  EXPECT_EQ(over->client, "Hand1");
  EXPECT_EQ(over->from_pile_path, "/root/main/Hands/Hand1/ScorePile");
  EXPECT_EQ(over->to_pile_path, "");
  t.frame(3);
  EXPECT_TRUE(t.table->round_over_seats.empty()) << "a guest's record waits for the host's copy";

  // Plays the host's part: the record gets its place in the log and comes back through the same
  // call a peer would make. Only then does the guest list the seat as having ended the round.
  over->log_position = 1;
  ASSERT_TRUE(
      t.manager->call_custom_rpc("apply_online_process", nlohmann::json::array({over->to_dict()})));
  t.frame();
  ASSERT_EQ(t.table->round_over_seats.size(), 1u);
  EXPECT_EQ(t.table->round_over_seats[0], &hand);
}

}  // namespace
