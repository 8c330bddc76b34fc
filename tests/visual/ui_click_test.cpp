// The 2D controls in a real window: SDL mouse events made up the way a player's hand makes them
// press buttons, stay away from the 3D table, and respect the pause. Also saves a picture of a
// sign-in screen for the eye (VORLIN_VISUAL_OUT, or the temporary directory).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_layer.hpp"
#include "engine/ui/vbox_container.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

using namespace ui;

// Counts the pointer presses that reach the game (the table's picking sees these).
class PressCounter : public Node {
 public:
  PressCounter() : Node("PressCounter") { set_process_input(true); }
  void input(InputEvent& e) override {
    if (e.is_pointer_press()) ++presses;
  }
  int presses = 0;
};

class UiClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(Vec2{800, 600});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    counter_ = &tree_.root().add<PressCounter>();
  }
  void TearDown() override {
    if (window_) window_->detach();
  }

  // ImGui's SDL backend reads the pointer only from a window that has the mouse focus, which
  // SDL's offscreen driver never hands out; pointer tests need a display (Xvfb).
  bool pointer_reaches_imgui() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) != "offscreen";
  }

  void push_mouse(Uint32 type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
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

  void push_text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_->window_id();
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  void push_key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window_->window_id();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  // A player's click: move there, press, release, a few frames apart.
  void real_click(Vec2 at) {
    // SDL keeps the pointer's place itself (ImGui's backend reads it from there); a pushed
    // motion event alone only reaches the event queue, so move SDL's pointer as well.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(window_->window_id()), static_cast<int>(at.x),
                          static_cast<int>(at.y));
    push_mouse(SDL_MOUSEMOTION, at);
    tree_.advance_frames(2);
    push_mouse(SDL_MOUSEBUTTONDOWN, at);
    tree_.advance_frames(2);
    push_mouse(SDL_MOUSEBUTTONUP, at);
    tree_.advance_frames(3);
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  PressCounter* counter_ = nullptr;
};

#define NEEDS_POINTER() \
  if (!pointer_reaches_imgui()) GTEST_SKIP() << "needs a display: run under xvfb-run"

// A click in the window goes through the current camera to the 3D area under it, and only
// to that one.
TEST_F(UiClickTest, ClickOnThePictureOfAnAreaReachesItsInputEvent) {
  auto& camera = tree_.root().add<Camera3D>("Camera");
  camera.set_position({0, 4, 4});
  camera.look_at({0, 0, 0});
  camera.make_current();
  auto& pile = tree_.root().add<Area3D>("Pile");
  pile.add_box({0.4, 0.05, 0.6});
  auto& other = tree_.root().add<Area3D>("OtherPile");
  other.add_box({0.4, 0.05, 0.6});
  other.set_position({2.5, 0, 0});
  std::vector<Vec3> presses_on_pile;
  int presses_on_other = 0;
  pile.input_event.connect([&](Camera3D* seen_by, InputEvent& e, Vec3 at, Vec3) {
    if (e.is_pointer_press() && seen_by == &camera) presses_on_pile.push_back(at);
  });
  other.input_event.connect([&](Camera3D*, InputEvent& e, Vec3, Vec3) {
    if (e.is_pointer_press()) ++presses_on_other;
  });
  tree_.advance_frames(2);

  const Vec2 on_pile = camera.unproject_position({0.1, 0.05, 0.2});
  push_mouse(SDL_MOUSEBUTTONDOWN, on_pile);
  push_mouse(SDL_MOUSEBUTTONUP, on_pile);
  tree_.advance_frames(3);
  ASSERT_EQ(presses_on_pile.size(), 1u);
  EXPECT_NEAR(presses_on_pile[0].x, 0.1, 0.05);
  EXPECT_NEAR(presses_on_pile[0].z, 0.2, 0.05);
  EXPECT_EQ(presses_on_other, 0);
}

TEST_F(UiClickTest, RealMouseClickPressesTheButtonAndNotTheTable) {
  NEEDS_POINTER();
  auto& button = tree_.root().add<Button>("BtnSignIn", "Sign in");
  button.place(AnchorPreset::CENTER, {180, 52});
  int pressed = 0, ups = 0;
  button.pressed.connect([&] { ++pressed; });
  button.button_up.connect([&] { ups += pressed; });  // button_up comes after pressed
  tree_.advance_frames(2);

  real_click(button.global_rect().center());
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(counter_->presses, 0);  // the UI took it

  real_click({40, 560});  // empty table
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(counter_->presses, 1);
}

