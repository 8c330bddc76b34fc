// A seat portrait lying on a table, drawn by the real renderer: the room shows the seat's dark
// colour, the picture's background the seat colour, and the picture reads upright from the seat's
// side of the table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "game/table/portrait.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

double distance(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class PortraitLook : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(Vec2{640, 480});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);

    Node& scene = tree_.root().add<Node>("Scene");
    auto& env = scene.add<WorldEnvironment>();
    env.background_color = {0.1, 0.1, 0.15, 1};
    env.ambient_energy = 0.5;
    auto& sun = scene.add<DirectionalLight3D>("Sun");
    sun.set_rotation({-std::numbers::pi / 2.5, 0.3, 0});
    camera_ = &scene.add<Camera3D>("Camera");
    camera_->set_position({0, 1.6, 1.2});
    camera_->look_at({0, 0, 0});
    camera_->make_current();
    scene.add<MeshInstance3D>("Table", Mesh::plane({6, 4}), Material::make({0.1, 0.35, 0.15, 1}));
    portrait_ = &scene.add<Portrait>();
    portrait_->set_position({0, 0.02, 0});
  }

  void TearDown() override {
    if (window_) window_->detach();
  }

  Color at(const Image& img, const Vec3& world) const {
    const Vec2 p = camera_->unproject_position(world);
    return img.get_pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  Camera3D* camera_ = nullptr;
  Portrait* portrait_ = nullptr;
};

TEST_F(PortraitLook, RoomPictureAndNameShowOnTheTile) {
  // White background over a blue lower half: only the white is the key.
  Image picture(128, 128, Color::hex("ffffff"));
  for (int y = 64; y < 128; ++y)
    for (int x = 0; x < 128; ++x) picture.set_pixel(x, y, Color::hex("2040d0"));
  const auto file = std::filesystem::temp_directory_path() /
                    ("vorlin-portrait-look-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(picture.save_png(file));

  portrait_->set_player_name("Player 2");
  portrait_->set_room_color("d93945", "d32935");
  ASSERT_TRUE(portrait_->set_image_text(file.string()));
  std::filesystem::remove(file);

  tree_.advance_frames(2);
  const Image img = window_->capture();
  if (const char* out = std::getenv("VORLIN_VISUAL_OUT"))
    img.save_png(std::filesystem::path(out) / "vorlin_portrait.png");

  const double top = 0.02 + 0.013;
  // The room, beside the picture.
  EXPECT_LT(distance(at(img, {0.44, top, 0.0}), Color::hex("d32935")), 0.08);
  // The picture's top (far from the seat) is the painted background, its bottom the figure.
  EXPECT_LT(distance(at(img, {0.0, top, -0.4}), Color::hex("d93945")), 0.08);
  EXPECT_LT(distance(at(img, {0.0, top, 0.15}), Color::hex("2040d0")), 0.08);

  // The name, white with an outline, stands on the room below the picture.
  const Vec2 left = camera_->unproject_position({-0.3, top, 0.41});
  const Vec2 right = camera_->unproject_position({0.3, top, 0.41});
  int bright = 0;
  for (int x = static_cast<int>(left.x); x < static_cast<int>(right.x); ++x)
    for (int dy = -6; dy <= 6; ++dy) {
      const Color c = img.get_pixel(x, static_cast<int>(left.y) + dy);
      bright += c.r > 0.85 && c.g > 0.85 && c.b > 0.85;
    }
  EXPECT_GT(bright, 20);
}

}  // namespace
}  // namespace vorlin
