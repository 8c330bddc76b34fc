// The private table's screens in a real window at two sizes: the waiting room with its code,
// players and Start, "Join by code" with a refusal, and "Play again with the same players".
// Pictures are written to VORLIN_VISUAL_OUT (or the temporary folder) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/render/game_window.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "game/friends/join_by_code_panel.hpp"
#include "game/friends/play_again_box.hpp"
#include "game/friends/private_table_panel.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

namespace fs = std::filesystem;

fs::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? fs::path(dir) : fs::temp_directory_path();
}

// Counts the pixels of `rect` that pass `test`. Edges are cut to whole pixels and the far edge is
// left out, so a span from 10.7 to 20.3 covers columns 10 to 19. Parts outside the picture are
// skipped, so a misplaced control gives a low count rather than a bad read.
template <class Test>
int count_in(const Image& img, const ui::Rect2& rect, Test test) {
  int n = 0;
  for (int y = static_cast<int>(rect.position.y); y < static_cast<int>(rect.end().y); ++y)
    for (int x = static_cast<int>(rect.position.x); x < static_cast<int>(rect.end().x); ++x)
      if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && test(img.get_pixel(x, y))) ++n;
  return n;
}

bool light(const Color& c) {
  return c.r > 0.8 && c.g > 0.8 && c.b > 0.8;
}
// The cap on red keeps white text from counting as accent.
bool accent(const Color& c) {
  return c.g > 0.75 && c.r < 0.6 && c.b < 0.7;
}

// The right and bottom edges get half a pixel of slack for fractional layout; the left and top get
// none. Against an outer rectangle from 0 to 1280, an inner end of 1280.4 passes but a start of
// -0.1 fails.
bool inside(const ui::Rect2& inner, const ui::Rect2& outer) {
  return inner.position.x >= outer.position.x && inner.position.y >= outer.position.y &&
         inner.end().x <= outer.end().x + 0.5 && inner.end().y <= outer.end().y + 0.5;
}

// Three of the four seats are taken, but the third player's first flag is false. The tests rely on
// that: it gives "(away)" beside the name and "2 of 4" in the count.
PrivateTableView waiting_room() {
  PrivateTableView view;
  view.waiting = true;
  view.code = "KXPRWM";
  view.players = {{"u1", "Marta", true, false},
                  {"u2", "Jonas the Tall", true, false},
                  {"u3", "player3", false, false}};
  view.is_creator = true;
  view.can_start = true;
  return view;
}

class FriendsScreensLook : public ::testing::TestWithParam<Vec2> {
 protected:
  void SetUp() override {
    window_ = test::open_test_window(GetParam());
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    auto root = std::make_unique<ui::Control>("FriendsScreens");
    root->place(ui::AnchorPreset::FULL_RECT);
    root->add<ui::ColorRect>("Backdrop", Color::hex("20304a")).place(ui::AnchorPreset::FULL_RECT);
    // Taken before the move below, which hands the root to the tree and leaves `root` empty. The
    // three raw pointers own nothing and hold only while that scene lives.
    root_ = root.get();
    room_ = &root->add<PrivateTablePanel>();
    join_ = &root->add<JoinByCodePanel>();
    tree_.change_scene_to(std::move(root));
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp fails, so the window may be null here.
    if (window_) window_->detach();
  }
  // Runs three frames first, so that what a test has just set is laid out and drawn before the
  // capture. The window size goes into the file name, as in
  // vorlin_friends_play_again_1280x800.png, so the runs at different sizes don't overwrite each
  // other.
  Image picture(const std::string& name) {
    tree_.advance_frames(3);
    Image img = window_->capture();
    const std::string size = std::to_string(static_cast<int>(GetParam().x)) + "x" +
                             std::to_string(static_cast<int>(GetParam().y));
    img.save_png(output_dir() / ("vorlin_friends_" + name + "_" + size + ".png"));
    return img;
  }
  ui::Rect2 window_rect() const { return {Vec2{0.0}, GetParam()}; }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  ui::Control* root_ = nullptr;
  PrivateTablePanel* room_ = nullptr;
  JoinByCodePanel* join_ = nullptr;
};

TEST_P(FriendsScreensLook, TheWaitingRoomShowsTheCodeBigWhoCameAndStart) {
  room_->show();
  room_->show_view(waiting_room());
  const Image img = picture("private_table");
  EXPECT_TRUE(inside(room_->global_rect(), window_rect()));
  const ui::Rect2 code = room_->lbl_code().global_rect();
  EXPECT_GT(code.size.y, 60.0) << "the code is big";
  EXPECT_GT(count_in(img, code, accent), 1500) << "and written in the accent colour";
  // Each button must lie within the panel and show some light pixels, which catches a label that
  // is missing or not drawn.
  for (ui::Button* button : {&room_->btn_copy(), &room_->btn_start(), &room_->btn_leave()}) {
    EXPECT_TRUE(inside(button->global_rect(), room_->global_rect())) << button->text();
    EXPECT_GT(count_in(img, button->global_rect(), light), 40) << button->text();
  }
  // The index counts from zero, so 1 is the second player.
  EXPECT_EQ(room_->player_name(1), "Jonas the Tall");
  EXPECT_EQ(room_->player_name(2), "@player3 (away)") << "not to be taken for a seat of the computer";
  EXPECT_EQ(room_->lbl_players().text(), "Players at the table: 2 of 4");
}

TEST_P(FriendsScreensLook, JoinByCodeSaysPlainlyWhatWentWrong) {
  join_->show();
  join_->edit_code().set_text("kxp rwm");
  // Only the error is filled in; the rest of the view keeps its defaults.
  PrivateTableView refused;
  refused.error = "That table is full.";
  join_->show_view(refused);
  const Image img = picture("join_by_code");
  EXPECT_TRUE(inside(join_->global_rect(), window_rect()));
  EXPECT_FALSE(join_->btn_join().disabled()) << "a code typed in lower case with a space is one";
  // The limit on green rules out white text, so only a reddish message is counted.
  EXPECT_GT(count_in(img, join_->lbl_error().global_rect(),
                     [](const Color& c) { return c.r > 0.8 && c.g < 0.7; }),
            100)
      << "the refusal is written, in red";
}

TEST_P(FriendsScreensLook, PlayAgainWithTheSamePlayersShowsWhoIsWaitedFor) {
  auto& box = root_->add<PlayAgainBox>();
  box.place(ui::AnchorPreset::CENTER, Vec2{520, 90});
  PrivateTableView view = waiting_room();
  // Marta has chosen and player3 is away, which leaves Jonas as the only name in the waiting text.
  view.players[0].plays_again = true;
  box.show_view(view, true);
  const Image img = picture("play_again");
  EXPECT_EQ(box.lbl_waiting().text(), "Waiting for Jonas the Tall to choose.");
  EXPECT_TRUE(box.btn_play_again().disabled());
  // Blue is left free here, so both yellowish and white text count.
  EXPECT_GT(count_in(img, box.lbl_waiting().global_rect(), [](const Color& c) {
              return c.r > 0.5 && c.g > 0.5;
            }),
            60);
}

// One 16:10 and one 16:9 window; every test above runs once in each.
INSTANTIATE_TEST_SUITE_P(Sizes, FriendsScreensLook,
                         ::testing::Values(Vec2{1280, 800}, Vec2{1920, 1080}));

}  // namespace
}  // namespace vorlin
