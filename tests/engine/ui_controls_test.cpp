/*
 * Checks the controls by calling their methods directly, without an ImGui frame. Signals are
 * recorded in vectors and compared as whole lists, so a missing, extra or misplaced one fails. Two
 * kinds of call are told apart: setters such as set_text, select and set_color change the state
 * silently, while press, type_text, choose and pick act for the user, report through signals and
 * can be refused with false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/color_picker.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"

using namespace vorlin;
using namespace vorlin::ui;

namespace {

// The handlers keep a pointer to this log, so it must stay where it was built for as long as the
// button may send signals; a copy would receive nothing.
struct ButtonLog {
  explicit ButtonLog(Button& b) {
    b.button_down.connect([this] { events.push_back("down"); });
    b.pressed.connect([this] { events.push_back("pressed"); });
    b.button_up.connect([this] { events.push_back("up"); });
  }
  std::vector<std::string> events;
};

}  // namespace

TEST(UiButton, PressSendsDownPressedUpInClickOrder) {
  SceneTree tree;
  auto& b = tree.root().add<Button>("BtnReady", "Ready");
  ButtonLog log(b);
  EXPECT_TRUE(b.press());
  EXPECT_EQ(log.events, (std::vector<std::string>{"down", "pressed", "up"}));
}

TEST(UiButton, PressIsRefusedWhereAUserCouldNotClick) {
  SceneTree tree;
  auto& menu = tree.root().add<Panel>("PauseMenu");
  auto& paused_button = tree.root().add<Button>("BtnPause");
  auto& menu_button = menu.add<Button>("BtnBackToGame");
  // Set on the panel only: the button inside inherits the mode, while the one outside follows the
  // pause.
  menu.set_process_mode(ProcessMode::ALWAYS);
  ButtonLog pause_log(paused_button), menu_log(menu_button);

  tree.set_paused(true);
  EXPECT_FALSE(paused_button.press());  // stands still with the paused table
  EXPECT_TRUE(menu_button.press());     // the pause menu runs while paused
  tree.set_paused(false);

  menu.hide();
  EXPECT_FALSE(menu_button.press());
  menu.show();
  // Disabling reaches down to the button just as hiding does; the button's own flags are never
  // touched here.
  menu.set_disabled(true);
  EXPECT_FALSE(menu_button.press());

  EXPECT_TRUE(pause_log.events.empty());
  // Three events are one full press. A refused press sends nothing, not even the "down".
  EXPECT_EQ(menu_log.events.size(), 3u);
}

TEST(UiLineEdit, TypingRespectsTheLimitAndReportsEachChange) {
  SceneTree tree;
  auto& field = tree.root().add<LineEdit>("TxtUsername");
  std::vector<std::string> changes, entered;
  field.text_changed.connect([&](const std::string& t) { changes.push_back(t); });
  field.text_entered.connect([&](const std::string& t) { entered.push_back(t); });

  field.set_text("quiet");  // code sets text without a signal
  EXPECT_TRUE(changes.empty());
  field.set_max_length(7);
  EXPECT_TRUE(field.type_text("ü12"));  // counted in characters, not bytes
  // Five characters plus two fill the limit of seven, and the "2" is cut off. Counted in bytes,
  // the ü would have taken both places.
  EXPECT_EQ(field.text(), "quietü1");
  EXPECT_TRUE(field.type_text("x"));  // full: accepted but nothing changes, nothing reported
  // One call of type_text() sends one signal with the full new text, however many characters it
  // adds.
  EXPECT_EQ(changes, (std::vector<std::string>{"quietü1"}));

  // Lowering the limit also cuts the text already there.
  field.set_max_length(3);
  EXPECT_EQ(field.text(), "qui");
  EXPECT_TRUE(field.submit());
  EXPECT_EQ(entered, (std::vector<std::string>{"qui"}));

  field.set_editable(false);
  // A read-only field refuses with false, unlike a full one, which accepts the input and drops it.
  EXPECT_FALSE(field.type_text("z"));
  EXPECT_EQ(field.text(), "qui");
}

TEST(UiLineEdit, SecretFieldShowsOneDotPerCharacter) {
  LineEdit password("TxtPassword");
  password.set_text("pässwörd");
  EXPECT_EQ(password.displayed_text(), "pässwörd");
  password.set_secret(true);
  // Eight dots for eight characters, though ä and ö take two bytes each. Only the display changes;
  // text() still returns what was set.
  EXPECT_EQ(password.displayed_text(), "••••••••");
  EXPECT_EQ(password.text(), "pässwörd");
}

TEST(UiOptionButton, SelectIsQuietChooseReports) {
  SceneTree tree;
  auto& list = tree.root().add<OptionButton>("OptBtnHead");
  std::vector<int> picks;
  list.item_selected.connect([&](int i) { picks.push_back(i); });
  EXPECT_EQ(list.selected(), -1);
  list.add_item("head_a");
  list.add_item("head_b");
  list.add_item("head_c");
  EXPECT_EQ(list.selected(), 0);  // the first entry is selected on arrival

  EXPECT_TRUE(list.select(2));
  EXPECT_EQ(list.selected_text(), "head_c");
  // Three entries have the indices 0 to 2, so 3 is just past the end.
  EXPECT_FALSE(list.select(3));  // refused, the selection stays
  EXPECT_EQ(list.selected(), 2);
  EXPECT_TRUE(picks.empty());

  EXPECT_TRUE(list.choose(1));
  EXPECT_TRUE(list.choose(1));  // picking the selected entry again still reports it
  EXPECT_FALSE(list.choose(5));
  EXPECT_EQ(picks, (std::vector<int>{1, 1}));

  tree.set_paused(true);
  // choose() stands for a user's pick and is refused while the tree is paused, leaving the
  // selection as it was.
  EXPECT_FALSE(list.choose(0));
  EXPECT_EQ(list.selected(), 1);

  list.clear();
  EXPECT_EQ(list.selected(), -1);
  EXPECT_EQ(list.selected_text(), "");
}

TEST(UiCheckBoxAndPicker, SettersAreQuietUserActionsReport) {
  SceneTree tree;
  auto& loop = tree.root().add<CheckBox>("ChkLoop", "Loop");
  auto& picker = tree.root().add<ColorPicker>("Picker");
  std::vector<bool> toggles;
  std::vector<Color> colours;
  loop.toggled.connect([&](bool on) { toggles.push_back(on); });
  picker.color_changed.connect([&](Color c) { colours.push_back(c); });

  loop.set_pressed(true);
  picker.set_color(Color::hex("29b4ed"));
  EXPECT_TRUE(toggles.empty());
  EXPECT_TRUE(colours.empty());

  EXPECT_TRUE(loop.toggle());
  EXPECT_FALSE(loop.is_pressed());
  EXPECT_TRUE(picker.pick(Color::hex("5ef080")));
  // The box was set to true silently and then toggled, so the single report is false.
  EXPECT_EQ(toggles, (std::vector<bool>{false}));
  EXPECT_EQ(colours, (std::vector<Color>{Color::hex("5ef080")}));
  EXPECT_EQ(picker.color(), Color::hex("5ef080"));

  loop.set_disabled(true);
  EXPECT_FALSE(loop.click());
  EXPECT_FALSE(loop.is_pressed());
}

TEST(UiTextureRect, PicturesFitTheRectByStretchMode) {
  const Rect2 own{{100, 50}, {300, 200}};
  const Vec2 wide{400, 100};  // a 4:1 picture
  struct Case {
    StretchMode mode;
    Rect2 rect;
    Vec2 uv0, uv1;
  };
  // The picture is 400x100 in a rect of 300x200 at (100, 50). KEEP lets it stick out; centred, it
  // starts at 100 + (300 - 400) / 2 = 50. KEEP_ASPECT takes the smaller scale, 300 / 400 = 0.75,
  // giving 300x75, which centred starts at 50 + (200 - 75) / 2 = 112.5. COVERED takes the larger
  // scale, 2, and cuts 250 of 800 px on each side: 250 / 800 = 0.3125.
  const Case cases[] = {
      {StretchMode::SCALE, own, {0, 0}, {1, 1}},
      {StretchMode::KEEP, {{100, 50}, {400, 100}}, {0, 0}, {1, 1}},
      {StretchMode::KEEP_CENTERED, {{50, 100}, {400, 100}}, {0, 0}, {1, 1}},
      {StretchMode::KEEP_ASPECT, {{100, 50}, {300, 75}}, {0, 0}, {1, 1}},
      {StretchMode::KEEP_ASPECT_CENTERED, {{100, 112.5}, {300, 75}}, {0, 0}, {1, 1}},
      // Scaled to 800x200 to cover the height; the middle 300 px of width show.
      {StretchMode::KEEP_ASPECT_COVERED, own, {0.3125, 0}, {0.6875, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const ImagePlacement p = TextureRect::place_picture(c.mode, wide, own);
    EXPECT_EQ(p.rect, c.rect);
    EXPECT_DOUBLE_EQ(p.uv0.x, c.uv0.x);
    EXPECT_DOUBLE_EQ(p.uv0.y, c.uv0.y);
    EXPECT_DOUBLE_EQ(p.uv1.x, c.uv1.x);
    EXPECT_DOUBLE_EQ(p.uv1.y, c.uv1.y);
  }
  // A picture that failed to load shows nothing rather than dividing by zero.
  EXPECT_FALSE(TextureRect::place_picture(StretchMode::KEEP_ASPECT, {0, 0}, own).rect.has_area());
}
