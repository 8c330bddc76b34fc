// One seat's six piles and the centre mat under the real renderer: cards are stacked on the deal
// pile, dealt out to the wood and score piles, turned onto the active pile and flown on to a wood
// pile and a zero pile, all through the move manager. The captured picture must show each top
// card face up where its pile is, and the deal pile's cards face down.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/chart/state_chart.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_look.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/move_stamp.hpp"
#include "game/table/pile.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

std::filesystem::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

double distance(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// A 5 × 5 grid over the middle 60 % of a card, symmetric about its centre, so the mean it gives
// does not depend on which way round the picture lies.
constexpr int kGrid = 5;
constexpr double kInner = 0.3;

double grid_at(int i) {
  return -kInner + 2.0 * kInner * i / (kGrid - 1);
}

Color mean_of_picture(const Image& picture) {
  Color sum{0, 0, 0, 0};
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      const Color c = picture.get_pixel(static_cast<int>((0.5 + grid_at(i)) * picture.width()),
                                        static_cast<int>((0.5 + grid_at(j)) * picture.height()));
      sum = Color{sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
    }
  const double n = kGrid * kGrid;
  return Color{sum.r / n, sum.g / n, sum.b / n, 1};
}

class TableMotionTest : public ::testing::Test {
 protected:
  // The seat's piles along its x axis: deal, active, three wood piles, score.
  static constexpr std::array<double, 6> pile_x{-2.4, -1.6, -0.4, 0.4, 1.2, 2.4};
  static constexpr double seat_z = 3.2;

  void SetUp() override {
    window_ = test::open_test_window(Vec2{800, 600}, false);
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    build_scene();
  }

  void TearDown() override {
    if (window_) window_->detach();
  }

  void build_scene() {
    manager_ = &tree_.add_singleton(std::make_unique<MoveManager>());
    tree_.add_singleton(std::make_unique<OnlineMatch>());
    Node3D& scene = tree_.root().add<Node3D>("main");
    // Full white ambient light and no lamp: a picture shows in its own colours.
    auto& env = scene.add<WorldEnvironment>();
    env.background_color = {0.05, 0.05, 0.08, 1};
    env.ambient_energy = 1.0;
    camera_ = &scene.add<Camera3D>("Camera");
    camera_->set_position({0.0, 7.5, 5.6});
    camera_->look_at({0.0, 0.0, 1.3});
    camera_->make_current();

    auto& table = scene.add<StaticBody3D>("Table");
    table.add_box(Vec3(8.0, 0.1, 8.0), Vec3(0.0, -0.1, 0.0));
    table.add<MeshInstance3D>("TableTop", Mesh::plane({12, 12}),
                              Material::make({0.2, 0.35, 0.55, 1}));

    mat_ = &static_cast<CenterPlayMat&>(scene.add_child(CenterPlayMat::build()));

    seat_ = &scene.add<Node3D>("Hands").add<Node3D>("Hand1");
    seat_->set_position({0.0, 0.0, seat_z});
    active_ = &seat_->add<Pile>("CardPileActive", PILE_TYPE::PLAY);
    auto deal = std::make_unique<Pile>("CardPile", PILE_TYPE::DEAL);
    deal->deal_pile_active = active_;
    deal_ = &static_cast<Pile&>(seat_->add_child(std::move(deal)));
    active_->deal_pile_active = deal_;
    const char* wood_names[] = {"Woodpile", "Woodpile2", "Woodpile3"};
    for (int i = 0; i < 3; ++i) wood_[i] = &seat_->add<Pile>(wood_names[i], PILE_TYPE::WOOD);
    score_ = &seat_->add<Pile>("ScorePile", PILE_TYPE::SCORE);
    const std::array<Pile*, 6> piles{deal_, active_, wood_[0], wood_[1], wood_[2], score_};
    for (size_t i = 0; i < piles.size(); ++i) piles[i]->set_position({pile_x[i], 0.0, 0.0});
  }

  // A card of this seat, without a pointer marker (as a CPU seat's cards are), so that its moves
  // off the active pile hop before they fly.
  CardBody& add_card(int colour, int value, int height_index) {
    const int number = colour * 10 + value;
    auto card = std::make_unique<CardBody>(std::to_string(number));
    card->curr_idx_x = number / CardIdentity::Y_IDX_LEN;
    card->curr_idx_y = number % CardIdentity::Y_IDX_LEN;
    card->back_idx = 1;
    card->deal_pile_active = active_;
    card->set_position(deal_->position() +
                       Vec3(0.0, CardBody::HEIGHT_SIZE * (height_index + 0.5), 0.0));
    auto& added = static_cast<CardBody&>(seat_->add_child(std::move(card)));
    added.check_cpu();
    return added;
  }

  void run(double seconds) { tree_.advance(seconds); }

  // The mean colour of the card's middle as the camera sees it.
  Color mean_on_screen(const Image& shot, const CardBody& card) const {
    const Transform& t = card.global_transform();
    Color sum{0, 0, 0, 0};
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        const Vec3 local(grid_at(i) * CardLook::WIDTH, CardLook::THICKNESS,
                         grid_at(j) * CardLook::LENGTH);
        const Vec2 at = camera_->unproject_position(t.basis * local + t.origin);
        const Color c = shot.get_pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        sum = Color{sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
      }
    const double n = kGrid * kGrid;
    return Color{sum.r / n, sum.g / n, sum.b / n, 1};
  }

  // Whether the camera sees the card's face (or its back) at this place on the table.
  ::testing::AssertionResult shows(const Image& shot, const CardBody& card, bool face) const {
    const CardIdentity id = card.identity();
    const auto face_picture = Image::load_resource(id.face_image_path());
    const auto back_picture = Image::load_resource(id.back_image_path());
    if (!face_picture || !back_picture)
      return ::testing::AssertionFailure() << "the card pictures are missing";
    const Color seen = mean_on_screen(shot, card);
    const double to_face = distance(seen, mean_of_picture(*face_picture));
    const double to_back = distance(seen, mean_of_picture(*back_picture));
    const bool ok = face ? to_face < to_back && to_face < 0.3 : to_back < to_face && to_back < 0.3;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << card.name() << " seen as " << seen.to_hex() << ": " << to_face << " from its face, "
           << to_back << " from its back";
  }

  ::testing::AssertionResult lies_on(const CardBody& card, const Pile& pile) const {
    if (pile.cards.empty() || pile.cards.back() != &card)
      return ::testing::AssertionFailure() << card.name() << " is not the top of " << pile.name();
    const Vec3 d = card.global_position() - pile.global_position();
    const double fan = (pile.cards.size() - 1) * pile.lay_offset;
    if (std::abs(d.x) > 1e-6 || std::abs(d.z - fan) > 1e-6 || d.y < 0.0 || d.y > 0.1)
      return ::testing::AssertionFailure() << card.name() << " lies " << d.x << ", " << d.y << ", "
                                           << d.z << " from " << pile.name();
    return ::testing::AssertionSuccess();
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  MoveManager* manager_ = nullptr;
  Camera3D* camera_ = nullptr;
  CenterPlayMat* mat_ = nullptr;
  Node3D* seat_ = nullptr;
  Pile* deal_ = nullptr;
  Pile* active_ = nullptr;
  std::array<Pile*, 3> wood_{};
  Pile* score_ = nullptr;
};

enum Colour { BLUE = 0, GREEN = 1, RED = 2, YELLOW = 3 };

TEST_F(TableMotionTest, DealtAndFlownCardsLieFaceUpOnTheirPiles) {
  // The deal pile, bottom first: the opening deal takes the top five, a turn the next three.
  struct Dealt {
    Colour colour;
    int value;
  };
  const Dealt order[] = {
      {RED, 2},    {BLUE, 1},                // stay face down on the deal pile
      {GREEN, 0},  {GREEN, 4}, {YELLOW, 7},  // turned over; the 0, third from the top, ends on top
      {BLUE, 9},   {GREEN, 7},               // the score pile
      {YELLOW, 3}, {RED, 8},   {BLUE, 5},    // Woodpile3, Woodpile2, Woodpile
  };
  std::vector<CardBody*> cards;
  for (const Dealt& d : order) cards.push_back(&add_card(d.colour, d.value, int(cards.size())));
  // Stacked as a seat stacks its deck: each opening record puts its card at the bottom, the top
  // card first.
  for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
    CardBody* card = *it;
    manager_->add_to_process(std::make_shared<MoveStamp>(MoveStamp{
                                 .client = seat_->name(),
                                 .card_path = card->get_path(),
                                 .from_pile_path = active_->get_path(),
                                 .to_pile_path = deal_->get_path(),
                                 .move_type = MoveType::NONE,
                                 .is_beginning = true,
                             }),
                             true);
  }
  run(0.5);
  ASSERT_EQ(deal_->cards, cards);

  // The opening deal: the wood piles one by one, then the score pile.
  for (Pile* pile : {wood_[0], wood_[1], wood_[2], score_, score_}) {
    CardBody* card = deal_->remove_card();
    ASSERT_TRUE(pile->try_add_card(card, MoveType::DEAL, true)) << pile->name();
    run(0.5);
  }
  run(1.0);

  // A turn of three onto the active pile.
  TaskOf<CardBody*> turn = deal_->deal_cards();
  run(1.5);
  ASSERT_TRUE(turn.done());
  CardBody* green0 = cards[2];
  ASSERT_EQ(turn.result(), green0);
  ASSERT_EQ(active_->cards.size(), 3u);

  // The 0 flies to the zero pile that the mat opens next, the green 4 onto the blue 5.
  Pile* zero = mat_->find_next_on_mat(green0);
  ASSERT_NE(zero, nullptr);
  ASSERT_TRUE(zero->try_add_card(green0, MoveType::CENTER_ZERO));
  run(1.5);
  CardBody* green4 = cards[3];
  ASSERT_EQ(active_->top_card(), green4);
  ASSERT_TRUE(wood_[0]->try_add_card(green4, MoveType::PILE_MOVE));
  run(2.0);
  ASSERT_TRUE(manager_->move_queue.empty());

  const Image shot = window_->capture();
  shot.save_png(output_dir() / "vorlin_table_motion.png");

  struct Expect {
    CardBody* card;
    Pile* pile;
  };
  const Expect face_up[] = {
      {green4, wood_[0]}, {cards[8], wood_[1]}, {cards[7], wood_[2]},
      {cards[5], score_}, {cards[4], active_},  {green0, zero},
  };
  for (const Expect& e : face_up) {
    SCOPED_TRACE(e.pile->get_path());
    EXPECT_TRUE(lies_on(*e.card, *e.pile));
    EXPECT_EQ(e.card->state_chart().active_state("side"), "face_shown");
    EXPECT_EQ(e.card->state_chart().active_state("motion"), "idle");
    EXPECT_TRUE(shows(shot, *e.card, true));
  }
  // The cards left on the deal pile still lie face down.
  EXPECT_TRUE(lies_on(*cards[1], *deal_));
  EXPECT_EQ(cards[1]->state_chart().active_state("side"), "back_shown");
  EXPECT_TRUE(shows(shot, *cards[1], false));
  // The blue 5 lies under the green 4, one step back along the pile's fan.
  EXPECT_EQ(wood_[0]->cards, (std::vector<CardBody*>{cards[9], green4}));
}

}  // namespace
}  // namespace vorlin
