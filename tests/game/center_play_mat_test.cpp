/*
 * Tests the shared mat of sixteen zero piles: which pile the next 0 goes to, how piles open and
 * close, and how cards dragged onto the mat become queued moves. The mat keeps its piles in a
 * fixed list, an index of the next pile to open, and a second list of the open piles in the order
 * they opened. Tests either stack a 0 directly through open_with_zero or send a move through the
 * manager, which needs settle before its effect can be checked.
 */
#include <gtest/gtest.h>

#include "tests/support/table_fixture.hpp"

using namespace vorlin;
using vorlin::test::Seat;
using vorlin::test::TableFixture;

namespace {

class CenterPlayMatTest : public TableFixture {
 protected:
  CenterPlayMatTest() : seat(add_seat("Hand1")) {}

  // Lays a 0 straight onto the next pile.
  CardBody& open_with_zero(Colour colour, int back_idx = 1) {
    CardBody& zero = add_card(seat, colour, 0, back_idx);
    Pile* next = mat->find_next_on_mat(&zero);
    // An ASSERT cannot be used in a function that returns a value, so the failure is only recorded
    // and the null pile is guarded against below.
    EXPECT_NE(next, nullptr);
    // Laid out on the next pile, which opens as an applied zero move opens it.
    if (next) stack(*next, {&zero});
    return zero;
  }

