// The matchmaking screen drawn by the real renderer: the login panel with its error text, and
// the lobby's rows with the avatar picture at its small size. Saves the pictures for the eye
// (VORLIN_VISUAL_OUT, or the temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/lobby/lobby_panel.hpp"
#include "game/lobby/matchmaking_screen.hpp"
#include "game/lobby/player_status_row.hpp"
#include "game/online/online_match.hpp"
#include "game/profile/player_prefs.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

std::filesystem::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// Counts the pixels of `rect` that pass `test`, clipped to the picture. Positions are cut to whole
// pixels and the far edge is excluded, so a 50-pixel square starting on a whole pixel gives at
// most 2500.
template <class Test>
int count_in(const Image& img, const ui::Rect2& rect, Test test) {
  int n = 0;
  for (int y = static_cast<int>(rect.position.y); y < static_cast<int>(rect.end().y); ++y)
    for (int x = static_cast<int>(rect.position.x); x < static_cast<int>(rect.end().x); ++x)
      if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && test(img.get_pixel(x, y))) ++n;
  return n;
}

class LobbyScreenVisualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string data = std::filesystem::temp_directory_path() / "vorlin_lobby_visual";
    // Set before the avatar path is asked for and before the screen is built, so that both work
    // with this test's folder. The folder must exist before the picture is saved into it.
    setenv("VORLIN_DATA_DIR", data.c_str(), 1);
    std::filesystem::create_directories(data);
    // A magenta avatar, a colour nothing else on the screen has.
    ASSERT_TRUE(Image(64, 64, Color::hex("ff00ff")).save_png(PlayerPrefs::avatar_path()));
    window_ = test::open_test_window(Vec2{1152, 648});
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    // The match goes into the tree before the screen; the rows test later looks it up there to
    // send its signal.
    tree_.add_singleton(std::make_unique<OnlineMatch>());
    screen_ = &tree_.root().add<MatchmakingScreen>();
  }
  void TearDown() override {
    // The window is null if SetUp stopped early, and TearDown still runs then.
    if (window_) window_->detach();
  }
  Image frame(const char* file) {
    // Texts and visibility set by a test reach the picture only once frames have run.
    tree_.advance_frames(3);
    Image img = window_->capture();
    img.save_png(output_dir() / file);
    return img;
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  MatchmakingScreen* screen_ = nullptr;
};

TEST_F(LobbyScreenVisualTest, LoginPanelShowsItsFieldsAndTheErrorInRed) {
  screen_->txt_host().set_text("games.example.org");
  screen_->txt_email().set_text("ann@example.com");
  screen_->txt_password().set_text("password1");
  // The longest kind of failure: plain words on two lines, and the details after them.
  screen_->lbl_error().set_text(
      "The game server does not speak a secure connection on that port: check whether the "
      "scheme should be http or https.\n(Cannot reach the game server: wrong version number (SSL "
      "routines))");
  const Image img = frame("vorlin_lobby_login.png");

  const ui::Rect2 panel = screen_->login_panel().global_rect();
  // Samples one point near the window's bottom left corner and one 12 pixels in from the panel's
  // own bottom left corner, where the panel's plain fill is expected. Moving a field or label into
  // either spot would upset the comparison below.
  const Color background = img.get_pixel(10, static_cast<int>(img.height() - 10));
  const Color inside =
      img.get_pixel(static_cast<int>(panel.position.x + 12), static_cast<int>(panel.end().y - 12));
  // The three channel differences are added up, so a faint but visible contrast is enough.
  EXPECT_GT(std::abs(inside.r - background.r) + std::abs(inside.g - background.g) +
                std::abs(inside.b - background.b),
            0.05)
      << "the panel stands out from the screen";

  // The limits on green and blue keep white text from passing as red.
  const auto red = [](const Color& c) { return c.r > 0.8 && c.g < 0.65 && c.b < 0.6; };
  EXPECT_GT(count_in(img, screen_->lbl_error().global_rect(), red), 30);
  const auto light = [](const Color& c) { return c.r > 0.8 && c.g > 0.8 && c.b > 0.8; };
  EXPECT_GT(count_in(img, screen_->btn_sign_in().global_rect(), light), 30);
}

