/*
 * Places controls in a scene tree of known viewport size and compares the resulting rectangles
 * with numbers worked out by hand. The first tests cover anchoring: to the viewport, to a parent,
 * and after a move or a resize. Next comes a vertical box, which sets its children's places
 * itself. The last two ask which control a point hits and whether a click there has an effect.
 * Rectangles are read straight after each change, with no tree step between, so layout has to be
 * current whenever it is asked for.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_layer.hpp"
#include "engine/ui/vbox_container.hpp"

using namespace vorlin;
using namespace vorlin::ui;

namespace {

constexpr Vec2 LANDSCAPE{1152.0, 648.0};
constexpr Vec2 PORTRAIT{648.0, 1152.0};

// The rectangles expected from one and the same placement, before and after the viewport turns.
struct PresetCase {
  AnchorPreset preset;
  Rect2 landscape;
  Rect2 portrait;
};

}  // namespace

TEST(UiLayout, PresetsFollowTheViewportIntoPortrait) {
  // A 200x100 control kept 10 px from the sides and 20 px from top and bottom.
  const PresetCase cases[] = {
      {AnchorPreset::TOP_LEFT, {{10, 20}, {200, 100}}, {{10, 20}, {200, 100}}},
      {AnchorPreset::BOTTOM_RIGHT, {{942, 528}, {200, 100}}, {{438, 1032}, {200, 100}}},
      {AnchorPreset::CENTER, {{476, 274}, {200, 100}}, {{224, 526}, {200, 100}}},
      {AnchorPreset::CENTER_BOTTOM, {{476, 528}, {200, 100}}, {{224, 1032}, {200, 100}}},
      {AnchorPreset::TOP_WIDE, {{10, 20}, {1132, 100}}, {{10, 20}, {628, 100}}},
      {AnchorPreset::FULL_RECT, {{10, 20}, {1132, 608}}, {{10, 20}, {628, 1112}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.preset));
    SceneTree tree;
    tree.set_viewport_size(LANDSCAPE);
    auto& control = tree.root().add<Control>("C");
    // The margin counts only on sides the preset holds on to. BOTTOM_RIGHT gives x = 1152 - 200 -
    // 10 = 942, CENTER ignores it with (1152 - 200) / 2 = 476, and TOP_WIDE swaps the given width
    // for 1152 - 2 * 10 = 1132.
    control.place(c.preset, {200, 100}, {10, 20});
    EXPECT_EQ(control.global_rect(), c.landscape);
    // The control is not placed again, so the new rectangle can only come from its anchors.
    tree.set_viewport_size(PORTRAIT);
    EXPECT_EQ(control.global_rect(), c.portrait);
  }
}

TEST(UiLayout, ChildrenSitInsideTheirParentAndBelowAShownTitle) {
  SceneTree tree;
  tree.set_viewport_size(LANDSCAPE);
  auto& panel = tree.root().add<Panel>("LoginPanel");
  panel.place(AnchorPreset::CENTER, {400, 300});
  auto& button = panel.add<Button>("BtnSignIn", "Sign in");
  button.place(AnchorPreset::BOTTOM_RIGHT, {120, 40}, {16, 16});
  auto& top = panel.add<Label>("LblError");
  top.place(AnchorPreset::TOP_WIDE, {0, 30}, {16, 8});

  EXPECT_EQ(panel.global_rect(), (Rect2{{376, 174}, {400, 300}}));
  // Global, from the panel's far corner: 376 + 400 - 120 - 16 = 640 and 174 + 300 - 40 - 16 = 418.
  // The position checked below is relative to the panel, 640 - 376 = 264.
  EXPECT_EQ(button.global_rect(), (Rect2{{640, 418}, {120, 40}}));
  EXPECT_EQ(top.global_rect(), (Rect2{{392, 182}, {368, 30}}));
  EXPECT_EQ(button.position(), (Vec2{264, 244}));

  panel.set_title("Sign in");
  panel.set_title_visible(true);
  EXPECT_EQ(top.global_rect().position.y, 174 + Panel::TITLE_HEIGHT + 8);
  EXPECT_EQ(button.global_rect(), (Rect2{{640, 418}, {120, 40}}));  // hugs the bottom still
}

TEST(UiLayout, MovingAndResizingKeepTheAnchors) {
  SceneTree tree;
  tree.set_viewport_size(LANDSCAPE);
  auto& c = tree.root().add<Control>("PauseButton");
  c.place(AnchorPreset::TOP_RIGHT, {64, 64});
  // Both setters keep the right-hand anchor and change only the distances to it: 1152 - (1000 +
  // 80) leaves 72, so in portrait x = 648 - 72 - 80 = 496.
  c.set_position({1000, 30});
  c.set_size({80, 50});
  EXPECT_EQ(c.global_rect(), (Rect2{{1000, 30}, {80, 50}}));
  // Still 72 px from the right edge after the window turns.
  tree.set_viewport_size(PORTRAIT);
  EXPECT_EQ(c.global_rect(), (Rect2{{496, 30}, {80, 50}}));

  // A minimum above the current 80x50 enlarges the control without a set_size call.
  c.set_custom_minimum_size({100, 60});
  EXPECT_EQ(c.size(), (Vec2{100, 60}));
}

TEST(UiLayout, VerticalBoxStacksVisibleChildrenAndSharesTheRest) {
  SceneTree tree;
  auto& box = tree.root().add<VBoxContainer>("List");
  box.place(AnchorPreset::TOP_LEFT, {300, 400}, {20, 20});
  box.set_separation(10);
  auto& ready = box.add<Button>("BtnReady");
  ready.set_size({50, 40});  // the width is the box's, whatever the child asks
  auto& gone = box.add<Control>("Hidden");
  gone.set_size({300, 500});
  gone.hide();
  auto& row = box.add<Control>("Row");
  row.set_custom_minimum_size({0, 60});

  EXPECT_EQ(ready.global_rect(), (Rect2{{20, 20}, {300, 40}}));
  // The hidden child takes neither height nor a gap: 20 + 40 + 10 = 70.
  EXPECT_EQ(row.global_rect(), (Rect2{{20, 70}, {300, 60}}));

  box.set_alignment(BoxAlignment::END);
  // The content is 40 + 10 + 60 = 110 high and ends at the box's lower edge, 420.
  EXPECT_EQ(ready.global_rect().position.y, 20 + 400 - 110);

  // Expanding children take the spare height between them; alignment no longer applies.
  auto& filler = box.add<Control>("Filler");
  filler.set_v_expand(true);
  row.set_v_expand(true);
  // Three visible children make two gaps, so 280 is spare and each expanding child gains 140: the
  // row spans 70 to 270, the filler 280 to 420.
  const double spare = 400 - (40 + 60 + 0 + 2 * 10);
  EXPECT_EQ(ready.global_rect().position.y, 20);
  EXPECT_EQ(row.global_rect(), (Rect2{{20, 70}, {300, 60 + spare / 2}}));
  EXPECT_EQ(filler.global_rect().end().y, 420);
}

TEST(UiLayout, ControlUnderAPointIsTheTopmostThatTakesThePointer) {
  SceneTree tree;
  auto& panel = tree.root().add<Panel>("PauseMenu");
  panel.place(AnchorPreset::TOP_LEFT, {300, 300});
  auto& button = panel.add<Button>("BtnBack");
  button.place(AnchorPreset::TOP_LEFT, {100, 40}, {10, 10});
  auto& caption = panel.add<Label>("Caption", "over the button");
  caption.place(AnchorPreset::TOP_LEFT, {300, 100});  // labels let the pointer through
  auto& later = tree.root().add<Button>("Later");
  later.place(AnchorPreset::TOP_LEFT, {50, 50}, {80, 20});  // drawn after, so on top

  EXPECT_EQ(control_at(tree, {15, 15}), &button);
  // This point lies inside the panel's button as well; the later sibling of the panel wins.
  EXPECT_EQ(control_at(tree, {100, 30}), &later);
  EXPECT_EQ(control_at(tree, {200, 200}), &panel);
  EXPECT_EQ(control_at(tree, {300, 10}), nullptr);  // the far edge belongs to the outside
  EXPECT_EQ(control_at(tree, {500, 500}), nullptr);

  panel.hide();
  EXPECT_FALSE(button.is_visible_in_tree());
  EXPECT_EQ(control_at(tree, {15, 15}), nullptr);
  EXPECT_FALSE(
      ui_takes_pointer(tree, InputEvent{MouseButtonEvent{MouseButton::LEFT, true, {15, 15}}}));
  EXPECT_TRUE(
      ui_takes_pointer(tree, InputEvent{MouseButtonEvent{MouseButton::LEFT, true, {100, 30}}}));
  EXPECT_FALSE(ui_takes_pointer(tree, InputEvent{KeyEvent{}}));
}

TEST(UiLayout, ClickAtReachesOnlyWhatAnswersClicks) {
  SceneTree tree;
  auto& panel = tree.root().add<Panel>("Panel");
  panel.place(AnchorPreset::TOP_LEFT, {300, 300});
  auto& button = panel.add<Button>("Btn");
  button.place(AnchorPreset::TOP_LEFT, {100, 40});
  int clicks = 0;
  button.pressed.connect([&] { ++clicks; });

  EXPECT_EQ(click_at(tree, {50, 20}), &button);
  EXPECT_EQ(click_at(tree, {200, 200}), nullptr);  // the panel took it and did nothing
  button.set_disabled(true);
  EXPECT_EQ(click_at(tree, {50, 20}), nullptr);  // a disabled button still hides what is below
  EXPECT_EQ(control_at(tree, {50, 20}), &button);
  // Only the first of the three clicks reached the handler.
  EXPECT_EQ(clicks, 1);
}
