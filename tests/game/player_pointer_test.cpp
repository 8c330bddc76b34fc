#include <gtest/gtest.h>

#include <numbers>

#include "engine/chart/state_chart.hpp"
#include "engine/render/camera3d.hpp"
#include "game/seat/drop_target_outline.hpp"
#include "game/seat/player_pointer.hpp"
#include "game/seat/seat_label.hpp"
#include "tests/game/seat_test_table.hpp"

using namespace vorlin;
using vorlin::test::SeatTable;

namespace {

using test::Colour;
using test::GREEN;
using test::RED;

// The local seat seen straight from above, its pointer marker, and cards laid out by hand.
class PlayerPointerTest : public ::testing::Test {
 protected:
  static constexpr double drag_height = 0.2;

  PlayerPointerTest() {
    marker = &t.table->add<PlayerPointer>();
    marker->lift_height = drag_height;
    hand = &t.add_hand(1, marker);
    camera = &t.table->add<Camera3D>("Camera");
    camera->set_position(hand->global_position() + Vec3(0.0, 8.0, 0.0));
    camera->set_rotation(Vec3(-std::numbers::pi / 2.0, 0.0, 0.0));
    camera->make_current();
    for (Pile* pile : hand->all_piles()) pile->pointer_enabled = true;
    wood1 = hand->wood_piles[0];
    wood2 = hand->wood_piles[1];
  }

  CardBody& add_card(Colour colour, int value) { return test::add_card(*hand, colour, value); }
  void stack(Pile& pile, std::initializer_list<CardBody*> cards) { test::stack(pile, cards); }

  Vec2 screen_of(const Vec3& world) const { return camera->unproject_position(world); }
  void press(const Vec2& at, bool pressed = true) {
    t.tree.push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, pressed, at}));
  }
  void release(const Vec2& at) { press(at, false); }
  void move(const Vec2& at) { t.tree.push_input(InputEvent(MouseMotionEvent{at, Vec2(0.0)})); }

  std::string motion_state(const CardBody& card) const {
    return std::string(card.state_chart().active_state("motion"));
  }

  SeatTable t;
  PlayerPointer* marker = nullptr;
  Hand* hand = nullptr;
  Camera3D* camera = nullptr;
  Pile* wood1 = nullptr;
  Pile* wood2 = nullptr;
};

TEST_F(PlayerPointerTest, OnlyTheLatestEventBeforeAStepIsActedOn) {
  CardBody& red5 = add_card(RED, 5);
  stack(*wood1, {&red5});
  t.frame();
  const Vec2 over_card = screen_of(red5.global_position());

  // A press replaced by a motion picks nothing; the marker follows the motion at height 0.
  press(over_card);
  move(screen_of(wood2->global_position()));
  t.frame();
  EXPECT_FALSE(marker->dragging);
  EXPECT_EQ(marker->dragged_card(), nullptr);
  EXPECT_EQ(motion_state(red5), "idle");
  EXPECT_NEAR(marker->global_position().x, wood2->global_position().x, 1e-6);
  EXPECT_NEAR(marker->global_position().y, 0.0, 1e-9);
  EXPECT_FALSE(marker->last_event.has_value());

  // A press replaced by its release does nothing, now or at later steps.
  press(over_card);
  release(over_card);
  t.frame(10);
  EXPECT_FALSE(marker->dragging);
  EXPECT_EQ(motion_state(red5), "idle");
  ASSERT_TRUE(marker->last_event.has_value());
  EXPECT_TRUE(marker->last_event->is_pointer_release());
}

TEST_F(PlayerPointerTest, OtherButtonsAndKeysAreIgnored) {
  CardBody& red5 = add_card(RED, 5);
  stack(*wood1, {&red5});
  t.tree.push_input(
      InputEvent(MouseButtonEvent{MouseButton::RIGHT, true, screen_of(red5.global_position())}));
  t.tree.push_input(InputEvent(KeyEvent{.keycode = 32, .key_name = "Space"}));
  t.frame();
  EXPECT_FALSE(marker->last_event.has_value());
  EXPECT_FALSE(marker->dragging);
}

TEST_F(PlayerPointerTest, AWaitingPressPicksTheCardOnceItBecomesPickable) {
  CardBody& red5 = add_card(RED, 5);
  stack(*wood1, {&red5});
  red5.set_pickable(false);
  press(screen_of(red5.global_position()));
  t.frame(5);
  EXPECT_FALSE(marker->dragging) << "a card that may not be picked up is not picked";
  ASSERT_TRUE(marker->last_event.has_value());

  red5.set_pickable(true);
  t.frame();
  EXPECT_TRUE(marker->dragging);
  EXPECT_EQ(marker->dragged_card(), &red5);
  EXPECT_FALSE(marker->last_event.has_value());

  // A press on the bare table is kept and retried too.
  marker->dragging = false;
  press(screen_of(hand->global_position() + Vec3(0.0, 0.0, -2.0)));
  t.frame(3);
  EXPECT_FALSE(marker->dragging);
  EXPECT_TRUE(marker->last_event.has_value());
}

