// The controls driven through a real ImGui context without a window: pointer and keys go in
// through ImGuiIO, as the SDL backend feeds them, and the signals must come out as a player
// would expect.
#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/game_style.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_layer.hpp"

using namespace vorlin;
using namespace vorlin::ui;

namespace {

constexpr int KEY_TAB = 1;
constexpr int KEY_ENTER = 2;

class UiImGui : public ::testing::Test {
 protected:
  UiImGui() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1152, 648);
    io.DeltaTime = 1.0f / 60.0f;
    io.KeyMap[ImGuiKey_Tab] = KEY_TAB;
    io.KeyMap[ImGuiKey_Enter] = KEY_ENTER;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    apply_game_style();
  }
  ~UiImGui() override { ImGui::DestroyContext(); }

  // One frame with the pointer at `pos`, the left button held or not.
  void frame(Vec2 pos, bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(static_cast<float>(pos.x), static_cast<float>(pos.y));
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    draw_controls(tree);
    ImGui::Render();
  }
  // Move there, press, release: the frames a real click takes.
  void click(Vec2 pos) {
    frame(pos);
    frame(pos, true);
    frame(pos);
  }
  void key(int index) {
    ImGui::GetIO().KeysDown[index] = true;
    frame(last_pos());
    ImGui::GetIO().KeysDown[index] = false;
    frame(last_pos());
  }
  void type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame(last_pos());
  }
  static Vec2 last_pos() { return Vec2{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y}; }

  SceneTree tree;
};

struct Log {
  void watch(Button& b, const std::string& who) {
    b.button_down.connect([this, who] { events.push_back(who + " down"); });
    b.pressed.connect([this, who] { events.push_back(who + " pressed"); });
    b.button_up.connect([this, who] { events.push_back(who + " up"); });
  }
  std::vector<std::string> events;
};

}  // namespace

TEST_F(UiImGui, ARealClickSendsTheButtonSignalsInOrder) {
  auto& b = tree.root().add<Button>("BtnSignIn", "Sign in");
  b.place(AnchorPreset::TOP_LEFT, {160, 48}, {100, 100});
  Log log;
  log.watch(b, "b");

  click({150, 120});
  EXPECT_EQ(log.events, (std::vector<std::string>{"b down", "b pressed", "b up"}));

  // Pressed on the button, released elsewhere: no click, but the button comes up.
  log.events.clear();
  frame({150, 120});
  frame({150, 120}, true);
  frame({600, 400}, true);
  frame({600, 400});
  EXPECT_EQ(log.events, (std::vector<std::string>{"b down", "b up"}));
}

TEST_F(UiImGui, ImGuiWantsThePointerExactlyWhereControlAtSaysTheUiTakesIt) {
  auto& panel = tree.root().add<Panel>("Panel");
  panel.place(AnchorPreset::TOP_LEFT, {200, 200}, {50, 50});
  auto& hint = tree.root().add<Label>("Hint", "click-through text");
  hint.place(AnchorPreset::TOP_LEFT, {200, 40}, {400, 50});

  for (Vec2 p : {Vec2{100, 100}, Vec2{500, 60}, Vec2{900, 500}, Vec2{249, 249}, Vec2{250, 100}}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    frame(p);
    frame(p);  // hovering is decided from the previous frame's windows
    EXPECT_EQ(ImGui::GetIO().WantCaptureMouse, control_at(tree, p) != nullptr);
  }
}

TEST_F(UiImGui, LaterControlsStayOnTopWhateverOrderTheyAppeared) {
  auto& button = tree.root().add<Button>("Btn", "Under");
  button.place(AnchorPreset::TOP_LEFT, {200, 60}, {100, 100});
  Log log;
  log.watch(button, "button");
  frame({150, 120});  // the button's window exists first

  // A modal panel earlier in the tree shows up later; it is still below the button.
  auto& backdrop = tree.root().add<Panel>("Backdrop");
  tree.root().move_child(backdrop, 0);
  backdrop.place(AnchorPreset::FULL_RECT);
  frame({150, 120});
  click({150, 120});
  EXPECT_EQ(log.events.size(), 3u);

  // One later in the tree covers it, though its window is the newest.
  auto& cover = tree.root().add<Panel>("Cover");
  cover.place(AnchorPreset::FULL_RECT);
  log.events.clear();
  frame({150, 120});
  click({150, 120});
  EXPECT_TRUE(log.events.empty());
}

