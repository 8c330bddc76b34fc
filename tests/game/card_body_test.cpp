// The card as a physical object, headless under the manual clock: its laying rule against real
// piles, its state chart, and every motion measured physics step by physics step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/time/tween.hpp"
#include "game/table/card_body.hpp"
#include "game/table/pile.hpp"

using namespace vorlin;

namespace {

// Used to fold angle differences into one turn, since a heading of 180 degrees and one of -180
// degrees are the same.
constexpr double kPi = std::numbers::pi;
// Room for rounding in computed positions. Values the card assigns outright, such as its end
// rotations, are compared exactly instead.
constexpr double kEps = 1e-9;
// A resting card sits a hair above what it touches (the physics' safety gap).
constexpr double kRestTolerance = 2e-3;
// A card's position is its centre, so a card lying flat at height 0 has its centre at this height.
constexpr double kHalfThickness = CardBody::HEIGHT_SIZE / 2.0;

// Rounds to the nearest step. Plain truncation could lose a step when the quotient comes out a
// hair under a whole number, and many tests here check the step before an event and then the event
// itself.
int steps_for(double seconds) {
  return static_cast<int>(std::lround(seconds / SceneTree::PHYSICS_DT));
}

// A table top at height 0 with one seat on it: its deal, active and wood piles, and a marker
// standing in for the local pointer.
class CardTest : public ::testing::Test {
 protected:
  // The last argument 0 means do not overwrite: a resource path already set in the environment
  // wins over the one built into the tests.
  static void SetUpTestSuite() { ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0); }

  CardTest() {
    auto& table = tree.root().add<StaticBody3D>("Table");
    // The sizes are half extents: a centre at -0.1 plus 0.1 puts the top face at height 0, and the
    // table reaches 20 units from the middle in x and z.
    table.add_box(Vec3(20.0, 0.1, 20.0), Vec3(0.0, -0.1, 0.0));
    seat = &tree.root().add<Node3D>("Hand1");
    // Built before the deal pile, which takes a link to it.
    active = &add_pile("CardPileActive", PILE_TYPE::PLAY, Vec3(1.0, 0.0, 0.0));
    deal_pile = &add_pile("CardPile", PILE_TYPE::DEAL, Vec3(-1.0, 0.0, 0.0), active);
    wood = &add_pile("Woodpile", PILE_TYPE::WOOD, Vec3(0.0, 0.0, 2.0));
    marker = &tree.root().add<Node3D>("cursor_marker");
  }

  // Adds a pile under `parent`, or under the seat when none is given; `at` is relative to that
  // parent. The link and the position are set before the pile enters the tree, which takes
  // ownership, so the returned reference stays good as long as the pile is in the tree.
  Pile& add_pile(const std::string& name, PILE_TYPE type, Vec3 at, Pile* linked = nullptr,
                 Node3D* parent = nullptr) {
    auto pile = std::make_unique<Pile>(name, type);
    pile->deal_pile_active = linked;
    pile->set_position(at);
    auto& added = static_cast<Pile&>((parent ? *parent : *seat).add_child(std::move(pile)));
    return added;
  }

  // A seat card lying on the deal pile, placed before its set-up as a seat places it.
  CardBody& add_card(int x, int y, bool with_cursor = false, double height = kHalfThickness) {
    // The name is both indices followed by the back's 1: card (0, 1) is "011", the name the
    // lifetime test searches for.
    auto card = std::make_unique<CardBody>(std::to_string(x) + std::to_string(y) + "1");
    card->curr_idx_x = x;
    card->curr_idx_y = y;
    card->back_idx = 1;
    card->deal_pile_active = active;
    // Having no pointer is what makes a card a CPU card: it hops on its way to a pile, and
    // check_cpu marks it as one.
    card->cursor = with_cursor ? marker : nullptr;
    // A world position used as a position within the seat. The two agree while the seat stands at
    // the origin; the test that raises the seat judges its cards by where their flight ends, not
    // where it starts.
    card->set_position(deal_pile->global_position() + Vec3(0.0, height, 0.0));
    auto& added = static_cast<CardBody&>(seat->add_child(std::move(card)));
    return added;
  }

  // Lists the card on top of `pile` and sends it there, as a landing does.
  Task send_to(CardBody& card, Pile& pile, bool is_beginning = false) {
    // The order matters: the slot is worked out from a pile that already lists this card. A lone
    // card gets a height of 1 * HEIGHT_SIZE + 0.01, a third card 3 * HEIGHT_SIZE + 0.01.
    pile.push_top(card);
    return card.get_to_pile(pile, pile.lay_offset, is_beginning);
  }

  // The chart has three groups, each with its own active state: a card can be in "tween_pile",
  // "flipping" and "not_pickable" at the same time.
  static std::string motion(const CardBody& c) {
    return std::string(c.state_chart().active_state("motion"));
  }
  static std::string side(const CardBody& c) {
    return std::string(c.state_chart().active_state("side"));
  }
  static std::string pickability(const CardBody& c) {
    return std::string(c.state_chart().active_state("pickability"));
  }

  // Runs physics steps until the card's motion group enters `state`; the number of steps run,
  // or none if it did not happen within `limit`.
  std::optional<int> steps_until(const CardBody& c, const std::string& state, int limit = 600) {
    // Steps before it looks, so the smallest answer is 1 even if the card is in the state already.
    // A state entered and left within a single step goes unseen.
    for (int i = 1; i <= limit; ++i) {
      tree.advance_frames(1);
      if (motion(c) == state) return i;
    }
    return std::nullopt;
  }

