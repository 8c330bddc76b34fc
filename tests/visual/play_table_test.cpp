// The table scene drawn by the real renderer: after the opening deal from the landscape camera
// (behind the near seat) and from the portrait camera, and the tally over the darkened table.
// Saves the pictures for the eye (VORLIN_VISUAL_OUT, or the temporary directory).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/play/play_scenes.hpp"
#include "game/play/round_end.hpp"
#include "game/play/seat_badges.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/seat/seat_label.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/window_watcher.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "game/table/portrait.hpp"
#include "tests/visual/test_window.hpp"

namespace vorlin {
namespace {

std::filesystem::path output_dir() {
  const char* dir = std::getenv("VORLIN_VISUAL_OUT");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

bool on_screen(Vec2 p, Vec2 size) {
  return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

Color at(const Image& img, const Camera3D& camera, Vec3 world) {
  const Vec2 p = camera.unproject_position(world);
  return img.get_pixel(static_cast<int>(p.x), static_cast<int>(p.y));
}

bool baize(const Color& c) {
  return c.g > c.r * 1.4 && c.g > c.b * 1.3;
}

int count(const Image& img, bool (*test)(const Color&)) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (test(img.get_pixel(x, y))) ++n;
  return n;
}

// The share of the pixels in a small square around `p` that clearly differ from the felt.
double unlike_felt_around(const Image& img, Vec2 p, const Color& felt) {
  int differ = 0, all = 0;
  for (int y = static_cast<int>(p.y) - 6; y <= static_cast<int>(p.y) + 6; ++y) {
    for (int x = static_cast<int>(p.x) - 6; x <= static_cast<int>(p.x) + 6; ++x) {
      if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
      const Color c = img.get_pixel(x, y);
      ++all;
      if (std::abs(c.r - felt.r) + std::abs(c.g - felt.g) + std::abs(c.b - felt.b) > 0.25) ++differ;
    }
  }
  return all ? static_cast<double>(differ) / all : 0.0;
}

class PlayTableLook : public ::testing::Test {
 protected:
  void open_window(Vec2 size) {
    const std::string data_dir = std::filesystem::temp_directory_path() / "vorlin_play_visual";
    setenv("VORLIN_DATA_DIR", data_dir.c_str(), 0);
    window_ = test::open_test_window(size);
    ASSERT_NE(window_, nullptr);
    window_->attach(tree_);
    tree_.add_singleton(std::make_unique<Changer>());
    tree_.add_singleton(std::make_unique<WindowWatcher>());
    tree_.add_singleton(std::make_unique<MoveManager>());
    tree_.add_singleton(std::make_unique<OnlineMatch>());
    register_play_scenes(tree_);
    tree_.change_scene(std::string(scene_paths::TABLE));
    tree_.advance_frames(1);
    table_ = dynamic_cast<PlayGame*>(tree_.current_scene());
    ASSERT_NE(table_, nullptr);
  }

  void TearDown() override {
    if (window_) window_->detach();
  }

  // Past the deal, with the opponents held still so the piles show the opening layout.
  void deal() {
    for (CpuOpponent* cpu : table_->hand_cpus) cpu->hand = nullptr;
    tree_.advance(7.0);
  }

  // The watcher opened the window in the saved (landscape) size; the player makes it tall.
  void make_tall() {
    window_->set_size({648, 1152});
    tree_.advance_frames(2);
    tree_.find_singleton<WindowWatcher>()->resize_watch();
  }

  void check_tally(const char* picture);
  void check_long_tally(const char* picture);
  void check_round_banner(const std::string& picture);

  Image frame() {
    tree_.advance_frames(2);
    return window_->capture();
  }

  // Every seat's piles and portrait are in the picture, and the cards on them hide the baize.
  void expect_whole_table(const Image& img, const Camera3D& camera) {
    const Vec2 size{static_cast<double>(img.width()), static_cast<double>(img.height())};
    // Bare baize between the mat and the near seat.
    const Color felt = at(img, camera, {0.0, 0.0, 3.0});
    ASSERT_TRUE(baize(felt)) << felt.to_hex();
    for (const Hand* seat : table_->hand_nodes) {
      for (const Pile* pile :
           {seat->deal_pile, seat->wood_piles[0], seat->wood_piles[2], seat->score_pile}) {
        ASSERT_FALSE(pile->cards.empty()) << pile->get_path();
        const Vec3 top = pile->cards.back()->global_position();
        EXPECT_TRUE(on_screen(camera.unproject_position(top), size)) << pile->get_path();
        EXPECT_GT(unlike_felt_around(img, camera.unproject_position(top), felt), 0.3)
            << pile->get_path();
      }
      const Vec3 portrait = seat->portrait->global_position();
      EXPECT_TRUE(on_screen(camera.unproject_position(portrait), size)) << seat->name();
    }
    EXPECT_GT(count(img, baize), img.width() * img.height() / 10) << "the baize shows";
  }

  SceneTree tree_;
  std::unique_ptr<GameWindow> window_;
  PlayGame* table_ = nullptr;
};

TEST_F(PlayTableLook, LandscapeCameraLooksOverTheNearSeatAtTheWholeTable) {
  open_window({1152, 648});
  deal();
  ASSERT_TRUE(table_->landscape_camera().is_current());
  const Image img = frame();
  img.save_png(output_dir() / "vorlin_play_landscape.png");
  const Camera3D& camera = table_->landscape_camera();
  expect_whole_table(img, camera);
  // Behind the near seat: it stands lowest in the picture, the far seat highest.
  const double near_y = camera.unproject_position(table_->hand_nodes[0]->global_position()).y;
  const double far_y = camera.unproject_position(table_->hand_nodes[2]->global_position()).y;
  EXPECT_GT(near_y, far_y + 150);
  EXPECT_GT(camera.global_position().z, table_->hand_nodes[0]->global_position().z);
}

// A lost race is told at the pile, readable over the mat in the winner's colour.
TEST_F(PlayTableLook, ALostRaceIsToldAtThePile) {
  open_window({1152, 648});
  deal();
  Pile& pile = *table_->center_mat().piles[2];
  auto* moves = tree_.find_singleton<MoveManager>();
  ASSERT_TRUE(moves);
  moves->lost_race.emit(
      MoveStamp{.client = table_->hand_nodes[0]->name(), .to_pile_path = pile.get_path()}, 2);
  const Image img = frame();
  img.save_png(output_dir() / "vorlin_play_lost_race.png");
  const Camera3D& camera = table_->landscape_camera();
  const Vec3 over = pile.view().notice_label().global_position();
  const Vec2 at_text = camera.unproject_position(over);
  EXPECT_TRUE(on_screen(at_text, {1152.0, 648.0}));
  ASSERT_TRUE(pile.view().notice_label().visible());
}

// Narrower than 16:9 the side seats come nearest the window's edges: their cards and labels
// stay whole.
TEST_F(PlayTableLook, NarrowerWindowsShowTheSideSeatsWhole) {
  open_window({1152, 648});
  deal();
  for (const Vec2 size : {Vec2{1800, 1100}, Vec2{1280, 800}, Vec2{640, 400}}) {
    window_->set_size(size);
    tree_.advance_frames(4);
    tree_.find_singleton<WindowWatcher>()->resize_watch();
    for (Hand* seat : table_->hand_nodes) seat->reverse_label->set_shown(true);
    const Image img = frame();
    const std::string name = "vorlin_play_" + std::to_string(static_cast<int>(size.x)) + "x" +
                             std::to_string(static_cast<int>(size.y)) + ".png";
    img.save_png(output_dir() / name);
    const Camera3D& camera = table_->landscape_camera();
    ASSERT_EQ(img.width(), static_cast<int>(size.x)) << name;
    expect_whole_table(img, camera);
    for (const Hand* seat : table_->hand_nodes) {
      const Vec2 label = camera.unproject_position(seat->reverse_label->global_position());
      EXPECT_TRUE(on_screen(label, Vec2{size.x, size.y})) << name << " " << seat->name();
    }
  }
}

// The question before a match is lost stands whole in the middle of the window at every shape,
// over the table it would leave.
TEST_F(PlayTableLook, TheLeaveQuestionStandsWholeOverTheTable) {
  open_window({1152, 648});
  deal();
  ASSERT_TRUE(table_->main_button().press());
  ConfirmDialog& question = table_->leave_dialog();
  ASSERT_TRUE(question.is_asking());
  for (const Vec2 size : {Vec2{1920, 1080}, Vec2{1280, 800}, Vec2{1080, 1920}}) {
    window_->set_size(size);
    tree_.advance_frames(4);
    tree_.find_singleton<WindowWatcher>()->resize_watch();
    const Image img = frame();
    const std::string name = "vorlin_play_leave_" + std::to_string(static_cast<int>(size.x)) + "x" +
                             std::to_string(static_cast<int>(size.y)) + ".png";
    img.save_png(output_dir() / name);
    ASSERT_EQ(img.width(), static_cast<int>(size.x)) << name;
    for (const ui::Control* part : {static_cast<const ui::Control*>(&question.message()),
                                    static_cast<const ui::Control*>(&question.btn_yes()),
                                    static_cast<const ui::Control*>(&question.btn_no())}) {
      const ui::Rect2 r = part->global_rect();
      EXPECT_TRUE(on_screen(r.position, size) && on_screen(r.position + r.size, size)) << name;
    }
    const ui::Rect2 yes = question.btn_yes().global_rect();
    EXPECT_NEAR(yes.position.y + yes.size.y / 2, size.y / 2, size.y / 4) << name;
  }
}

TEST_F(PlayTableLook, PortraitCameraShowsTheWholeTableInATallWindow) {
  open_window({1152, 648});
  make_tall();
  deal();
  ASSERT_TRUE(table_->portrait_camera().is_current());
  const Image img = frame();
  img.save_png(output_dir() / "vorlin_play_portrait.png");
  expect_whole_table(img, table_->portrait_camera());
}

TEST_F(PlayTableLook, TallyStandsOverTheDarkenedTable) {
  open_window({1152, 648});
  check_tally("vorlin_play_tally.png");
}

TEST_F(PlayTableLook, TallyStandsOverTheDarkenedTableInATallWindow) {
  open_window({1152, 648});
  make_tall();
  check_tally("vorlin_play_tally_portrait.png");
}

// A round where one seat laid 25 cards on the centre: the longest rows the tally draws. The
// headings and totals stay clear of the buttons in the top right corner and inside the window.
TEST_F(PlayTableLook, LongestTallyRowsStayInTheWindowAndClearOfTheButtons) {
  open_window({1152, 648});
  check_long_tally("vorlin_play_tally_long.png");
}

TEST_F(PlayTableLook, LongestTallyRowsFitASixteenByTenWindow) {
  open_window({1152, 648});
  window_->set_size({1280, 800});
  tree_.advance_frames(2);
  tree_.find_singleton<WindowWatcher>()->resize_watch();
  check_long_tally("vorlin_play_tally_long_16x10.png");
}

// The round's banner ("Round 1 Over / Ended early") while it holds at its spot and when it has
// risen above the portraits' column: whole in the window and clear of the seat badges along the
// top, in a wide, a 16:9 and a tall window.
TEST_F(PlayTableLook, RoundBannerStandsClearOfTheSeatBadges) {
  open_window({1152, 648});
  check_round_banner("vorlin_round_banner");
}

TEST_F(PlayTableLook, RoundBannerStandsClearOfTheSeatBadgesAtSixteenByNine) {
  open_window({1152, 648});
  window_->set_size({1280, 720});
  tree_.advance_frames(2);
  tree_.find_singleton<WindowWatcher>()->resize_watch();
  check_round_banner("vorlin_round_banner_16x9");
}

TEST_F(PlayTableLook, RoundBannerStandsClearOfTheSeatBadgesInATallWindow) {
  open_window({1152, 648});
  make_tall();
  check_round_banner("vorlin_round_banner_tall");
}

void PlayTableLook::check_round_banner(const std::string& picture) {
  deal();
  table_->end_round_by_force();
  // Held where it settled, then risen above the column.
  const double moments[] = {
      round_end::BANNER_GROW + round_end::BANNER_HOLD / 2,
      round_end::BANNER_GROW + round_end::BANNER_HOLD + round_end::BANNER_RISE - 0.05};
  double now = 0.0;
  for (const double moment : moments) {
    tree_.advance(moment - now);
    now = moment;
    const Image img = frame();
    const std::string name = picture + "_" + std::to_string(static_cast<int>(moment * 10)) + ".png";
    img.save_png(output_dir() / name);
    const Vec2 size{static_cast<double>(img.width()), static_cast<double>(img.height())};
    const Camera3D& camera = *tree_.current_camera();
    const Label3D& banner = *table_->round_end_display().banner;
    ASSERT_TRUE(banner.is_visible_in_tree()) << name;
    // The banner faces the camera: its corners lie along the camera's right and up.
    const Transform view = camera.global_transform();
    const Vec3 right = glm::normalize(view.basis[0]) * (banner.world_size().x / 2);
    const Vec3 up = glm::normalize(view.basis[1]) * (banner.world_size().y / 2);
    const Vec3 at = banner.global_position();
    const Vec2 a = camera.unproject_position(at - right + up);
    const Vec2 b = camera.unproject_position(at + right - up);
    const ui::Rect2 shown{{std::min(a.x, b.x), std::min(a.y, b.y)},
                          {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
    EXPECT_GE(shown.position.x, 0.0) << name;
    EXPECT_GE(shown.position.y, 0.0) << name;
    EXPECT_LE(shown.end().x, size.x) << name;
    EXPECT_LE(shown.end().y, size.y) << name;
    for (size_t k = 0; k < SEAT_COUNT; ++k) {
      const SeatBadge& badge = table_->seat_badges().badge(k);
      if (!badge.is_visible_in_tree()) continue;
      const ui::Rect2 r = badge.global_rect();
      EXPECT_FALSE(shown.position.x < r.end().x && r.position.x < shown.end().x &&
                   shown.position.y < r.end().y && r.position.y < shown.end().y)
          << name << ": the banner (" << shown.position.x << ", " << shown.position.y << " to "
          << shown.end().x << ", " << shown.end().y << ") runs under badge " << k;
    }
  }
}

void PlayTableLook::check_long_tally(const char* picture) {
  deal();
  Hand& seat = *table_->hand_nodes[0];
  Pile& zero = *table_->center_mat().piles[0];
  for (int k = 0; k < 25; ++k) zero.push_top(*seat.deal_pile->cards.back());
  table_->center_mat().can_enter_piles = {&zero};
  table_->round_over(&seat);
  tree_.advance(20.0);
  ASSERT_TRUE(table_->round_scores());
  const Image img = frame();
  img.save_png(output_dir() / picture);
  const Camera3D& camera = *tree_.current_camera();
  const Vec2 size{static_cast<double>(img.width()), static_cast<double>(img.height())};
  const RoundEndDisplay& display = table_->round_end_display();
  std::vector<const Label3D*> labels{display.played_heading, display.left_heading,
                                     display.total_heading};
  for (const Hand* hand : table_->hand_nodes) labels.push_back(&hand->portrait->total_score());
  for (const Label3D* label : labels) {
    const Vec2 p = camera.unproject_position(label->global_position());
    EXPECT_TRUE(p.x > 40 && p.x < size.x - 40 && p.y > 30 && p.y < size.y - 30)
        << label->text() << " at " << p.x << ", " << p.y;
    // The pause and main-menu buttons: 16 px from the top, 44 px tall, in the right 300 px.
    EXPECT_FALSE(p.x > size.x - 330 && p.y < 16 + 44 + 24)
        << label->text() << " under the buttons at " << p.x << ", " << p.y;
  }
}

void PlayTableLook::check_tally(const char* picture) {
  deal();
  table_->round_over(table_->hand_nodes[0]);
  tree_.advance(16.0);
  ASSERT_TRUE(table_->round_scores());
  const Image img = frame();
  img.save_png(output_dir() / picture);
  const Camera3D& camera = *tree_.current_camera();
  const Vec2 size{static_cast<double>(img.width()), static_cast<double>(img.height())};
  // The table is darkened: hardly any baize is left to see.
  EXPECT_LT(count(img, baize), img.width() * img.height() / 50);
  for (const Hand* seat : table_->hand_nodes) {
    const Portrait& portrait = *seat->portrait;
    EXPECT_TRUE(on_screen(camera.unproject_position(portrait.global_position()), size));
    EXPECT_TRUE(
        on_screen(camera.unproject_position(portrait.total_score().global_position()), size));
    // The cards left lie face down beside the portrait, over the dark sheet.
    const Vec3 card = seat->score_pile->cards.back()->global_position();
    const Color c = at(img, camera, card);
    EXPECT_GT(c.r + c.g + c.b, 0.6) << seat->name() << " " << c.to_hex();
  }
  const auto gold = [](const Color& c) { return c.r > 0.7 && c.g > 0.5 && c.b < 0.45; };
  int gold_pixels = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (gold(img.get_pixel(x, y))) ++gold_pixels;
  EXPECT_GT(gold_pixels, 300) << "the column headings";
}

}  // namespace
}  // namespace vorlin
