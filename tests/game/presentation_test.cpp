// The presentation helpers: swipes from touch strokes, the window onto a second scene, and the
// creatures' clips and colours.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/presentation/creatures.hpp"
#include "game/presentation/swipe_detector.hpp"
#include "game/presentation/window_view.hpp"

namespace vorlin {
namespace {

// Records the swipes the detector feeds back into the tree.
class SwipeWatcher : public Node {
 public:
  // Input processing is switched on here so that the tree hands events to input() below.
  SwipeWatcher() : Node("SwipeWatcher") { set_process_input(true); }
  void input(InputEvent& event) override {
    // as() gives null for other kinds of event, so the raw touches the test pushes into the same
    // tree pass by unrecorded.
    if (const auto* swipe = event.as<InputEventSwipe>()) swipes.push_back(swipe->direction);
  }
  std::vector<Vec2> swipes;
};

// One row of the table: a finger goes down at `from`, stays for `held` seconds and lifts at `to`.
// An empty `swipe` means that no swipe may be reported, and `canceled` tells whether
// swipe_canceled must fire.
struct Stroke {
  const char* what;
  Vec2 from, to;
  double held;
  std::optional<Vec2> swipe;
  bool canceled;
};

// The expected direction points against the finger's movement and lies on one axis: from x 100 to
// x 300 gives (-1, 0), and the 10 pixels of drift in y are dropped. Each row gets its own tree, so
// nothing carries over from the stroke before.
TEST(SwipeDetector, StrokesBecomeSwipesOnlyWhenShortAndStraight) {
  const Stroke strokes[] = {
      {"right, a little down", {100, 100}, {300, 110}, 0.1, Vec2{-1, 0}, false},
      {"left", {300, 100}, {100, 90}, 0.1, Vec2{1, 0}, false},
      {"down the screen", {100, 100}, {110, 300}, 0.1, Vec2{0, -1}, false},
      {"up the screen", {100, 300}, {95, 100}, 0.1, Vec2{0, 1}, false},
      {"at 45 degrees", {100, 100}, {300, 300}, 0.1, std::nullopt, false},
      {"held too long", {100, 100}, {300, 110}, 0.4, std::nullopt, true},
  };
  for (const Stroke& s : strokes) {
    SceneTree tree;
    auto& detector = tree.root().add<SwipeDetector>();
    auto& watcher = tree.root().add<SwipeWatcher>();
    std::vector<Vec2> canceled;
    detector.swipe_canceled.connect(watcher, [&](Vec2 at) { canceled.push_back(at); });
    tree.push_input(InputEvent(ScreenTouchEvent{0, true, s.from}));
    // The time passes between press and release, which is what the detector measures: 0.1 seconds
    // still counts as a swipe, 0.4 does not.
    tree.advance(s.held);
    tree.push_input(InputEvent(ScreenTouchEvent{0, false, s.to}));
    tree.advance_frames(2);
    if (s.swipe) {
      // An assertion rather than an expectation, because the next line indexes the list.
      ASSERT_EQ(watcher.swipes.size(), 1u) << s.what;
      EXPECT_EQ(watcher.swipes[0], *s.swipe) << s.what;
    } else {
      EXPECT_TRUE(watcher.swipes.empty()) << s.what;
    }
    // The 45 degree stroke expects 0 here: a stroke that is too diagonal is dropped silently, and
    // only the one held too long is signalled.
    EXPECT_EQ(canceled.size(), s.canceled ? 1u : 0u) << s.what;
    if (s.canceled) {
      // The signal carries the point where the finger went down, not where it lifted.
      EXPECT_EQ(canceled[0], s.from);
    }
  }
}

// The setter clamps instead of refusing: 3.0 becomes 1.5 and 0.2 becomes 1.0, while the default of
// 1.3 lies between the two ends.
TEST(SwipeDetector, TheDiagonalLimitStaysInItsRange) {
  SwipeDetector detector;
  EXPECT_DOUBLE_EQ(detector.max_diagonal_slope(), 1.3);
  detector.set_max_diagonal_slope(3.0);
  EXPECT_DOUBLE_EQ(detector.max_diagonal_slope(), 1.5);
  detector.set_max_diagonal_slope(0.2);
  EXPECT_DOUBLE_EQ(detector.max_diagonal_slope(), 1.0);
}

// Two scenes share one tree and are kept apart by a render layer: what hangs under origin() must
// end up on the window's layer, which the inner camera alone draws.
TEST(WindowView, ShowsItsSecondViewAndCarriesItsSceneAlong) {
  SceneTree tree;
  tree.set_viewport_size({800, 500});
  auto& main = tree.root().add<Camera3D>("Main");
  main.make_current();
  auto& window = tree.root().add<WindowView>("Window", Vec2{2.0, 1.0});
  auto& inside = window.origin().add<MeshInstance3D>("Box", Mesh::box(Vec3(0.5)));
  // A grandchild of the origin, to show that the layer reaches the whole branch and not just its
  // direct children.
  auto& deeper = inside.add<MeshInstance3D>("Deeper", Mesh::box(Vec3(0.1)));
  window.set_position({1.0, 2.0, -3.0});
  window.set_rotation({0.0, 0.7, 0.0});
  tree.advance_frames(1);

  const auto tex = window.material_override()->get_shader_parameter("view_tex");
  ASSERT_TRUE(tex);
  // Comparing shared pointers asks for the very texture the second view renders into, not for an
  // equal copy.
  EXPECT_EQ(std::get<std::shared_ptr<Texture>>(*tex), window.view().texture());
  // Equality with the whole mask means that the inner camera draws no other layer.
  EXPECT_EQ(window.camera().cull_mask(), window.render_layer);
  EXPECT_EQ(inside.layers(), window.render_layer);
  EXPECT_EQ(deeper.layers(), window.render_layer);
  // The window's own surface stays off the inner layer, or the second view would draw the surface
  // that displays it.
  EXPECT_EQ(window.layers() & window.render_layer, 0u) << "the main camera sees the window";
  EXPECT_EQ(main.cull_mask() & window.render_layer, 0u);
  EXPECT_EQ(window.view().size(), Vec2(800, 500));
  // The window was moved and turned after its contents were added, so the origin has to follow;
  // the tolerance allows for rounding in the transforms.
  EXPECT_NEAR(glm::distance(window.origin().global_position(), window.global_position()), 0.0,
              1e-9);
  tree.set_viewport_size({1024, 600});
  tree.advance_frames(1);
  EXPECT_EQ(window.view().size(), Vec2(1024, 600));
}

// Callers give short clip names and the creature adds the rig's prefix: "Fast_Flying" plays
// "CharacterArmature|Fast_Flying". An unknown name returns false and is logged with the prefix, so
// the message shows the name that was looked up.
TEST(Creatures, TheFlyerHoversAtOnceAndPlaysItsClipsByName) {
  SceneTree tree;
  auto& flyer = tree.root().add<FlyingCreature>();
  tree.advance_frames(1);
  EXPECT_TRUE(flyer.clips().is_playing());
  EXPECT_EQ(flyer.clips().current_clip(), "CharacterArmature|Flying_Idle");
  EXPECT_TRUE(flyer.play_animation("Fast_Flying"));
  EXPECT_EQ(flyer.clips().current_clip(), "CharacterArmature|Fast_Flying");
  LogCapture log;
  EXPECT_FALSE(flyer.play_animation("Dance"));
  EXPECT_TRUE(log.contains("CharacterArmature|Dance"));
}

// The colour is given as hex text without a leading sign. Text that does not parse returns false
// and leaves the coat as it was, which the last check confirms.
TEST(Creatures, TheFoxTakesItsCoatColour) {
  SceneTree tree;
  auto& fox = tree.root().add<Fox>();
  EXPECT_EQ(fox.body().get_path(), fox.get_path() + "/Polydactyl_Rig/Fox");
  EXPECT_TRUE(fox.set_fox_color("3366cc"));
  EXPECT_EQ(fox.body().material_override()->albedo_color.to_hex(), "3366cc");
  LogCapture log;
  EXPECT_FALSE(fox.set_fox_color("blue"));
  EXPECT_EQ(fox.body().material_override()->albedo_color.to_hex(), "3366cc");
}

}  // namespace
}  // namespace vorlin