  // Owns all the nodes. The pointers below merely observe; the tests free cards but leave the
  // seat, piles and marker alone, so these stay valid for the whole test.
  SceneTree tree;
  Node3D* seat = nullptr;
  Pile* active = nullptr;
  Pile* deal_pile = nullptr;
  Pile* wood = nullptr;
  Node3D* marker = nullptr;
};

// ---------------------------------------------------------------- set-up and laying rule

TEST_F(CardTest, SetUpGivesPicturesValueRecordAndAFaceDownUnpickableStart) {
  // Built by hand instead of with add_card, because it needs another back and a start in mid-air.
  // Indices, back and position must be set before add_child, since the set-up that runs there
  // reads them.
  auto made = std::make_unique<CardBody>("474");
  made->curr_idx_x = 4;
  made->curr_idx_y = 7;
  made->back_idx = 4;
  made->set_position(Vec3(0.5, 2.0, -0.5));
  auto& card = static_cast<CardBody&>(seat->add_child(std::move(made)));
  const CardValue& first = card.get_card_value();
  // The number after the equals sign is 8 * x + y, here 8 * 4 + 7 = 39.
  EXPECT_EQ(first.actual_string, "[4,7] = 39 is a yellow cat #9 with rhino");
  EXPECT_EQ(first.color, "yellow");
  EXPECT_EQ(first.animal, "cat");
  EXPECT_EQ(first.front_num, 9);
  EXPECT_EQ(first.back_animal, "rhino");
  // Compares addresses: asking again gives the same record, so a reference taken earlier still
  // refers to the card's value.
  EXPECT_EQ(&card.get_card_value(), &first);
  EXPECT_FALSE(card.is_zero());

  TextureCache& cache = TextureCache::of(tree);
  ASSERT_TRUE(card.face_material() && card.back_material());
  // Compares textures by identity: the card must have loaded its picture through the tree's shared
  // cache, under this very path.
  EXPECT_EQ(card.face_material()->albedo_texture, cache.load("assets/images/card_faces/4_7.png"));
  EXPECT_EQ(card.back_material()->albedo_texture,
            cache.load("assets/images/card_backs/back_4.png"));
  // Without this, two failed loads would both give null and the comparison above would still pass.
  EXPECT_NE(card.face_material()->albedo_texture, nullptr);

  EXPECT_EQ(side(card), "back_shown");
  EXPECT_EQ(card.rotation().z, CardBody::ROTATION_BACK);
  EXPECT_EQ(pickability(card), "not_pickable");
  EXPECT_FALSE(card.pickable);
  EXPECT_EQ(motion(card), "idle");
  // The spawn point is the place the card had when it entered the tree.
  EXPECT_EQ(card.initial_global_position, Vec3(0.5, 2.0, -0.5));

  // A new card stays where its seat put it, even in mid-air.
  tree.advance(1.0);
  EXPECT_EQ(card.global_position(), card.initial_global_position);
}

TEST_F(CardTest, LayingRuleReadsThePilesKindAndTopCard) {
  CardBody& blue5 = add_card(0, 5);
  CardBody& green4 = add_card(1, 6);
  CardBody& red4 = add_card(3, 0);
  CardBody& green0 = add_card(1, 2);
  ASSERT_EQ(blue5.get_card_value().actual_string, "[0,5] = 5 is a blue dog #5 with deer");
  ASSERT_EQ(green4.get_card_value().actual_string, "[1,6] = 14 is a green cat #4 with deer");
  ASSERT_EQ(red4.get_card_value().actual_string, "[3,0] = 24 is a red dog #4 with deer");

  // An empty wood pile takes a card that is not a zero.
  EXPECT_TRUE(green4.can_lay(*wood));
  wood->push_top(blue5);
  EXPECT_TRUE(green4.can_lay(*wood));
  // Both candidates are 4s, so the number cannot be what separates them: the cat may go on the
  // dog, the second dog may not.
  EXPECT_FALSE(red4.can_lay(*wood));

  Pile& zero = add_pile("Zero", PILE_TYPE::ZERO, Vec3(0.0, 0.0, -2.0));
  EXPECT_TRUE(green0.can_lay(zero));
  // An empty zero pile is stricter than an empty wood pile: it takes the 0 and refuses the 4.
  EXPECT_FALSE(green4.can_lay(zero));
  EXPECT_TRUE(red4.can_lay(*active));
  EXPECT_TRUE(red4.can_lay(*deal_pile));
}

TEST_F(CardTest, ACardInItsOwnRunningFlightIsRefusedEverywhere) {
  CardBody& card = add_card(0, 0);  // the blue 0: welcome on an empty wood or zero pile
  Pile& zero = add_pile("Zero", PILE_TYPE::ZERO, Vec3(0.0, 0.0, -2.0));
  Pile& score = add_pile("ScorePile", PILE_TYPE::SCORE, Vec3(2.0, 0.0, 2.0));
  const std::vector<Pile*> piles{wood, &zero, &score, active, deal_pile};
  // The baseline: each pile welcomes the card at rest, so the refusals below can come from nothing
  // but the flight.
  for (Pile* pile : piles) EXPECT_TRUE(card.can_lay(*pile)) << pile->name();

  card.deal(0);
  tree.advance_frames(3);
  // A guard: if the flight had already ended, the refusals would be tested against a resting card.
  ASSERT_TRUE(card.tweening);
  for (Pile* pile : piles) EXPECT_FALSE(card.can_lay(*pile)) << pile->name();

  // Once it falls the flight is over.
  ASSERT_TRUE(steps_until(card, "fall"));
  for (Pile* pile : piles) EXPECT_TRUE(card.can_lay(*pile)) << pile->name();
}

