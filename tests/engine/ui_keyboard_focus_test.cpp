// Working a screen without a pointer: Tab, Shift+Tab and the arrows move the focus between the
// controls the keyboard can reach, Return and Space act on the focused one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/keyboard_focus.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"

namespace vorlin::ui {
namespace {

// A form: a text field over two buttons side by side, a check box and a slider below.
//   [ Name             ]
//   [ Back ]  [ Start ]
//   [x] Sound   [slider]
class KeyboardFocusTest : public ::testing::Test {
 protected:
  KeyboardFocusTest() {
    tree.set_viewport_size({400, 300});
    name.set_position({20, 20});
    name.set_size({360, 30});
    back.set_position({20, 70});
    back.set_size({160, 40});
    start.set_position({220, 70});
    start.set_size({160, 40});
    sound.set_position({20, 130});
    sound.set_size({160, 30});
    volume.set_position({220, 130});
    volume.set_size({160, 30});
    back.pressed.connect(back, [this] { log.push_back("back"); });
    start.pressed.connect(start, [this] { log.push_back("start"); });
    focus = &KeyboardFocus::of(tree);
  }
  void key(int code, bool shift = false) {
    tree.push_input(InputEvent(KeyEvent{.keycode = code, .key_name = "", .shift = shift}));
    tree.step(SceneTree::PHYSICS_DT);
  }
  std::string focused() const {
    return focus->focused() ? focus->focused()->name() : std::string("none");
  }

  SceneTree tree;
  LineEdit& name = tree.root().add<LineEdit>("Name");
  Button& back = tree.root().add<Button>("Back", "Back");
  Button& start = tree.root().add<Button>("Start", "Start");
  CheckBox& sound = tree.root().add<CheckBox>("Sound");
  HSlider& volume = tree.root().add<HSlider>("Volume", 0.0, 1.0);
  KeyboardFocus* focus = nullptr;
  std::vector<std::string> log;
};

TEST_F(KeyboardFocusTest, TabAndArrowsMoveTheFocusAndWrap) {
  struct Step {
    int key;
    bool shift;
    const char* focused;
  };
  const std::vector<Step> steps = {
      {keys::TAB, false, "Name"}, {keys::TAB, false, "Back"},    {keys::TAB, false, "Start"},
      {keys::TAB, true, "Back"},  {keys::RIGHT, false, "Start"}, {keys::DOWN, false, "Volume"},
      {keys::UP, false, "Start"}, {keys::LEFT, false, "Back"},   {keys::UP, false, "Name"},
      {keys::UP, false, "Name"},  {keys::TAB, true, "Volume"},   {keys::TAB, false, "Name"},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    key(steps[i].key, steps[i].shift);
    EXPECT_EQ(focused(), steps[i].focused) << "step " << i;
  }
  EXPECT_TRUE(focus->ring_shown());
}

TEST_F(KeyboardFocusTest, ReturnAndSpaceActOnTheFocusedControlOnly) {
  key(keys::RETURN);  // nothing focused: the key is the game's
  EXPECT_TRUE(log.empty());
  focus->focus(start);
  key(keys::RETURN);
  focus->focus(back);
  key(keys::SPACE);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "back"}));
  focus->focus(sound);
  key(keys::SPACE);
  EXPECT_TRUE(sound.is_pressed());
  // A slider takes left and right as steps of its value.
  focus->focus(volume);
  key(keys::RIGHT);
  key(keys::RIGHT);
  EXPECT_NEAR(volume.value(), 0.1, 1e-9);
  EXPECT_EQ(focused(), "Volume");
}

TEST_F(KeyboardFocusTest, HiddenDisabledPausedAndCoveredControlsAreOutOfReach) {
  back.hide();
  start.set_disabled(true);
  // A modal panel over the check box.
  auto& cover = tree.root().add<Panel>("Cover");
  cover.set_position({0, 120});
  cover.set_size({200, 60});
  cover.set_mouse_filter(MouseFilter::STOP);
  std::vector<std::string> reached;
  for (const auto& t : KeyboardFocus::targets(tree)) reached.push_back(t.control->name());
  EXPECT_EQ(reached, (std::vector<std::string>{"Name", "Volume"}));

  // The focused control leaves reach: nothing is focused any more.
  focus->focus(volume);
  volume.hide();
  EXPECT_EQ(focused(), "none");
}

TEST_F(KeyboardFocusTest, APointerPressTakesTheRingAway) {
  key(keys::TAB);
  ASSERT_TRUE(focus->ring_shown());
  tree.push_input(InputEvent(MouseButtonEvent{MouseButton::LEFT, true, {300, 280}}));
  tree.step(SceneTree::PHYSICS_DT);
  EXPECT_FALSE(focus->ring_shown());
}

}  // namespace
}  // namespace vorlin::ui
