// The window keeps its picture of the scene and draws again only the parts where surfaces came,
// went or changed, and where its back buffer keeps the frame on screen it draws only those and
// the UI's changed controls: every frame it shows must be the frame a whole drawing gives, and a
// small change must cost a small part of the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/label.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

constexpr Vec2 SIZE{320, 240};

class RenderKeptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(SIZE);
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    auto& env = tree_.root().add<WorldEnvironment>();
    env.background_color = Color::hex("203040");
    auto& sun = tree_.root().add<DirectionalLight3D>("Sun");
    sun.set_rotation({-0.6, 0.4, 0.0});
    camera_ = &tree_.root().add<Camera3D>("Camera");
    camera_->set_position({0, 1, 6});
    camera_->look_at({0, 0, 0});
    camera_->make_current();
    // A floor under everything, overlapping boxes, a see-through pane over them and a label
    // that turns to the camera.
    add_box("Floor", {0, -1, 0}, {8, 0.2, 8}, Color::hex("3a7d44"));
    left_ = &add_box("Left", {-1.2, 0, 0}, {1, 1, 1}, Color::hex("c03030"));
    right_ = &add_box("Right", {1.0, 0.2, -0.5}, {1, 1.4, 1}, Color::hex("3050c0"));
    pane_ = &add_box("Pane", {0.2, 0.1, 1.0}, {1.6, 1.0, 0.05}, Color::hex("f0e0a080"));
    pane_->material_override()->transparent = true;
    label_ = &tree_.root().add<Label3D>("Label", "kept");
    label_->billboard = true;
    label_->set_font_size(48);
    label_->set_pixel_size(0.01);
    label_->set_position({0, 1.4, 0});
    text_ = &tree_.root().add<ui::Label>("Text");
    text_->set_text("12:00:00");
    text_->place(ui::AnchorPreset::TOP_LEFT, {10, 10});
    tree_.advance_frames(3);
  }

  MeshInstance3D& add_box(const std::string& name, Vec3 at, Vec3 size, Color color) {
    auto& box = tree_.root().add<MeshInstance3D>(name);
    box.set_mesh(Mesh::box(size));
    box.set_material_override(Material::make(color));
    box.set_position(at);
    return box;
  }

  // Steps one frame and gives the picture the window showed (a frame asked for is drawn).
  Image shown_after_step() {
    Image shown;
    window_->capture_next_frame([&](Image frame) { shown = std::move(frame); });
    tree_.step(SceneTree::PHYSICS_DT);
    return shown;
  }
  // Frames drawn by one step.
  std::uint64_t drawn_by_step() {
    const std::uint64_t before = window_->frames_drawn();
    tree_.step(SceneTree::PHYSICS_DT);
    return window_->frames_drawn() - before;
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  Camera3D* camera_ = nullptr;
  MeshInstance3D* left_ = nullptr;
  MeshInstance3D* right_ = nullptr;
  MeshInstance3D* pane_ = nullptr;
  Label3D* label_ = nullptr;
  ui::Label* text_ = nullptr;
};

int differing_pixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int differ = 0;
  for (size_t i = 0; i < a.data().size(); i += 4)
    differ += a.data()[i] != b.data()[i] || a.data()[i + 1] != b.data()[i + 1] ||
              a.data()[i + 2] != b.data()[i + 2];
  return differ;
}

TEST_F(RenderKeptTest, EveryFrameShownIsTheWholeDrawingAndSmallChangesDrawLittle) {
  const double whole = SIZE.x * SIZE.y;
  struct Case {
    const char* what;
    std::function<void()> change;
    double most_drawn;  // share of the picture drawn again
  };
  const std::vector<Case> cases = {
      {"a box moved a little",
       [&] {
         left_->set_position({-1.1, 0.05, 0});
       },
       0.3},
      {"a colour", [&] { right_->material_override()->albedo_color = Color::hex("30c0c0"); }, 0.35},
      {"the pane moved over both boxes",
       [&] {
         pane_->set_position({-0.3, 0.0, 1.2});
       },
       0.6},
      {"a label's text", [&] { label_->set_text("kept too"); }, 0.3},
      {"a box hidden", [&] { right_->set_visible(false); }, 0.35},
      {"a box shown again elsewhere",
       [&] {
         right_->set_visible(true);
         right_->set_position({1.6, 0.0, 0.5});
       },
       0.6},
      {"a control's text", [&] { text_->set_text("12:00:01"); }, 0.0},
      {"a control moved over the scene",
       [&] {
         text_->place(ui::AnchorPreset::TOP_LEFT, {150, 120});
       },
       0.0},
      {"a control's text and a box at once",
       [&] {
         text_->set_text("12:00:02");
         left_->set_position({-1.3, 0.1, 0});
       },
       0.3},
      {"two far corners at once",
       [&] {
         left_->set_position({-2.0, 0.4, 0});
         label_->set_position({1.5, 1.5, 0});
       },
       0.8},
      {"the camera moved",
       [&] {
         camera_->set_position({0.3, 1.2, 6});
       },
       1.0},
  };
  tree_.step(SceneTree::PHYSICS_DT);
  if (!window_->draws_changes_only())
    std::fprintf(stderr,
                 "This window's back buffer does not keep its frames: each is drawn whole\n");
  for (const Case& c : cases) {
    c.change();
    const Image shown = shown_after_step();
    const double drawn = static_cast<double>(window_->renderer().stats().drawn_pixels) / whole;
    EXPECT_LE(drawn, c.most_drawn) << c.what;
    if (c.most_drawn > 0.0) {
      EXPECT_GT(drawn, 0.0) << c.what;
    }
    const Image drawn_whole = window_->capture();
    EXPECT_EQ(differing_pixels(shown, drawn_whole), 0) << c.what;
    // The capture drew over the back buffer: one whole frame puts back the one on screen, after
    // which frames draw only what changes.
    window_->redraw();
    tree_.step(SceneTree::PHYSICS_DT);
    EXPECT_EQ(drawn_by_step(), 0u) << c.what << ": nothing changed after it";
  }
}

TEST_F(RenderKeptTest, AnExposedWindowGetsTheKeptPictureWithoutDrawingTheScene) {
  window_->redraw();
  const Image shown = shown_after_step();
  EXPECT_EQ(window_->renderer().stats().drawn_pixels, 0);
  EXPECT_EQ(differing_pixels(shown, window_->capture()), 0);
}

}  // namespace
}  // namespace vorlin