// ---------------------------------------------------------------- deal flight and fall

TEST_F(CardTest, DealtCardsStopAtTheirWorldHeightsFaceUpThenFallOntoTheActivePileInOrder) {
  // The stop heights are world heights, whatever the active pile's own height.
  active->set_position(Vec3(1.0, 0.2, 0.0));
  std::vector<CardBody*> cards{&add_card(0, 1), &add_card(0, 2), &add_card(0, 3)};
  // The first is 1 / 1.2 + 0.01 = 0.84333, and each later card stops 0.011 higher. They are
  // written to four digits, hence the 1e-4 tolerance below.
  const double stops[] = {0.8433, 0.8543, 0.8653};

  // Empty until the card first enters its fall, so it serves both as the measured height and as
  // the sign that the flight is over.
  std::vector<std::optional<double>> stop_height(3);
  std::vector<bool> tweening_throughout(3, true);
  for (int k = 0; k < 3; ++k) {
    CardBody* card = cards[k];
    // Measured inside the signal, at the moment of the change. Read after the step, the height
    // could already include some falling. The card and k are captured by value because they change
    // with each turn of the loop.
    card->state_chart().state_entered.connect(
        *card, [card, k, &stop_height](const std::string& group, const std::string& state) {
          if (group == "motion" && state == "fall" && !stop_height[k])
            stop_height[k] = card->global_position().y;
        });
    card->deal(k);
    EXPECT_TRUE(card->tweening);
    EXPECT_EQ(motion(*card), "tween_deal");
  }

  // Two steps more than the flight needs, so the fall has begun for all three cards when the loop
  // ends.
  for (int i = 0; i < steps_for(CardBody::TWEEN_TIME) + 2; ++i) {
    tree.advance_frames(1);
    for (int k = 0; k < 3; ++k)
      if (!stop_height[k] && !cards[k]->tweening) tweening_throughout[k] = false;
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(stop_height[k]);
    EXPECT_NEAR(*stop_height[k], stops[k], 1e-4);
    EXPECT_TRUE(tweening_throughout[k]);
    EXPECT_FALSE(cards[k]->tweening);
    EXPECT_EQ(side(*cards[k]), "face_shown");
    EXPECT_EQ(cards[k]->rotation().z, CardBody::ROTATION_FACE);
    EXPECT_NEAR(cards[k]->global_position().x, active->global_position().x, kEps);
    EXPECT_NEAR(cards[k]->global_position().z, active->global_position().z, kEps);
  }

  tree.advance(2.0);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(motion(*cards[k]), "idle");
    // Counted from the table, not from the pile raised to 0.2: a pile does not hold cards up. Card
    // k rests on k others, so the third has its centre at half a thickness plus two whole ones.
    const double expected = kHalfThickness + k * CardBody::HEIGHT_SIZE;
    EXPECT_NEAR(cards[k]->global_position().y, expected, kRestTolerance);
    if (k > 0) {
      const double gap = cards[k]->global_position().y - cards[k - 1]->global_position().y;
      // The lower bound says the cards do not sink into each other, the upper that no more than
      // the small safety gap remains between them.
      EXPECT_GE(gap, CardBody::HEIGHT_SIZE);
      EXPECT_LT(gap, CardBody::HEIGHT_SIZE + 1e-3);
    }
  }
}

TEST_F(CardTest, AFallAfterAFlightPressesDownAQuarterSecondBeforeItRests) {
  CardBody& below = add_card(0, 1);
  below.deal(0);
  tree.advance(2.0);
  ASSERT_EQ(motion(below), "idle");

  // Dropped from just above the pile, the card touches it within a step or two, and still
  // keeps falling until a quarter second of falling has passed.
  CardBody& card = add_card(0, 2, false, 0.2);
  card.set_global_position(Vec3(active->global_position().x, 0.03, active->global_position().z));
  card.drop_card();
  // This flag marks a fall that keeps pressing after the first touch. It is set after deal, pile
  // and reverse flights as well, but not after a flight home, where the card rests as soon as it
  // touches.
  EXPECT_TRUE(card.ignore_card);
  const std::optional<int> rest = steps_until(card, "idle");
  ASSERT_TRUE(rest);
  // The touch comes almost at once from this height, so the lower bound shows that the time, not
  // the contact, ends the fall.
  EXPECT_GE(*rest, steps_for(CardBody::FALL_COLLIDE_TIMEOUT / 2.0));
  EXPECT_LE(*rest, steps_for(CardBody::FALL_COLLIDE_TIMEOUT / 2.0) + 2);
  EXPECT_FALSE(card.ignore_card);
  const double gap = card.global_position().y - below.global_position().y;
  EXPECT_GE(gap, CardBody::HEIGHT_SIZE);
  EXPECT_LT(gap, CardBody::HEIGHT_SIZE + 1e-3);

  // At rest it moves no more by itself.
  const Vec3 rest_at = card.global_position();
  tree.advance(1.0);
  EXPECT_EQ(card.global_position(), rest_at);
}

// ---------------------------------------------------------------- pile flight

