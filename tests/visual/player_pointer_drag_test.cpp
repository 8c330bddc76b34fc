// The local pointer in a real window: SDL mouse events, made the way a player's hand makes them,
// lift a card, drag it over a wood pile that takes it and let go; the card ends on that pile.
// Also saves a picture of the seat for the eye (VORLIN_VISUAL_OUT, or the temporary directory).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/io/paths.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/player_pointer.hpp"
#include "game/seat/seat_label.hpp"
#include "game/table/portrait.hpp"
#include "tests/game/seat_test_table.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

using test::GREEN;
using test::RED;

class PlayerPointerDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(Vec2{960, 640}, false);
    ASSERT_NE(window_, nullptr);
    window_->attach(t_.tree);

    auto& env = t_.table->add<WorldEnvironment>();
    env.background_color = {0.05, 0.05, 0.08, 1};
    env.ambient_energy = 1.0;
    t_.table->add<MeshInstance3D>("TableCloth", Mesh::plane({20, 20}),
                                  Material::make({0.13, 0.32, 0.2, 1}));
    marker_ = &t_.table->add<PlayerPointer>();
    marker_->lift_height = 0.2;
    hand_ = &t_.add_hand(1, marker_);
    camera_ = &t_.table->add<Camera3D>("Camera");
    camera_->set_position(hand_->global_position() + Vec3(0.0, 5.5, 4.2));
    camera_->look_at(hand_->global_position() + Vec3(0.0, 0.0, -0.3));
    camera_->make_current();
    for (Pile* pile : hand_->all_piles()) pile->pointer_enabled = true;
  }

  void TearDown() override {
    if (window_) window_->detach();
  }

  void push_mouse(Uint32 type, Vec2 at) {
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    // SDL keeps the pointer's place itself; the display answers a warp with a motion event of
    // its own a little later, so only motions warp, and a press finds the pointer already there.
    if (type == SDL_MOUSEMOTION)
      SDL_WarpMouseInWindow(SDL_GetWindowFromID(window_->window_id()), x, y);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window_->window_id();
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = window_->window_id();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  Vec2 screen_of(const Vec3& world) const { return camera_->unproject_position(world); }

  test::SeatTable t_;
  std::unique_ptr<GameWindow> window_;
  PlayerPointer* marker_ = nullptr;
  Hand* hand_ = nullptr;
  Camera3D* camera_ = nullptr;
};

TEST_F(PlayerPointerDragTest, RealMouseDragLaysACardOnTheWoodPileThatTakesIt) {
  Pile& from = *hand_->wood_piles[0];
  Pile& onto = *hand_->wood_piles[1];
  CardBody& red5 = test::add_card(*hand_, RED, 5);
  CardBody& green6 = test::add_card(*hand_, GREEN, 6);
  test::stack(from, {&red5});
  test::stack(onto, {&green6});
  hand_->connected_pop_top(true);
  t_.tree.advance_frames(3);

  const Image seat = window_->capture(false);
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  seat.save_png((dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
                "vorlin_seat.png");

  push_mouse(SDL_MOUSEMOTION, screen_of(red5.global_position()));
  t_.tree.advance_frames(4);
  push_mouse(SDL_MOUSEBUTTONDOWN, screen_of(red5.global_position()));
  t_.tree.advance_frames(2);
  ASSERT_TRUE(marker_->dragging);
  ASSERT_EQ(marker_->dragged_card(), &red5);

  // A player's drag is many small motions on the way over.
  const Vec3 start = marker_->start_drag_pos;
  const Vec3 over = onto.global_position() + Vec3(0.0, marker_->lift_height, 0.0);
  for (int i = 1; i <= 12; ++i) {
    push_mouse(SDL_MOUSEMOTION, screen_of(start + (over - start) * (i / 12.0)));
    t_.tree.advance_frames(2);
  }
  push_mouse(SDL_MOUSEBUTTONUP, screen_of(over));
  t_.tree.advance(2.0);

  EXPECT_FALSE(marker_->dragging);
  EXPECT_TRUE(from.cards.empty());
  ASSERT_EQ(onto.cards.size(), 2u);
  EXPECT_EQ(onto.top_card(), &red5);
  EXPECT_NEAR(red5.global_position().x, onto.global_position().x, 1e-6);
}

// The dealt seat as the player sees it: face-up cards on the wood and score piles, the count
// labels, and the portrait with its picture painted in the seat's colour.
TEST_F(PlayerPointerDragTest, DealtSeatShowsItsCardsAndPortrait) {
  // The local seat shows the avatar picture, which the preferences store makes at start-up.
  std::filesystem::copy_file(*resource_path(PlayerPrefs::DEFAULT_AVATAR_RESOURCE),
                             PlayerPrefs::avatar_path(),
                             std::filesystem::copy_options::overwrite_existing);
  t_.open();
  t_.tree.advance(Hand::DEAL_DELAY + 3.0);
  ASSERT_TRUE(hand_->is_playing);
  hand_->connected_reverse(true);
  t_.tree.advance_frames(2);
  const Image seat = window_->capture(false);
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  seat.save_png((dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
                "vorlin_dealt_seat.png");

  // Somewhere on the portrait's tile the seat colour shows (seat 1: "5ef080").
  const Vec2 corner = screen_of(hand_->portrait->global_position());
  int painted = 0;
  for (int dy = -30; dy <= 30; dy += 3)
    for (int dx = -30; dx <= 30; dx += 3) {
      const Color c =
          seat.get_pixel(static_cast<int>(corner.x) + dx, static_cast<int>(corner.y) + dy);
      if (std::abs(c.r - 0x5e / 255.0) < 0.08 && std::abs(c.g - 0xf0 / 255.0) < 0.08 &&
          std::abs(c.b - 0x80 / 255.0) < 0.08)
        ++painted;
    }
  EXPECT_GT(painted, 0);
}

}  // namespace
}  // namespace vorlin
