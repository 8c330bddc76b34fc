// A mesh instance that dims what lies beyond its plane shows what the same plane blended over
// the scene shows, without drawing the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/world_environment.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

constexpr Vec2 SIZE{320, 240};

// The largest difference in any channel, and how many pixels differ by more than `slack`.
std::pair<int, int> compare(const Image& a, const Image& b, int slack) {
  int largest = 0, beyond = 0;
  for (size_t i = 0; i + 3 < a.data().size(); i += 4) {
    int step = 0;
    for (size_t c = 0; c < 3; ++c)
      step = std::max(step, std::abs(a.data()[i + c] - b.data()[i + c]));
    largest = std::max(largest, step);
    beyond += step > slack;
  }
  return {largest, beyond};
}

TEST(RenderDim, APlaneThatDimsWhatLiesBeyondLooksLikeTheBlendedPlane) {
  auto window = test::open_test_window(SIZE, false);
  ASSERT_NE(window, nullptr);
  SceneTree tree;
  window->attach(tree);
  auto& env = tree.root().add<WorldEnvironment>();
  env.background_color = Color::hex("406080");
  tree.root().add<DirectionalLight3D>("Sun").set_rotation({-0.8, 0.3, 0.0});
  auto& camera = tree.root().add<Camera3D>("Camera");
  camera.set_position({0, 5, 4});
  camera.look_at({0, 0, 0});
  camera.make_current();
  // A table with a box and a blended marker on it, under the plane; a box and a label above it.
  auto add = [&](const char* name, std::shared_ptr<Mesh> mesh, Vec3 at, Color color) -> auto& {
    auto& m = tree.root().add<MeshInstance3D>(name, std::move(mesh), Material::make(color));
    m.set_position(at);
    return m;
  };
  add("Table", Mesh::box({6, 0.2, 6}), {0, -0.1, 0}, Color::hex("2e8b57"));
  add("Low", Mesh::box({0.8, 0.8, 0.8}), {-1.0, 0.4, 0}, Color::hex("d04040"));
  auto& marker = add("Marker", Mesh::plane({1.0, 1.0}), {0.8, 0.05, 0.6}, Color::hex("ffffff80"));
  marker.material_override()->transparent = true;
  add("High", Mesh::box({0.6, 0.6, 0.6}), {1.0, 2.0, 0}, Color::hex("f0c040"));
  auto& label = tree.root().add<Label3D>("Label", "above");
  label.set_position({-1.0, 2.2, 0.5});
  label.billboard = true;
  auto material = Material::make(Color::hex("1f1f1fee"));
  material->transparent = true;
  material->unshaded = true;
  material->double_sided = true;
  material->render_priority = -10;
  auto& plane = add("Dim", Mesh::plane({80, 80}), {0, 1.2, 0}, Color{});
  plane.set_material_override(material);
  tree.advance_frames(2);

  const Image blended = window->capture(false);
  plane.set_dims_beneath(true);
  const Image dimmed = window->capture(false);
  // Mixing in the shader rounds once, blending twice: a step at most.
  const auto [largest, beyond] = compare(blended, dimmed, 1);
  EXPECT_LE(largest, 2);
  EXPECT_EQ(beyond, 0);
  // It is a dim at all: the table is dark, the box above the plane is not.
  EXPECT_LT(dimmed.get_pixel(20, 220).g, 0.2);
  const Vec2 high = camera.unproject_position({1.0, 2.3, 0.0});
  EXPECT_GT(dimmed.get_pixel(static_cast<int>(high.x), static_cast<int>(high.y)).r, 0.6);

  // Clear again: nothing dims.
  material->albedo_color = Color{1.0, 1.0, 1.0, 0.0};
  plane.set_dims_beneath(false);
  const Image clear_plane = window->capture(false);
  plane.set_dims_beneath(true);
  EXPECT_EQ(compare(clear_plane, window->capture(false), 0).first, 0);
}

}  // namespace
}  // namespace vorlin