TEST_F(CardTest, ACpuCardHopsHalfAUnitAboveItsSlotThenDescendsAndTheCallReturnsAtHalfASecond) {
  CardBody& card = add_card(4, 4);
  const Vec3 start = card.global_position();
  int moves_started = 0;
  // Counts how often the signal comes: it must have come once when the hop is over, and not again
  // at the landing.
  card.finished_move.connect(*seat, [&] { ++moves_started; });

  Task landing = send_to(card, *wood);
  // The wood pile stands at z = 2. This is its first card, so the height is one thickness plus
  // 0.01 and there is no fan offset.
  const Vec3 slot(0.0, 1 * CardBody::HEIGHT_SIZE + 0.01, 2.0);
  EXPECT_EQ(card.last_pile, wood);
  EXPECT_NEAR(glm::length(card.pile_coords - slot), 0.0, kEps);
  EXPECT_EQ(card.drag_start_pos, start);
  // The first target is the top of the hop, not the slot. The hop covers the whole sideways
  // distance, so the descent is straight down.
  EXPECT_NEAR(glm::length(card.target_pos - (slot + Vec3(0, 0.5, 0))), 0.0, kEps);

  const int hop_steps = steps_for(CardBody::LIFT_DURATION);
  // One step short of the top the card must still be visibly below it, and the next step must
  // bring it there exactly. Together they fix the hop's length to the step.
  tree.advance_frames(hop_steps - 1);
  EXPECT_LT(card.global_position().y, slot.y + 0.5 - 1e-3);
  tree.advance_frames(1);
  EXPECT_NEAR(glm::length(card.global_position() - (slot + Vec3(0, 0.5, 0))), 0.0, 1e-9);
  EXPECT_EQ(moves_started, 1);
  EXPECT_EQ(motion(card), "tween_pile");
  EXPECT_TRUE(card.tweening);
  EXPECT_EQ(pickability(card), "not_pickable");

  // The call returns half a second after the hop began; the descent goes on a little longer.
  tree.advance_frames(steps_for(CardBody::TWEEN_TIME) - hop_steps - 1);
  EXPECT_FALSE(landing.done());
  tree.advance_frames(1);
  EXPECT_TRUE(landing.done());
  EXPECT_GT(card.global_position().y, slot.y + 1e-3);

  const std::optional<int> fall = steps_until(card, "fall");
  ASSERT_TRUE(fall);
  // The hop takes LIFT_DURATION and the descent a full TWEEN_TIME. The call returned TWEEN_TIME
  // after the start, so what is left of the descent is exactly as long as the hop.
  EXPECT_EQ(*fall, hop_steps);
  EXPECT_NEAR(glm::length(card.global_position() - slot), 0.0, 1e-9);
  EXPECT_TRUE(card.ignore_card);
  tree.advance(1.0);
  EXPECT_EQ(side(card), "face_shown");
  EXPECT_EQ(motion(card), "idle");
  EXPECT_NEAR(card.global_position().y, kHalfThickness, kRestTolerance);
  EXPECT_EQ(moves_started, 1);
}

TEST_F(CardTest, ACardWithAPointerOrInTheOpeningDealFliesAtOnceWithoutAHop) {
  for (const bool with_cursor : {true, false}) {
    SCOPED_TRACE(with_cursor);
    // Each turn of the loop tests one reason alone: first a card with a pointer outside the
    // opening deal, then a card without one that is sent as part of it.
    CardBody& card = add_card(with_cursor ? 2 : 3, 1, with_cursor);
    Pile& pile = add_pile(with_cursor ? "Woodpile2" : "Woodpile3", PILE_TYPE::WOOD,
                          Vec3(with_cursor ? 2.0 : -2.0, 0.0, 2.0));
    Task landing = send_to(card, pile, !with_cursor);
    EXPECT_EQ(motion(card), "tween_pile");
    // The card starts below its slot, so a highest point no higher than the slot proves there was
    // no hop.
    double highest = card.global_position().y;
    for (int i = 0; i < steps_for(CardBody::TWEEN_TIME); ++i) {
      tree.advance_frames(1);
      highest = std::max(highest, card.global_position().y);
    }
    // Without a hop the flight fills the whole half second, so the call returns just as the card
    // arrives.
    EXPECT_TRUE(landing.done());
    EXPECT_LE(highest, card.pile_coords.y + kEps);
    EXPECT_NEAR(glm::length(card.global_position() - card.pile_coords), 0.0, 1e-9);
    tree.advance(1.0);
  }
}

TEST_F(CardTest, ThePileFlightFansOutAlongThePilesFacingAtItsHeightRelativeToItsParent) {
  struct Case {
    double turn_degrees;
    Vec3 fan;
  };
  // The fan follows the sine of the turn in x and its cosine in z, but for quarter turns alone: 90
  // degrees gives (1, 0), while 45 degrees gives no fan at all and the cards lie straight on each
  // other.
  const Case cases[] = {
      {0.0, Vec3(0, 0, 1)},    {180.0, Vec3(0, 0, -1)}, {-180.0, Vec3(0, 0, -1)},
      {-90.0, Vec3(-1, 0, 0)}, {90.0, Vec3(1, 0, 0)},   {45.0, Vec3(0.0)},
  };
  // The piles stand on a raised mat on a raised seat: the slot's height counts neither.
  seat->set_position(Vec3(0.0, 0.3, 0.0));
  auto& mat = seat->add<Node3D>("Mat");
  mat.set_position(Vec3(0.0, 0.2, 0.0));
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn_degrees);
    // The six piles stand 4 units apart, from x = -10 to x = 10, so cards of one case do not land
    // on those of another.
    Pile& pile = add_pile("Fan" + std::to_string(i), PILE_TYPE::WOOD,
                          Vec3(4.0 * i - 10.0, 0.05, 5.0), nullptr, &mat);
    pile.set_rotation(Vec3(0.0, glm::radians(c.turn_degrees), 0.0));
    // Two cards already lie there: the new one is the third.
    pile.push_top(add_card(0, 1));
    pile.push_top(add_card(0, 2));
    CardBody& card = add_card(0, 3, true);
    Task landing = send_to(card, pile);
    ASSERT_EQ(pile.cards.size(), 3u);

    // The base lies at a world height of 0.55: 0.3 for the seat, 0.2 for the mat and 0.05 for the
    // pile. The expected slot takes x and z from it but starts its height at 0.05. The third card
    // is shifted by two lay offsets, one for each card before it.
    const Vec3 base = pile.global_position();
    const Vec3 expected = Vec3(base.x, 0.05 + 3 * CardBody::HEIGHT_SIZE + 0.01, base.z) +
                          c.fan * (2 * pile.lay_offset);
    EXPECT_NEAR(glm::length(card.pile_coords - expected), 0.0, 1e-9);

    ASSERT_TRUE(steps_until(card, "fall"));
    EXPECT_NEAR(glm::length(card.global_position() - expected), 0.0, 1e-9);
    tree.advance_frames(2);
    // Turned to the pile's orientation about the vertical axis, face up.
    EXPECT_NEAR(std::remainder(card.global_rotation().y - pile.global_rotation().y, 2 * kPi), 0.0,
                1e-6);
    EXPECT_EQ(card.rotation().z, CardBody::ROTATION_FACE);
    card.queue_free();
    ++i;
  }
}