TEST_F(UiImGui, PausedButtonsDrawButOnlyAlwaysRunningOnesAnswer) {
  auto& table_button = tree.root().add<Button>("BtnPause", "Pause");
  table_button.place(AnchorPreset::TOP_LEFT, {100, 40}, {10, 10});
  auto& menu = tree.root().add<Panel>("PauseMenu");
  menu.set_process_mode(ProcessMode::ALWAYS);
  menu.place(AnchorPreset::TOP_LEFT, {300, 300}, {300, 10});
  auto& back = menu.add<Button>("BtnBackToGame", "Back to game");
  back.place(AnchorPreset::TOP_LEFT, {200, 40}, {20, 20});
  Log log;
  log.watch(table_button, "pause");
  log.watch(back, "back");

  tree.set_paused(true);
  click({50, 30});
  click({400, 40});
  EXPECT_EQ(log.events, (std::vector<std::string>{"back down", "back pressed", "back up"}));
}

TEST_F(UiImGui, HandlersMayFreeControlsWhoseSignalsAreStillDue) {
  auto& holder = tree.root().add<Control>("Holder");
  auto& b = holder.add<Button>("BtnLeave", "Leave");
  b.place(AnchorPreset::TOP_LEFT, {100, 40});
  int ups = 0;
  // Removing the button at once (not queue_free) while its button_up is still queued.
  b.pressed.connect([&] { holder.remove_child(b).reset(); });
  b.button_up.connect([&] { ++ups; });
  click({50, 20});
  EXPECT_EQ(holder.child_count(), 0u);
  EXPECT_EQ(ups, 0);
  frame({50, 20});
}

TEST_F(UiImGui, TypingTabAndEnterDriveTheTextFields) {
  auto& email = tree.root().add<LineEdit>("TxtEmail");
  email.place(AnchorPreset::TOP_LEFT, {300, 44}, {100, 100});
  email.set_placeholder("E-mail");
  auto& password = tree.root().add<LineEdit>("TxtPassword");
  password.place(AnchorPreset::TOP_LEFT, {300, 44}, {100, 160});
  password.set_secret(true);
  password.set_max_length(4);
  std::vector<std::string> changed, entered;
  email.text_changed.connect([&](const std::string& t) { changed.push_back("email " + t); });
  password.text_changed.connect([&](const std::string& t) { changed.push_back("pw " + t); });
  password.text_entered.connect([&](const std::string& t) { entered.push_back(t); });

  click({200, 120});
  EXPECT_TRUE(email.has_focus());
  type("a@b.c");
  EXPECT_EQ(email.text(), "a@b.c");

  key(KEY_TAB);  // on to the password field
  frame(last_pos());
  EXPECT_TRUE(password.has_focus());
  type("secret");  // only four characters fit
  EXPECT_EQ(password.text(), "secr");
  key(KEY_ENTER);
  EXPECT_EQ(changed, (std::vector<std::string>{"email a@b.c", "pw secr"}));
  EXPECT_EQ(entered, (std::vector<std::string>{"secr"}));

  // Code clearing a focused field wins over ImGui's copy of the text, and typing goes on.
  click({200, 180});
  EXPECT_TRUE(password.has_focus());
  password.clear();
  frame(last_pos());  // the field lets go of ImGui's copy...
  frame(last_pos());  // ...and takes the focus back
  EXPECT_TRUE(password.has_focus());
  type("x");
  EXPECT_EQ(password.text(), "x");
}

TEST_F(UiImGui, DropDownListOpensAboveLaterControlsAndReportsThePick) {
  auto& heads = tree.root().add<OptionButton>("OptBtnHead");
  heads.place(AnchorPreset::TOP_LEFT, {240, 40}, {100, 100});
  for (const char* h : {"head_a", "head_b", "head_c"}) heads.add_item(h);
  auto& below = tree.root().add<Button>("BtnBelow", "Below");  // where the list unfolds
  below.place(AnchorPreset::TOP_LEFT, {240, 200}, {100, 140});
  std::vector<int> picks;
  heads.item_selected.connect([&](int i) { picks.push_back(i); });
  Log log;
  log.watch(below, "below");

  click({200, 120});
  frame({200, 120});  // a popup takes its place and size on its second frame
  ImGuiWindow* popup = nullptr;
  for (ImGuiWindow* w : GImGui->Windows)
    if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) popup = w;
  ASSERT_NE(popup, nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  const double pitch = ImGui::GetFontSize() + style.ItemSpacing.y;
  const Vec2 third{popup->Pos.x + 40.0,
                   popup->Pos.y + style.WindowPadding.y + 2 * pitch + ImGui::GetFontSize() * 0.5};
  click(third);
  EXPECT_EQ(picks, (std::vector<int>{2}));
  EXPECT_EQ(heads.selected_text(), "head_c");
  EXPECT_TRUE(log.events.empty());
}

TEST_F(UiImGui, CheckBoxClickToggles) {
  auto& loop = tree.root().add<CheckBox>("ChkLoop", "Loop");
  loop.place(AnchorPreset::TOP_LEFT, {160, 32}, {20, 20});
  std::vector<bool> states;
  loop.toggled.connect([&](bool on) { states.push_back(on); });
  click({150, 36});  // on the text, not the box
  click({30, 36});
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}