  Seat& seat;
};

// The paths fix the layout behind the indices: the middle row starts at 5 and the bottom row at
// 11, and the last pile is index 15.
TEST_F(CenterPlayMatTest, SixteenZeroPilesInRowOrder) {
  ASSERT_EQ(mat->piles.size(), 16u);
  EXPECT_EQ(tree.get_first_node_in_group("center_mat"), mat);
  EXPECT_EQ(mat->piles.front()->get_path(), "/root/main/CenterPlayMat/TopRow/ZeroPile");
  EXPECT_EQ(mat->piles[5]->get_path(), "/root/main/CenterPlayMat/MiddleRow/ZeroPile");
  EXPECT_EQ(mat->piles[11]->get_path(), "/root/main/CenterPlayMat/BottomRow/ZeroPile");
  EXPECT_EQ(mat->piles.back()->get_path(), "/root/main/CenterPlayMat/BottomRow/ZeroPile5");
  for (Pile* pile : mat->piles) EXPECT_EQ(pile->pile_type, PILE_TYPE::ZERO);
  EXPECT_EQ(mat->pile_idx, 0);
  EXPECT_TRUE(mat->can_enter_piles.empty());
}

TEST_F(CenterPlayMatTest, ZerosOfEveryDeckOpenThePilesInListOrderAndTheSeventeenthIsRefused) {
  int opened = 0;
  // Three more seats make four, and four colours each give 16 zeros, one for each pile.
  for (int n = 2; n <= 4; ++n) add_seat("Hand" + std::to_string(n), false);
  for (Seat& at : seats) {
    for (Colour colour : {YELLOW, BLUE, RED, GREEN}) {
      SCOPED_TRACE(opened);
      CardBody& zero = add_card(at, colour, 0);
      // The 0 first lies on a wood pile, so the move to the mat has a pile to leave.
      stack(*at.wood[0], {&zero});
      ASSERT_EQ(mat->find_next_on_mat(&zero), mat->piles[opened]);
      ASSERT_TRUE(mat->piles[opened]->try_add_card(&zero, MoveType::CENTER_ZERO));
      // The move has to be applied before the lists are read. The opened count is raised only
      // further down, hence the + 1 in the next check.
      settle(0.0);
      ASSERT_EQ(mat->can_enter_piles.size(), size_t(opened + 1));
      EXPECT_EQ(mat->can_enter_piles.back(), mat->piles[opened]);
      EXPECT_TRUE(mat->piles[opened]->can_enter);
      EXPECT_TRUE(mat->piles[opened]->pointer_enabled);
      EXPECT_EQ(mat->piles[opened]->cards, std::vector<CardBody*>{&zero});
      ++opened;
      EXPECT_EQ(mat->pile_idx, opened);
    }
  }

  CardBody& extra = add_card(seat, BLUE, 0, 1);
  EXPECT_EQ(mat->find_next_on_mat(&extra), nullptr);
  // A record that names a pile anyway is not applied, and the mat stays as it is.
  auto stamp = std::make_shared<MoveStamp>(MoveStamp{
      .client = "Hand1",
      .card_path = extra.get_path(),
      .from_pile_path = "",
      .to_pile_path = mat->piles.back()->get_path(),
      .move_type = MoveType::CENTER_ZERO,
  });
  EXPECT_FALSE(manager->move_stamp_move(stamp));
  // Opening past the end must change nothing: the index stays at 16, one beyond the last pile.
  mat->open_next_zero_pile();
  EXPECT_EQ(mat->pile_idx, 16);
  EXPECT_EQ(mat->can_enter_piles.size(), 16u);
}

TEST_F(CenterPlayMatTest, NextPileIsOnlyForAZeroThatIsNotFlying) {
  CardBody& one = add_card(seat, BLUE, 1);
  EXPECT_EQ(mat->find_next_on_mat(&one), nullptr);
  EXPECT_EQ(mat->find_next_on_mat(nullptr), nullptr);
  CardBody& zero = add_card(seat, BLUE, 0);
  // The same card is refused while this flag is set and accepted once it is cleared, so the flag
  // alone decides.
  zero.tweening = true;
  EXPECT_EQ(mat->find_next_on_mat(&zero), nullptr);
  zero.tweening = false;
  EXPECT_EQ(mat->find_next_on_mat(&zero), mat->piles[0]);
}

TEST_F(CenterPlayMatTest, FirstOpenedPileWinsATie) {
  CardBody& one = add_card(seat, BLUE, 1);
  EXPECT_EQ(mat->check_add_piles(&one), nullptr);

  open_with_zero(GREEN);
  open_with_zero(BLUE, 1);
  open_with_zero(BLUE, 2);
  // Green lies on pile 0 and blue on piles 1 and 2. A blue 1 fits both blue piles and gets the one
  // opened first.
  EXPECT_EQ(mat->check_add_piles(&one), mat->piles[1]);
  EXPECT_EQ(mat->check_add_piles(&add_card(seat, RED, 1)), nullptr);

  // A listed pile that takes no cards ends the search.
  mat->piles[0]->can_enter = false;
  // Pile 1 would still fit the blue 1, but pile 0 stands before it in the open list and stops the
  // search.
  EXPECT_EQ(mat->check_add_piles(&one), nullptr);
}

TEST_F(CenterPlayMatTest, SteppingBackClosesTheEmptiedPileAndTheNextZeroGoesThere) {
  open_with_zero(BLUE);
  CardBody& middle = open_with_zero(RED);
  open_with_zero(GREEN);
  ASSERT_EQ(mat->pile_idx, 3);

  // The second 0 is taken back while a later pile stays open.
  mat->piles[1]->remove_card(&middle);
  mat->close_after_undo(mat->piles[1]);
  EXPECT_FALSE(mat->piles[1]->can_enter);
  EXPECT_FALSE(mat->piles[1]->pointer_enabled);
  EXPECT_EQ(mat->can_enter_piles, (std::vector<Pile*>{mat->piles[0], mat->piles[2]}));
  // The index drops from 3 back to the hole at 1, although pile 2 stays open.
  EXPECT_EQ(mat->pile_idx, 1);
  EXPECT_EQ(mat->find_next_on_mat(&middle), mat->piles[1]);

  // Filling the hole moves the mat on past the piles that are open already.
  open_with_zero(YELLOW);
  EXPECT_EQ(mat->pile_idx, 3);
  // The refilled pile goes to the end of the open list, which now reads 0, 2, 1: opening order,
  // not board order.
  EXPECT_EQ(mat->can_enter_piles.back(), mat->piles[1]);
}

TEST_F(CenterPlayMatTest, SteppingBackLeavesPilesThatStillHoldCards) {
  open_with_zero(BLUE);
  CardBody& second = open_with_zero(RED);
  // Without a named pile the latest-opened empty pile closes.
  mat->piles[1]->remove_card(&second);
  mat->close_after_undo();
  EXPECT_EQ(mat->can_enter_piles, std::vector<Pile*>{mat->piles[0]});
  EXPECT_EQ(mat->pile_idx, 1);

  // Pile 0 still holds its blue 0, so neither naming it nor leaving the choice to the mat may
  // close it.
  mat->close_after_undo(mat->piles[0]);
  mat->close_after_undo();
  EXPECT_EQ(mat->can_enter_piles, std::vector<Pile*>{mat->piles[0]});
  EXPECT_EQ(mat->pile_idx, 1);
}

TEST_F(CenterPlayMatTest, ADraggedZeroAnywhereOnTheMatGoesToTheNextPile) {
  CardBody& zero = add_card(seat, YELLOW, 0);
  stack(*seat.active, {&zero});
  ASSERT_TRUE(zero.pickable);
  CardBody& one = add_card(seat, YELLOW, 1);
  stack(*seat.wood[0], {&one});

  // Neither a card other than a 0 nor a body that is not a card may queue a move from the mat's
  // volume.
  mat->_on_mat_area_body_entered(&one);
  mat->_on_mat_area_body_entered(seat.node);
  EXPECT_TRUE(manager->move_queue.empty());
  mat->_on_mat_area_body_entered(&zero);
  ASSERT_EQ(manager->move_queue.size(), 1u);
  EXPECT_EQ(manager->move_queue.back()->move_type, MoveType::CENTER_ZERO);
  EXPECT_EQ(manager->move_queue.back()->to_pile_path, mat->piles[0]->get_path());

  // Applies the queued move, which opens pile 0 and empties the queue, so the single entry counted
  // below is the new one.
  settle();
  // The opened pile now takes a card that fits its top, dragged into its own volume.
  mat->piles[0]->_on_body_entered(&one);
  ASSERT_EQ(manager->move_queue.size(), 1u);
  EXPECT_EQ(manager->move_queue.back()->move_type, MoveType::PILE_MOVE);
}

TEST_F(CenterPlayMatTest, TheMatsVolumeReportsACardFlyingIn) {
  CardBody& zero = add_card(seat, BLUE, 0);
  stack(*seat.active, {&zero});
  frame(2);
  zero.set_global_position(mat->global_position() + Vec3(1.0, 0.05, 0.5));
  frame(2);
  // Two frames may leave the move queued or already applied. The sum is 1 in both cases, and would
  // be 2 if the card were reported twice.
  ASSERT_EQ(manager->move_queue.size() + mat->can_enter_piles.size(), 1u);
}

}  // namespace