TEST_F(CardTest, AskedToGoToAPileDuringADealFlightTheCardRecordsItAndGoesOnThereOnArrival) {
  CardBody& card = add_card(0, 1, true);
  card.deal(0);
  tree.advance_frames(5);
  Task landing = send_to(card, *wood);
  // The call does not wait for the flight: it notes the pile and the slot and returns, leaving the
  // deal flight in charge of the motion.
  EXPECT_TRUE(landing.done());
  EXPECT_EQ(card.last_pile, wood);
  EXPECT_NEAR(card.pile_coords.z, wood->global_position().z, kEps);
  EXPECT_EQ(motion(card), "tween_deal");

  // The deal flight ends over the active pile as ever; the card does not drop there, where no
  // pile lists it any more, but flies on to the pile that does.
  ASSERT_TRUE(steps_until(card, "tween_pile"));
  // The same stop height as for the first dealt card, 1 / 1.2 + 0.01: the new order did not cut
  // the deal flight short.
  EXPECT_NEAR(card.global_position().y, 1.0 / 1.2 + 0.01, 1e-9);
  EXPECT_NEAR(card.global_position().x, active->global_position().x, kEps);
  EXPECT_TRUE(card.tweening);
  tree.advance(2.0);
  EXPECT_EQ(motion(card), "idle");
  EXPECT_NEAR(card.global_position().x, wood->global_position().x, kEps);
  EXPECT_NEAR(card.global_position().z, wood->global_position().z, kEps);
}

TEST_F(CardTest, APileFlightGivenANewPileOnItsWayGoesOnThere) {
  Pile& other = add_pile("Woodpile2", PILE_TYPE::WOOD, Vec3(2.0, 0.0, 2.0));
  // Sent back to the pile it came from while still flying to the other: a move taken back.
  CardBody& moving = add_card(1, 1, true);
  Task first = send_to(moving, *wood, true);
  tree.advance_frames(10);
  Task back = send_to(moving, other);
  // As with a deal flight, the second call just replaces the destination and returns; the flight
  // under way carries the card on.
  EXPECT_TRUE(back.done());
  tree.advance(2.5);
  EXPECT_EQ(motion(moving), "idle");
  EXPECT_NEAR(moving.global_position().x, other.global_position().x, kEps);
  EXPECT_NEAR(moving.global_position().z, other.global_position().z, kEps);

  // A flight still waiting for an earlier motion takes the latest destination at its start.
  CardBody& waiting = add_card(1, 2, true);
  // An empty half second installed as the card's current motion, so that the next flight has
  // something to wait for.
  std::shared_ptr<Tween> held = tree.create_tween_for(waiting);
  held->tween_interval(0.5);
  waiting.set_current_motion(held);
  Task to_wood = send_to(waiting, *wood);
  tree.advance_frames(5);
  Task to_other = send_to(waiting, other);
  int legs = 0;
  waiting.finished_move.connect(*seat, [&] { ++legs; });
  tree.advance(2.5);
  // A single flight started, although two were asked for: the second order changed the goal of the
  // waiting flight instead of adding a leg by way of the wood pile.
  EXPECT_EQ(legs, 1);
  EXPECT_NEAR(waiting.global_position().x, other.global_position().x, kEps);
  // `moving` is already listed on this pile, so `waiting` is its second card and lies one lay
  // offset further along z.
  EXPECT_NEAR(waiting.global_position().z, other.global_position().z + other.lay_offset, kEps);
}

// ---------------------------------------------------------------- chaining of motions