TEST_F(PlayerPointerTest, APickableCardUnderAnotherBodyIsNotFound) {
  CardBody& green6 = add_card(GREEN, 6);
  CardBody& red5 = add_card(RED, 5);
  stack(*wood1, {&green6, &red5});
  red5.set_pickable(false);
  green6.set_pickable(true);
  t.frame();
  EXPECT_FALSE(marker->pick_card_under_mouse(screen_of(red5.global_position())).has_value());

  red5.set_pickable(true);
  const auto pick = marker->pick_card_under_mouse(screen_of(red5.global_position()));
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(pick->card, &red5);
  EXPECT_NEAR(pick->point.y, red5.global_position().y + CardBody::HEIGHT_SIZE / 2.0, 1e-3);
}

TEST_F(PlayerPointerTest, DragOntoAPileThatTakesTheCardLaysItThere) {
  CardBody& red5 = add_card(RED, 5);
  CardBody& green6 = add_card(GREEN, 6);
  stack(*wood1, {&red5});
  stack(*wood2, {&green6});
  t.frame();

  press(screen_of(red5.global_position()));
  t.frame();
  ASSERT_TRUE(marker->dragging);
  const Vec3 lift_point(red5.global_position().x, drag_height, red5.global_position().z);
  EXPECT_NEAR(glm::distance(marker->start_drag_pos, lift_point), 0.0, 1e-9);
  EXPECT_NEAR(glm::distance(marker->global_position(), lift_point), 0.0, 1e-9);

  // After the pick the marker moves in the plane at the lift height.
  const Vec3 over_wood2 = wood2->global_position() + Vec3(0.0, drag_height, 0.0);
  move(screen_of(over_wood2));
  t.frame();
  EXPECT_NEAR(glm::distance(marker->global_position(), over_wood2), 0.0, 1e-6);
  t.frame(20);  // the card follows and enters the pile's volume; the record is applied
  release(screen_of(over_wood2));
  t.run(2.0);

  EXPECT_FALSE(marker->dragging);
  EXPECT_TRUE(wood1->cards.empty());
  ASSERT_EQ(wood2->cards.size(), 2u);
  EXPECT_EQ(wood2->top_card(), &red5);
  EXPECT_NEAR(red5.global_position().x, wood2->global_position().x, 1e-6);
  EXPECT_EQ(motion_state(red5), "idle");
}

TEST_F(PlayerPointerTest, ReleaseOverNoPileSendsTheCardHome) {
  CardBody& red5 = add_card(RED, 5);
  stack(*wood1, {&red5});
  const Vec3 home = red5.global_position();
  t.frame();

  press(screen_of(home));
  t.frame();
  // Straight towards the centre.
  const Vec3 away = home + Vec3(0.0, drag_height - home.y, -2.0);
  move(screen_of(away));
  t.frame(20);
  EXPECT_NEAR(red5.global_position().z, away.z, 1e-6) << "the held card follows the marker";

  // A release followed by a motion before the next step still ends the drag: the card does
  // not stay glued to the pointer.
  release(screen_of(away));
  move(screen_of(away + Vec3(-0.5, 0.0, 0.0)));
  t.run(2.0);
  EXPECT_FALSE(marker->dragging);
  EXPECT_EQ(wood1->cards, std::vector<CardBody*>{&red5});
  EXPECT_NEAR(red5.global_position().x, home.x, 1e-6);
  EXPECT_NEAR(red5.global_position().z, home.z, 1e-6);
  EXPECT_TRUE(red5.pickable);
}

// A card let go where no pile takes it flies home, and never onto a pile it crosses on the way:
// here the empty second wood pile lies between the release and home.
TEST_F(PlayerPointerTest, ACardFlyingHomeIsLaidOnNoPileItCrosses) {
  CardBody& red5 = add_card(RED, 5);
  stack(*wood1, {&red5});
  stack(*hand->wood_piles[2], {&add_card(test::BLUE, 9)});
  const Vec3 home = red5.global_position();
  t.frame();

  press(screen_of(home));
  t.frame();
  // Round the second wood pile, never over it, to the third, which refuses a red 5.
  const Vec3 third = hand->wood_piles[2]->global_position();
  for (const Vec3& at : {home + Vec3(0.0, 0.0, -2.0), Vec3(third.x, home.y, home.z - 2.0), third}) {
    move(screen_of(Vec3(at.x, drag_height, at.z)));
    t.frame(20);
  }
  ASSERT_TRUE(wood2->cards.empty());
  release(screen_of(Vec3(third.x, drag_height, third.z)));
  t.run(2.0);
  EXPECT_TRUE(wood2->cards.empty()) << "the second wood pile took the card on its way home";
  EXPECT_EQ(wood1->cards, std::vector<CardBody*>{&red5});
  EXPECT_NEAR(red5.global_position().x, home.x, 1e-6);
}