TEST_F(UiClickTest, PausedTableButtonsIgnoreClicksWhileThePauseMenuAnswers) {
  NEEDS_POINTER();
  auto& pause = tree_.root().add<Button>("BtnPause", "Pause");
  pause.place(AnchorPreset::TOP_RIGHT, {120, 44}, {16, 16});
  auto& menu = tree_.root().add<Panel>("PauseMenu");
  menu.set_process_mode(ProcessMode::ALWAYS);
  menu.place(AnchorPreset::CENTER, {300, 200});
  auto& back = menu.add<Button>("BtnBackToGame", "Back to game");
  back.place(AnchorPreset::CENTER, {220, 48});
  int pause_presses = 0, back_presses = 0;
  pause.pressed.connect([&] { ++pause_presses; });
  back.pressed.connect([&] { ++back_presses; });
  tree_.set_paused(true);
  tree_.advance_frames(2);

  real_click(pause.global_rect().center());
  real_click(back.global_rect().center());
  EXPECT_EQ(pause_presses, 0);
  EXPECT_EQ(back_presses, 1);
}

TEST_F(UiClickTest, TypedTextAndEnterReachTheClickedField) {
  NEEDS_POINTER();
  auto& email = tree_.root().add<LineEdit>("TxtEmail");
  email.place(AnchorPreset::CENTER, {320, 44});
  std::string entered;
  email.text_entered.connect([&](const std::string& t) { entered = t; });
  tree_.advance_frames(2);

  real_click(email.global_rect().center());
  push_text("me@example.com");
  tree_.advance_frames(2);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  tree_.advance_frames(2);
  push_key(SDL_KEYUP, SDL_SCANCODE_RETURN);
  tree_.advance_frames(2);
  EXPECT_EQ(email.text(), "me@example.com");
  EXPECT_EQ(entered, "me@example.com");
}

TEST_F(UiClickTest, SignInScreenLooksFinished) {
  auto& screen = tree_.root().add<ColorRect>("Backdrop", Color::hex("1d5c3f"));
  screen.place(AnchorPreset::FULL_RECT);
  auto& panel = screen.add<Panel>("LoginPanel");
  panel.place(AnchorPreset::CENTER, {420, 430});
  panel.set_title("Sign in to play online");
  panel.set_title_visible(true);
  auto& list = panel.add<VBoxContainer>("Fields");
  list.place(AnchorPreset::FULL_RECT, {}, {24, 20});
  list.set_separation(10);
  auto& email = list.add<LineEdit>("TxtEmail");
  email.set_size({0, 44});
  email.set_placeholder("E-mail");
  email.set_text("player@example.com");
  auto& user = list.add<LineEdit>("TxtUsername");
  user.set_size({0, 44});
  user.set_placeholder("User name");
  auto& password = list.add<LineEdit>("TxtPassword");
  password.set_size({0, 44});
  password.set_secret(true);
  password.set_text("hunter22");
  auto& remember = list.add<CheckBox>("ChkRemember", "Keep me signed in");
  remember.set_size({0, 32});
  remember.set_pressed(true);
  auto& server = list.add<OptionButton>("OptServer");
  server.set_size({0, 40});
  server.add_item("Europe");
  server.add_item("America");
  auto& error = list.add<Label>("LblError", "Invalid credentials. Try again or register.");
  error.set_size({0, 44});
  error.set_color(Color::hex("ff7a7a"));
  error.set_autowrap(true);
  auto& sign_in = panel.add<Button>("BtnSignIn", "Sign in");
  sign_in.place(AnchorPreset::BOTTOM_RIGHT, {170, 48}, {24, 20});
  auto& reg = panel.add<Button>("BtnRegister", "Register");
  reg.place(AnchorPreset::BOTTOM_LEFT, {170, 48}, {24, 20});
  reg.set_disabled(true);

  tree_.advance_frames(3);
  const Image img = window_->capture();
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  img.save_png((dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
               "vorlin_ui_sign_in.png");
  // The panel stands out dark against the green backdrop, the button blue.
  const Color backdrop = img.get_pixel(20, 20);
  const Vec2 mid = panel.global_rect().center();
  const Color inside = img.get_pixel(static_cast<int>(mid.x) + 190, static_cast<int>(mid.y));
  EXPECT_GT(backdrop.g, backdrop.b);
  EXPECT_LT(inside.g, backdrop.g);
  const Vec2 b = sign_in.global_rect().position + Vec2{6, 6};
  const Color blue = img.get_pixel(static_cast<int>(b.x), static_cast<int>(b.y));
  EXPECT_GT(blue.b, blue.r + 0.2) << blue.to_hex();
}

}  // namespace
}  // namespace vorlin
