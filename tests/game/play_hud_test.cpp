// What the table shows over the cards: the seat badges follow the score piles, the controls
// keep clear of each other and of the window's edges at every size, the cameras keep every
// seat in view, and an avatar picture that cannot be shown is replaced and explained.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/image.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/sprite_3d.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/play/round_result.hpp"
#include "game/play/seat_badges.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/seat/hand.hpp"
#include "game/seat/seat_label.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_look.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "game/table/portrait.hpp"
#include "tests/game/play_test_tree.hpp"

namespace vorlin {
namespace {

TEST(PlayHud, TheBadgesFollowTheScorePilesAndMarkThePlayer) {
  test::PlayTree t;
  PlayGame& table = t.open();
  SeatBadges& badges = table.seat_badges();
  EXPECT_EQ(badges.badge(0).name_label().text(), "You");
  EXPECT_EQ(badges.badge(1).name_label().text(), "Player 2");
  bool some_card_left_a_score_pile = false;
  bool dealt[4] = {};
  // Short steps through the deal, where an empty pile is not yet a finished seat.
  for (int step = 0; step < 80; ++step) {
    t.tree.advance(step < 20 ? 0.1 : 1.0);
    for (size_t i = 0; i < 4; ++i) {
      const size_t left = table.hand_nodes[i]->score_pile->cards.size();
      const std::string& shown = badges.badge(i).count_label().text();
      if (left > 0) dealt[i] = true;
      if (shown.empty()) {
        ASSERT_FALSE(dealt[i]) << i << ": a dealt seat's count went blank";
        continue;
      }
      ASSERT_TRUE(dealt[i] || shown != "0") << i << ": 0 left before its pile was dealt";
      ASSERT_EQ(shown, std::to_string(left)) << i;
      if (left < 10 && step > 25) some_card_left_a_score_pile = true;
    }
  }
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(dealt[i]) << i;
  EXPECT_TRUE(some_card_left_a_score_pile) << "the opponents played from their score piles";
}

bool overlap(const ui::Rect2& a, const ui::Rect2& b) {
  return a.position.x < b.position.x + b.size.x && b.position.x < a.position.x + a.size.x &&
         a.position.y < b.position.y + b.size.y && b.position.y < a.position.y + a.size.y;
}
bool inside(const ui::Rect2& r, Vec2 window) {
  return r.position.x >= 0 && r.position.y >= 0 && r.position.x + r.size.x <= window.x + 0.5 &&
         r.position.y + r.size.y <= window.y + 0.5;
}

// From the smallest window the game allows to a 4K screen, wide and tall: the clocks, badges
// and buttons stand apart inside the window, the cards of every seat stay in view below them,
// and the pause menu and the tally's panel fit.
TEST(PlayHud, ControlsAndCardsFitEveryWindowSize) {
  const Vec2 sizes[] = {{640, 400},   {1152, 648}, {1280, 800}, {1800, 1100},
                        {2560, 1080}, {648, 1152}, {400, 640},  {3840, 2160}};
  for (const Vec2 size : sizes) {
    test::PlayTree t;
    t.tree.set_viewport_size(size);
    PlayGame& table = t.open();
    t.tree.advance(5.0);
    const std::string what = std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
    std::vector<ui::Rect2> top{table.current_time_label().global_rect(),
                               table.elapsed_time_label().global_rect(),
                               table.main_button().global_rect(), table.btn_pause().global_rect()};
    for (size_t i = 0; i < 4; ++i) top.push_back(table.seat_badges().badge(i).global_rect());
    double band = 0.0;
    for (size_t i = 0; i < top.size(); ++i) {
      EXPECT_TRUE(inside(top[i], size)) << what << " control " << i;
      band = std::max(band, top[i].position.y + top[i].size.y);
      for (size_t j = i + 1; j < top.size(); ++j)
        EXPECT_FALSE(overlap(top[i], top[j]))
            << what << " controls " << i << " and " << j << ": " << top[i].position.x << ","
            << top[i].position.y << " " << top[i].size.x << "x" << top[i].size.y << " / "
            << top[j].position.x << "," << top[j].position.y << " " << top[j].size.x << "x"
            << top[j].size.y;
    }
    EXPECT_TRUE(inside(table.pause_menu().global_rect(), size)) << what;
    EXPECT_TRUE(inside(table.result_panel().global_rect(), size)) << what;

    // The player's seat and the centre stand whole below the overlay; every other seat's
    // piles are on the screen.
    const Camera3D& camera = *t.tree.current_camera();
    EXPECT_EQ(&camera, size.x >= size.y ? &table.landscape_camera() : &table.portrait_camera());
    auto check = [&](const Pile& pile, bool clear) {
      const Vec2 p = camera.unproject_position(pile.global_position());
      const double top = clear ? band : 0.0;
      EXPECT_TRUE(p.x > 0 && p.x < size.x && p.y > top && p.y < size.y)
          << what << " " << pile.get_path() << " at " << p.x << ", " << p.y;
    };
    for (const Hand* seat : table.hand_nodes) {
      for (const Pile* pile : seat->all_piles()) check(*pile, seat == table.hand_nodes[0]);
      check(*seat->score_pile, seat == table.hand_nodes[0]);
    }
    for (const Pile* pile : table.center_mat().piles) check(*pile, true);

    // The other seats' cards and labels stand whole in the window, corners and all: a side
    // seat's labels reach nearest the window's edge. A tall window lets the side seats' labels
    // reach past its edges, so that the table is not narrowed further for them.
    auto whole = [&](const Node3D& node, double half_x, double half_z, const std::string& name) {
      for (double x : {-half_x, half_x}) {
        for (double z : {-half_z, half_z}) {
          const Transform& t = node.global_transform();
          const Vec2 p = camera.unproject_position(t.origin + t.basis * Vec3(x, 0.0, z));
          EXPECT_TRUE(p.x >= 0 && p.x <= size.x && p.y >= 0 && p.y <= size.y)
              << what << " " << name << " corner at " << p.x << ", " << p.y;
        }
      }
    };
    for (const Hand* seat : table.hand_nodes) {
      if (seat == table.hand_nodes[0]) continue;
      const auto all = seat->all_piles();
      std::vector<const Pile*> piles(all.begin(), all.end());
      piles.push_back(seat->score_pile);
      for (const Pile* pile : piles)
        if (!pile->cards.empty())
          whole(*pile->cards.back(), CardLook::WIDTH / 2, CardLook::LENGTH / 2, pile->get_path());
      const bool side_seat = seat == table.hand_nodes[1] || seat == table.hand_nodes[3];
      if (side_seat && size.x < size.y) continue;
      for (const SeatLabel* label : {seat->pop_top_label, seat->reverse_label, seat->vorlin_label})
        whole(*label, SeatLabel::VOLUME_WIDTH / 2, SeatLabel::VOLUME_DEPTH / 2, label->get_path());
    }
  }
}

// In a wide window the tally's columns stand whole beside the results panel, below the top
// band, whatever the window's shape.
TEST(PlayHud, TheTallyStandsClearOfItsPanelInWideWindows) {
  const Vec2 sizes[] = {{640, 400}, {1152, 648}, {1280, 800}, {1024, 768}, {3840, 2160}};
  for (const Vec2 size : sizes) {
    test::PlayTree t;
    t.tree.set_viewport_size(size);
    PlayGame& table = t.open();
    t.tree.advance(5.0);
    table.end_round_by_force();
    t.tree.advance(30.0);
    const std::string what = std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
    ASSERT_TRUE(table.round_scores()) << what;
    const ui::Rect2 panel = table.result_panel().global_rect();
    const double band = SeatBadges::band_height(size, hud_scale_for(size));
    const Camera3D& camera = *t.tree.current_camera();
    for (const Hand* seat : table.hand_nodes) {
      const Label3D& total = seat->portrait->total_score();
      // The portrait's middle, and the far end of the total's text ("-10" is about 0.55 wide).
      constexpr double HALF_TEXT = 0.3;
      const Vec3 ends[] = {seat->portrait->global_position(),
                           total.global_position() + Vec3(HALF_TEXT, 0.0, 0.0)};
      for (const Vec3& at : ends) {
        const Vec2 p = camera.unproject_position(at);
        EXPECT_GT(p.x, 0.0) << what << " " << seat->name();
        EXPECT_LT(p.x, panel.position.x) << what << " " << seat->name();
        EXPECT_GT(p.y, band) << what << " " << seat->name();
        EXPECT_LT(p.y, size.y) << what << " " << seat->name();
      }
    }
  }
}

// The centre reads at a glance: a centre card is drawn this many pixels wide at least (as large
// as the side seats' labels, which must stay whole in the picture, let it be).
TEST(PlayHud, TheCentreCardsAreLargeInWideAndTallWindows) {
  const struct {
    Vec2 size;
    double least_width;
  } cases[] = {{{1152, 648}, 30},
               {{2560, 1080}, 50},
               {{648, 1152}, 20},
               {{966, 1717}, 34},
               {{1280, 800}, 34}};
  for (const auto& c : cases) {
    test::PlayTree t;
    t.tree.set_viewport_size(c.size);
    PlayGame& table = t.open();
    t.tree.advance_frames(2);
    const Camera3D& camera = *t.tree.current_camera();
    const Vec3 at = table.center_mat().piles.front()->global_position();
    const double width = glm::length(camera.unproject_position(at + Vec3(0.3, 0.0, 0.0)) -
                                     camera.unproject_position(at - Vec3(0.3, 0.0, 0.0)));
    EXPECT_GE(width, c.least_width) << c.size.x << "x" << c.size.y;
  }
}

// An avatar the portrait cannot show: too large to decode without stalling, or damaged.
TEST(PlayHud, AnUnusableAvatarIsReplacedByTheDefaultAndExplained) {
  struct Case {
    const char* what;
    void (*write)(const std::filesystem::path&);
    const char* reason;
  } cases[] = {
      {"wider than the portrait takes",
       [](const std::filesystem::path& path) {
         Image(Portrait::LARGEST_SIDE + 1, 2, Color{0.2, 0.4, 0.9, 1.0}).save_png(path);
       },
       "4097 x 2 pixels, larger than 4096 x 4096"},
      {"cut short",
       [](const std::filesystem::path& path) {
         Image(16, 16, Color{0.2, 0.4, 0.9, 1.0}).save_png(path);
         std::filesystem::resize_file(path, 60);
       },
       "damaged"},
  };
  for (const Case& c : cases) {
    test::PlayTree t;
    const std::filesystem::path avatar = PlayerPrefs::avatar_path();
    std::filesystem::create_directories(avatar.parent_path());
    c.write(avatar);
    PlayGame& table = t.open();
    const Portrait& portrait = *table.hand_nodes[0]->portrait;
    EXPECT_TRUE(portrait.picture_problem().empty()) << c.what;
    ASSERT_TRUE(portrait.picture().texture()) << c.what;
    EXPECT_EQ(portrait.picture().texture()->source(), PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
    EXPECT_TRUE(table.notice_label().visible()) << c.what;
    EXPECT_NE(table.notice_label().text().find(c.reason), std::string::npos)
        << c.what << ": " << table.notice_label().text();
    t.tree.advance(PlayGame::NOTICE_SECONDS + 0.5);
    EXPECT_FALSE(table.notice_label().visible());
    std::filesystem::remove(avatar);
  }
}

}  // namespace
}  // namespace vorlin