// The frames round the piles follow the laying rules: the pile a drag would lay the held card
// on is outlined, the card's own pile and a pile that refuses it are not.
TEST_F(PlayerPointerTest, TheOutlineMarksThePilesThatWouldTakeTheHeldCard) {
  CardBody& red5 = add_card(RED, 5);
  CardBody& green6 = add_card(GREEN, 6);
  CardBody& red9 = add_card(RED, 9);
  stack(*wood1, {&red5});
  stack(*wood2, {&green6});
  stack(*hand->wood_piles[2], {&red9});
  t.frame();
  press(screen_of(red5.global_position()));
  t.frame();
  ASSERT_TRUE(marker->dragging);
  const std::vector<Pile*>& outlined = marker->outline().outlined();
  ASSERT_EQ(outlined, std::vector<Pile*>{wood2});
  EXPECT_EQ(marker->outline().target(), nullptr) << "a drag lays the card on the way";
  for (Pile* pile : outlined) EXPECT_TRUE(pile->try_add_check(&red5));

  release(screen_of(red5.global_position()));
  t.frame();
  EXPECT_TRUE(marker->outline().outlined().empty());
}

// With "lay cards where I let go" the card passes over a pile that would take it, and is laid
// only on the pile under it at the release; let go elsewhere, it flies home.
TEST_F(PlayerPointerTest, LayOnReleaseLaysTheCardOnThePileUnderItWhenLetGo) {
  marker->lay_on_release = true;
  CardBody& red5 = add_card(RED, 5);
  CardBody& green6 = add_card(GREEN, 6);
  stack(*wood1, {&red5});
  stack(*wood2, {&green6});
  t.frame();
  const Vec3 home = red5.global_position();

  press(screen_of(home));
  t.frame();
  const Vec3 over_wood2 = wood2->global_position() + Vec3(0.0, drag_height, 0.0);
  move(screen_of(over_wood2));
  t.frame(20);
  EXPECT_EQ(wood1->cards, std::vector<CardBody*>{&red5}) << "nothing is laid on the way";
  EXPECT_EQ(marker->outline().target(), wood2);

  // Over the bare table nothing would take it; let go there, it goes home.
  const Vec3 bare = home + Vec3(0.0, drag_height - home.y, -2.0);
  move(screen_of(bare));
  t.frame(20);
  EXPECT_EQ(marker->outline().target(), nullptr);
  move(screen_of(over_wood2));
  t.frame(20);
  release(screen_of(over_wood2));
  t.run(2.0);
  EXPECT_TRUE(wood1->cards.empty());
  EXPECT_EQ(wood2->top_card(), &red5);
  EXPECT_FALSE(red5.laid_on_release);
}

TEST_F(PlayerPointerTest, TheSeatSwitchesThePointerOffWhileItIsNotPlaying) {
  CardBody& red5 = add_card(RED, 5);
  stack(*wood1, {&red5});
  t.frame();

  hand->state_chart().send_event("play_locked");
  press(screen_of(red5.global_position()));
  t.frame(3);
  EXPECT_FALSE(marker->last_event.has_value()) << "a press made while off is lost";
  EXPECT_FALSE(marker->dragging);

  hand->state_chart().send_event("play_open");
  t.tree.set_paused(true);
  press(screen_of(red5.global_position()));
  t.frame(3);
  EXPECT_FALSE(marker->dragging) << "it stands still while the game is paused";
  t.tree.set_paused(false);
  press(screen_of(red5.global_position()));
  t.frame();
  EXPECT_TRUE(marker->dragging);
}

TEST_F(PlayerPointerTest, SeatLabelsAnswerPressesOnlyWhileShown) {
  t.frame();
  const Vec2 on_label = screen_of(hand->pop_top_label->global_position());
  press(on_label);
  t.frame(2);
  EXPECT_TRUE(t.manager->move_queue.empty());

  hand->connected_pop_top(true);
  press(on_label);
  t.frame();
  EXPECT_FALSE(hand->can_pop_top());
  ASSERT_FALSE(t.manager->processed_moves["Hand1"].empty());
  EXPECT_EQ(t.manager->processed_moves["Hand1"].back()->move_type, MoveType::POP_TOP);
}

}  // namespace
