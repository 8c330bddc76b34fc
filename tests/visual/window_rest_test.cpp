// The window draws a frame only when it would differ from the one on screen, and its run loop
// sleeps while nothing runs, waking for timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/ui/label.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

class WindowRestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(Vec2{320, 240});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    auto& camera = tree_.root().add<Camera3D>("Camera");
    camera.set_position({0, 0, 5});
    camera.make_current();
    box_ = &tree_.root().add<MeshInstance3D>("Box");
    box_->set_mesh(Mesh::box({1, 1, 1}));
    box_->set_material_override(Material::make());
    label_ = &tree_.root().add<ui::Label>("Label");
    label_->set_text("Zoë");
    label_->place(ui::AnchorPreset::TOP_LEFT, {200, 40});
    tree_.advance_frames(3);
  }
  // Frames drawn by one step.
  std::uint64_t drawn_by_step() {
    const std::uint64_t before = window_->frames_drawn();
    tree_.step(SceneTree::PHYSICS_DT);
    return window_->frames_drawn() - before;
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  MeshInstance3D* box_ = nullptr;
  ui::Label* label_ = nullptr;
};

TEST_F(WindowRestTest, DrawsOnlyFramesThatDiffer) {
  EXPECT_EQ(drawn_by_step(), 0u) << "nothing changed";
  struct Case {
    const char* what;
    std::function<void()> change;
    std::uint64_t drawn;
    std::uint64_t then = 0;  // in the step after
  };
  const std::vector<Case> cases = {
      {"a text", [&] { label_->set_text("Zoë and Zoé"); }, 1},
      // Glyphs new to the atlas: a frame with boxes, and one with the atlas grown.
      {"a text in another script", [&] { label_->set_text("Zoë Дмитрий"); }, 1, 1},
      {"a mesh moved in view",
       [&] {
         box_->set_position({0.5, 0, 0});
       },
       1},
      {"a colour",
       [&] {
         box_->material_override()->albedo_color = Color{1, 0, 0, 1};
       },
       1},
      {"a mesh moved out of view",
       [&] {
         box_->set_position({0, 0, 50});
       },
       1},
      {"the same mesh moving where nobody sees it",
       [&] {
         box_->set_position({0, 0, 60});
       },
       0},
      {"a captured frame", [&] { window_->capture_next_frame([](Image) {}); }, 1},
      {"a redraw asked for", [&] { window_->redraw(); }, 1},
      {"the window resized",
       [&] {
         window_->set_size({300, 240});
       },
       1},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(drawn_by_step(), c.drawn) << c.what;
    EXPECT_EQ(drawn_by_step(), c.then) << c.what << ", a step later";
    EXPECT_EQ(drawn_by_step(), 0u) << c.what << ", once settled";
  }
}

TEST_F(WindowRestTest, TheRunLoopSleepsUntilTheNextTimer) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const std::uint64_t steps_before = tree_.frame_count();
  double fired_after = 0.0;
  tree_.call_after(0.35, tree_.root(), [&] {
    fired_after = std::chrono::duration<double>(Clock::now() - start).count();
    tree_.quit(0);
  });
  window_->run(tree_);
  // On time, and without spinning: the quiet loop wakes a few times a second at most. (A machine
  // busy with other work may wake the program late, and the loop wakes for the network meanwhile;
  // a loop that steps at a frame rate would take 60 steps a second of that.)
  EXPECT_GE(fired_after, 0.3);
  EXPECT_LT(fired_after, 1.5);
  const double late = std::max(0.0, fired_after - 0.35);
  EXPECT_LE(tree_.frame_count() - steps_before, 12u + static_cast<std::uint64_t>(15.0 * late))
      << "the timer fired after " << fired_after << " s";
  EXPECT_GT(window_->rests(), 0u);
}

}  // namespace
}  // namespace vorlin