// In the smallest window, with the fold open and the longest failure, the whole form shows, each
// part clear of the next.
TEST(LoginPanelSmallestWindowTest, EverythingFitsAt640By400) {
  // Opens its own window because the fixture's is fixed at 1152 by 648.
  auto window = test::open_test_window(Vec2{640, 400});
  ASSERT_NE(window, nullptr);
  SceneTree tree;
  window->attach(tree);
  auto& screen = tree.root().add<MatchmakingScreen>();
  screen.txt_host().set_text("games.example.org");
  tree.advance_frames(2);
  screen.btn_advanced().press();
  // Shown by hand so that the form is at its tallest, with this button taking up room as well.
  screen.btn_rejoin().show();
  screen.lbl_error().set_text(
      "The game server does not speak a secure connection on that port: check whether the "
      "scheme should be http or https.\n(Cannot reach the game server: wrong version number (SSL "
      "routines))");
  tree.advance_frames(3);
  window->capture().save_png(output_dir() / "vorlin_lobby_login_640x400.png");
  const ui::Rect2 panel = screen.login_panel().global_rect();
  // The panel must start below the Back button, with one pixel of slack, and stay within the 640
  // by 400 window.
  EXPECT_GE(panel.position.y, screen.btn_back().global_rect().end().y - 1.0);
  EXPECT_LE(panel.end().y, 400.0);
  EXPECT_GE(panel.position.x, 0.0);
  EXPECT_LE(panel.end().x, 640.0);
  // Listed from top to bottom as they should appear. Each control is compared with the one before
  // it, so a new field has to be inserted at its place in this order.
  const ui::Control* order[] = {&screen.txt_host(),     &screen.btn_advanced(), &screen.key_row(),
                                &screen.txt_password(), &screen.btn_rejoin(),   &screen.lbl_error(),
                                &screen.btn_sign_in()};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // Half a pixel of overlap is allowed for fractional layout: a control ending at 120.4 may be
    // followed by one starting at 120.
    EXPECT_LE(order[i - 1]->global_rect().end().y, order[i]->global_rect().position.y + 0.5)
        << order[i - 1]->name() << " runs into " << order[i]->name();
  }
  // Sign in is the lowest control in the list, so its bottom edge stands for the whole column.
  EXPECT_LE(screen.btn_sign_in().global_rect().end().y, panel.end().y);
  // The tree was declared after the window and is destroyed first, so the window is detached while
  // both still exist.
  window->detach();
}

TEST_F(LobbyScreenVisualTest, LobbyRowsShowTheAvatarAtFiftyPixels) {
  screen_->login_panel().hide();
  screen_->lobby_panel().show();
  screen_->lobby_panel().add_players({{"s-1", 1, "ann"}, {"s-2", 2, "bob"}});
  screen_->lobby_panel().player_is_ready("s-2", "Ready");
  screen_->lobby_panel().add_players({{"s-3", 3, "cyd"}});
  // The drop is announced through the match's signal rather than by a call on the panel. The third
  // row is there for the saved picture; the checks below cover only the first two.
  screen_->lobby_panel().get_tree().find_singleton<OnlineMatch>()->player_dropped.emit(
      {"s-3", 3, "cyd"});
  const Image img = frame("vorlin_lobby_rows.png");

  // Matches the avatar saved in SetUp, with some room for blending at its edges.
  const auto magenta = [](const Color& c) { return c.r > 0.85 && c.g < 0.2 && c.b > 0.85; };
  for (const char* id : {"s-1", "s-2"}) {
    PlayerStatusRow* row = screen_->lobby_panel().row(id);
    ASSERT_NE(row, nullptr);
    const ui::Rect2 avatar = row->rect_avatar().global_rect();
    EXPECT_DOUBLE_EQ(avatar.size.x, 50.0);
    const int shown = count_in(img, avatar, magenta);
    // A full square is 50 × 50 = 2500 pixels, so at least four fifths of it must be magenta.
    EXPECT_GT(shown, 2000) << id;  // most of the 50 by 50 square, less the rounded corners
    // Counts over the whole row to catch a picture spilling out of its square. Drawn at its own 64
    // by 64 it would cover about 4096 pixels, well past the limit, while a correct one stays
    // within 2500.
    EXPECT_LT(count_in(img, row->global_rect(), magenta), 2600) << id << " not drawn larger";
  }
}

}  // namespace
}  // namespace vorlin