TEST_F(CardTest, ANewMotionWaitsForTheCurrentOneAndTheFlipJoinsTheChain) {
  CardBody& card = add_card(1, 3, true);
  // An installed motion (as a pile's pop-top installs one) holds the card for a second.
  std::shared_ptr<Tween> held = tree.create_tween_for(card);
  held->tween_interval(1.0);
  card.set_current_motion(held);
  int started_at = -1;
  const uint64_t begin = tree.physics_frame_count();
  // Notes the physics step on which the signal comes, which is when the waiting is over and the
  // flight gets under way, not when the card lands.
  card.finished_move.connect(*seat, [&] { started_at = int(tree.physics_frame_count() - begin); });

  Task landing = send_to(card, *wood);
  EXPECT_EQ(motion(card), "tween_pile");
  // The flip starts at once and takes over as the current motion.
  EXPECT_EQ(side(card), "flipping");
  // The flip replaces the held motion as the current one, yet the flight must still wait for the
  // held one. The checks below catch a flight that waits for the shorter flip alone.
  EXPECT_NE(card.current_motion(), held);
  const Vec3 start = card.global_position();
  tree.advance_frames(steps_for(1.0) - 1);
  EXPECT_EQ(card.global_position(), start);
  EXPECT_EQ(started_at, -1);
  // The flip takes half a second and so finished during the hold, while the position had not
  // changed.
  EXPECT_EQ(side(card), "face_shown");
  tree.advance_frames(2);
  EXPECT_NE(started_at, -1);
  EXPECT_NE(card.global_position(), start);
  tree.advance(1.0);
  EXPECT_NEAR(card.global_position().z, wood->global_position().z, 1e-3);

  // A flight asked for right after a flip waits for the flip too.
  CardBody& other = add_card(1, 4);
  // The card starts with its back showing, so this begins a real flip, which becomes the motion
  // that the flight on the next line has to wait for.
  other.send_event("flipping");
  other.reverse_deal(*deal_pile, 2, false);
  const Vec3 other_start = other.global_position();
  // Up to the last step of the flip the card turns on the spot. The flight after it takes another
  // TWEEN_TIME, which is the range checked below.
  tree.advance_frames(steps_for(CardBody::TWEEN_TIME) - 1);
  EXPECT_EQ(other.global_position(), other_start);
  const std::optional<int> landed = steps_until(other, "fall");
  ASSERT_TRUE(landed);
  EXPECT_GE(*landed, steps_for(CardBody::TWEEN_TIME));
  EXPECT_LE(*landed, steps_for(CardBody::TWEEN_TIME) + 2);
  EXPECT_NEAR(other.global_position().y, 2 * CardBody::HEIGHT_SIZE + 0.01, 1e-9);
  // Its face already showed, so the flight asked for the face and changed nothing.
  EXPECT_EQ(side(other), "face_shown");
}

// ---------------------------------------------------------------- reverse flight

TEST_F(CardTest, TheReverseFlightTurnsTheCardFaceDownOverThePileAtTheGivenHeight) {
  CardBody& card = add_card(2, 2, true);
  card.deal(0);
  tree.advance(2.0);
  // Made pickable first, so that the check after the call shows the reverse flight taking it away.
  card.set_pickable(true);
  ASSERT_EQ(side(card), "face_shown");
  ASSERT_TRUE(card.pickable);

  card.reverse_deal(*deal_pile, 3);
  EXPECT_FALSE(card.pickable);
  EXPECT_EQ(side(card), "flipping");
  // Unlike a deal or pile flight, this one does not raise the flag that goes with the refusal to
  // be laid.
  EXPECT_FALSE(card.tweening);
  EXPECT_EQ(motion(card), "idle");  // the reverse flight enters no motion state
  // The card was at rest, so the flight waits for nothing and ends after exactly TWEEN_TIME. The
  // flip runs alongside and is over by the same step.
  tree.advance_frames(steps_for(CardBody::TWEEN_TIME));
  EXPECT_EQ(motion(card), "fall");
  EXPECT_TRUE(card.ignore_card);
  EXPECT_EQ(side(card), "back_shown");
  EXPECT_EQ(card.rotation().z, CardBody::ROTATION_BACK);
  const Vec3 over = deal_pile->global_position();
  // The second argument counts thicknesses: 3 puts the card at 3 * HEIGHT_SIZE + 0.01 above the
  // pile.
  EXPECT_NEAR(
      glm::length(card.global_position() - Vec3(over.x, 3 * CardBody::HEIGHT_SIZE + 0.01, over.z)),
      0.0, 1e-9);
  tree.advance(1.0);
  EXPECT_EQ(motion(card), "idle");

  // Undoing a turn-over brings a face-down card back face up.
  card.reverse_deal(*active, 1, false);
  tree.advance(1.0);
  EXPECT_EQ(side(card), "face_shown");
  EXPECT_NEAR(card.global_position().x, active->global_position().x, kEps);
}

// ---------------------------------------------------------------- flip and pickability

TEST_F(CardTest, FlipsTurnTheCardInHalfASecondAndIgnoreTheSideAlreadyShown) {
  CardBody& card = add_card(3, 3);
  card.send_event("flipping_back");  // its back already shows
  EXPECT_EQ(side(card), "back_shown");

  card.send_event("flipping");
  EXPECT_EQ(side(card), "flipping");
  tree.advance_frames(steps_for(CardBody::TWEEN_TIME) - 1);
  EXPECT_EQ(side(card), "flipping");
  // The turn runs upwards from the back's angle, so a larger value shows that the flip is really
  // moving and not just waiting to snap at the end.
  EXPECT_GT(card.rotation().z, CardBody::ROTATION_BACK);
  tree.advance_frames(1);
  EXPECT_EQ(side(card), "face_shown");
  EXPECT_EQ(card.rotation().z, CardBody::ROTATION_FACE);

  card.send_event("flipping");  // its face already shows
  EXPECT_EQ(side(card), "face_shown");
  card.send_event("flipping_back");
  tree.advance(CardBody::TWEEN_TIME);
  EXPECT_EQ(side(card), "back_shown");
  EXPECT_EQ(card.rotation().z, CardBody::ROTATION_BACK);
}

TEST_F(CardTest, PickabilityFollowsItsEventsAndACpuCardIsNeverPickable) {
  CardBody& player_card = add_card(0, 1, true);
  CardBody& cpu_card = add_card(0, 2);
  player_card.check_cpu();
  cpu_card.check_cpu();
  // The mark comes at the end of the frame.
  EXPECT_EQ(pickability(cpu_card), "not_pickable");
  tree.advance_frames(1);
  EXPECT_EQ(pickability(cpu_card), "cpu");
  EXPECT_EQ(pickability(player_card), "not_pickable");

  // Shown by hand, so that the checks can tell a label left alone on becoming pickable from one
  // hidden on ceasing to be.
  player_card.label().set_visible(true);
  player_card.set_pickable(true);
  EXPECT_TRUE(player_card.pickable);
  EXPECT_TRUE(player_card.label().visible());
  player_card.set_pickable(false);
  EXPECT_FALSE(player_card.pickable);
  EXPECT_FALSE(player_card.label().visible());

  // "pickable" comes twice, so it is also tried right after "not_pickable": no order of these
  // events leads out of the cpu state.
  for (const char* event : {"pickable", "not_pickable", "pickable"}) {
    cpu_card.send_event(event);
    EXPECT_EQ(pickability(cpu_card), "cpu") << event;
    EXPECT_FALSE(cpu_card.pickable) << event;
  }
}

// ---------------------------------------------------------------- lift, follow, home

TEST_F(CardTest, AHeldCardFollowsThePointerAndReleasedOverNoPileFliesHome) {
  CardBody& card = add_card(0, 7, true);
  card.set_pickable(true);
  const Vec3 home = card.global_position();
  // Placed before the lift, which takes the marker's position as its target.
  marker->set_position(Vec3(0.5, 0.6, 0.5));

  card.lift();
  // With no earlier motion to wait for, the card is held at once and skips the "lift" state.
  EXPECT_EQ(motion(card), "picked");
  EXPECT_EQ(card.drag_start_pos, home);
  EXPECT_EQ(card.target_pos, marker->global_position());
  tree.advance_frames(2);
  marker->set_position(Vec3(-0.5, 0.7, 1.5));
  tree.advance_frames(1);
  // Exact equality after one step: a held card takes the marker's position directly and does not
  // ease towards it.
  EXPECT_EQ(card.global_position(), marker->global_position());
  EXPECT_TRUE(card.pickable);

  Task release = card.return_home();
  // The card stays held for a tenth of a second after the release before it sets off for home.
  tree.advance_frames(steps_for(0.1) - 1);
  EXPECT_EQ(motion(card), "picked");
  tree.advance_frames(1);
  EXPECT_EQ(motion(card), "tween_home");
  EXPECT_TRUE(card.pickable);
  tree.advance_frames(steps_for(CardBody::TWEEN_TIME));
  EXPECT_EQ(motion(card), "fall");
  // Not set after a flight home, so no quarter second of pressing follows and the first touch ends
  // the fall.
  EXPECT_FALSE(card.ignore_card);
  EXPECT_NEAR(glm::length(card.global_position() - home), 0.0, 1e-9);
  // Home lies on the table: the card rests at its first touch.
  const std::optional<int> rest = steps_until(card, "idle");
  ASSERT_TRUE(rest);
  EXPECT_LE(*rest, 2);
}

TEST_F(CardTest, AHeldCardThatAPileTookGoesOnToThePileWhenReleased) {
  CardBody& card = add_card(1, 0, true);
  card.set_pickable(true);
  marker->set_position(Vec3(0.2, 0.5, 1.0));
  card.lift();
  tree.advance_frames(3);

  Task landing = send_to(card, *wood);
  Task release = card.return_home();
  // The release finds that a pile has taken the card, so the pile flight is in charge at once and
  // there is no way home.
  EXPECT_EQ(motion(card), "tween_pile");
  EXPECT_FALSE(card.pickable);
  tree.advance(1.5);
  EXPECT_EQ(motion(card), "idle");
  EXPECT_NEAR(card.global_position().x, wood->global_position().x, kEps);
  EXPECT_NEAR(card.global_position().z, wood->global_position().z, kEps);
  // The marker moving on no longer drags the card.
  marker->set_position(Vec3(3.0, 0.5, 3.0));
  tree.advance_frames(2);
  EXPECT_NEAR(card.global_position().z, wood->global_position().z, kEps);
}

TEST_F(CardTest, ALiftWaitingForAnEarlierMotionEasesTowardsThePointer) {
  CardBody& card = add_card(2, 7, true);
  std::shared_ptr<Tween> held = tree.create_tween_for(card);
  held->tween_interval(1.0);
  card.set_current_motion(held);
  // Straight above the card, so the height alone changes and one coordinate is enough to check the
  // easing.
  marker->set_position(deal_pile->global_position() + Vec3(0.0, 0.6, 0.0));
  const Vec3 home = card.global_position();

  card.lift();
  EXPECT_EQ(motion(card), "lift");
  tree.advance_frames(4);
  const double t = 4 * SceneTree::PHYSICS_DT / CardBody::LIFT_DURATION;
  // The smoothstep curve, slow at both ends: a quarter of the way through the time, 0.0625 * 2.5
  // gives about 0.16 of the distance, and halfway gives exactly half.
  const double eased = t * t * (3.0 - 2.0 * t);
  EXPECT_NEAR(card.global_position().y, home.y + (marker->global_position().y - home.y) * eased,
              1e-9);
  tree.advance_frames(6);
  EXPECT_EQ(motion(card), "picked");
  EXPECT_EQ(card.global_position(), marker->global_position());
}

// ---------------------------------------------------------------- the entry screen's cards

TEST_F(CardTest, AnEndlessCardFallsSpinsAndStartsAgainFromItsSpawnPoint) {
  auto spawn = std::make_unique<CardBody>("Spinner");
  spawn->curr_idx_x = 2;
  spawn->curr_idx_y = 4;
  spawn->ignore_forever = true;
  spawn->set_position(Vec3(30.0, 4.0, 0.0));  // off the table: nothing stops it
  auto& card = static_cast<CardBody&>(tree.root().add_child(std::move(spawn)));
  ASSERT_EQ(card.initial_global_position, Vec3(30.0, 4.0, 0.0));

  // A fixed seed makes the random spin the same on each run.
  tree.rng().seed(7);
  // The fall starts within the call, the spinning state follows a frame later and the spin itself
  // is chosen the frame after that, hence the single frames between the checks.
  card.drop_card_deferred_flip();
  EXPECT_EQ(motion(card), "fall");
  tree.advance_frames(1);
  EXPECT_EQ(side(card), "constantly_flipping");
  tree.advance_frames(1);
  const Vec3 first_spin = card.chosen_spin;
  ASSERT_NE(first_spin, Vec3(0.0));
  // The speed may have either sign, so its size is what is checked.
  EXPECT_GE(std::abs(card.spin_speed), 1.0);
  EXPECT_LE(std::abs(card.spin_speed), 2.0);
  const Vec3 r0 = card.rotation();
  tree.advance_frames(1);
  const Vec3 turned = card.rotation() - r0;
  // The spin adds straight to the three rotation angles: chosen axis times speed times the length
  // of one step.
  EXPECT_NEAR(glm::length(turned - first_spin * card.spin_speed * SceneTree::PHYSICS_DT), 0.0,
              1e-9);

  // From 4 to -20 at five units a second: 4.8 s, then it is back at its spawn point.
  bool respawned = false;
  for (int i = 0; i < steps_for(6.0) && !respawned; ++i) {
    const double before = card.global_position().y;
    tree.advance_frames(1);
    // A falling card does not rise, so a greater height than before can mean nothing but the jump
    // back to the start. `before` then holds the lowest point it reached.
    if (card.global_position().y > before) {
      respawned = true;
      EXPECT_LE(before, -20.0);
      EXPECT_EQ(card.global_position(), card.initial_global_position);
    }
  }
  ASSERT_TRUE(respawned);
  tree.advance_frames(1);
  // A new spin is chosen after the restart, again a frame late.
  EXPECT_NE(card.chosen_spin, Vec3(0.0));
  EXPECT_EQ(motion(card), "fall");
  EXPECT_EQ(side(card), "constantly_flipping");
}

// ---------------------------------------------------------------- pause

TEST_F(CardTest, APausedGameHoldsFlightsFlipsAndFallsWhereTheyAre) {
  CardBody& dealt = add_card(0, 1);
  CardBody& dropped = add_card(0, 2, false, 3.0);
  dealt.deal(0);
  dropped.drop_card();
  tree.advance_frames(10);
  const Vec3 dealt_at = dealt.global_position();
  const Vec3 dropped_at = dropped.global_position();
  const double turned = dealt.rotation().z;
  // Makes sure the pause catches the card in mid-flip; a finished flip would hold still anyway.
  ASSERT_EQ(side(dealt), "flipping");

  tree.set_paused(true);
  // Far longer than the half-second flight and flip, so anything that ignored the pause would have
  // finished by now.
  tree.advance(2.0);
  EXPECT_EQ(dealt.global_position(), dealt_at);
  EXPECT_EQ(dealt.rotation().z, turned);
  EXPECT_EQ(dropped.global_position(), dropped_at);
  EXPECT_EQ(motion(dealt), "tween_deal");

  tree.set_paused(false);
  tree.advance(2.0);
  EXPECT_EQ(motion(dealt), "idle");
  EXPECT_EQ(side(dealt), "face_shown");
  EXPECT_EQ(motion(dropped), "idle");
}

// ---------------------------------------------------------------- lifetimes

TEST_F(CardTest, ACardFreedMidFlightNeverResumes) {
  // One card for each kind of motion that can be cut off: a deal flight, a hop towards a pile, a
  // reverse flight and a release on its way home.
  CardBody& dealt = add_card(0, 1);
  CardBody& hopping = add_card(0, 2);
  CardBody& reversing = add_card(0, 3, true);
  CardBody& homing = add_card(0, 4, true);
  dealt.deal(0);
  Task landing = send_to(hopping, *wood);
  reversing.reverse_deal(*active, 2);
  homing.set_pickable(true);
  homing.lift();
  Task release = homing.return_home();
  int moves = 0;
  hopping.finished_move.connect(*seat, [&] { ++moves; });
  // Long enough for all four motions to be under way, and still before the hop's signal, so the
  // count is 0 when the cards go.
  tree.advance_frames(4);

  for (CardBody* card : {&dealt, &hopping, &reversing, &homing}) card->queue_free();
  // queue_free removes the cards at the end of a frame, so one frame has to pass before they are
  // gone.
  tree.advance_frames(1);
  EXPECT_EQ(seat->find_child("011"), nullptr);
  // The calls were suspended inside cards that no longer exist. They must have ended with them;
  // resuming one later would touch a freed card.
  EXPECT_FALSE(landing.running());
  EXPECT_FALSE(release.running());
  // Time enough for each of the motions to have finished, had any still been driven.
  tree.advance(2.0);
  EXPECT_EQ(moves, 0);
}

}  // namespace
