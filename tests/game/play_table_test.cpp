// The table scene headless: seating offline and online, the pause menu's buttons, the camera
// choice and the clocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/play_game.hpp"
#include "game/play/play_scenes.hpp"
#include "game/play/seating.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/seat/cpu_opponent.hpp"
#include "game/seat/hand.hpp"
#include "game/settings/settings_panel.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/confirm_dialog.hpp"
#include "game/shell/window_watcher.hpp"
#include "game/table/card_body.hpp"
#include "game/table/center_play_mat.hpp"
#include "game/table/pile.hpp"
#include "tests/game/play_test_tree.hpp"
#include "tests/support/scoped_env.hpp"

namespace vorlin {
namespace {

using test::PlayTree;

double distance(Vec3 a, Vec3 b) {
  return glm::length(a - b);
}

// Builds match data in the shape the table reads: an object whose "hands" array pairs a seed with
// a seat id. List order is seating order, so ids[0] belongs to hand_nodes[0]; the tests give CPU
// seats ids such as "_CPU_1".
nlohmann::json hands_list(const std::vector<std::string>& ids) {
  nlohmann::json hands = nlohmann::json::array();
  for (size_t i = 0; i < ids.size(); ++i)
    hands.push_back({{"seed", "seed-" + std::to_string(i)}, {"id", ids[i]}});
  return {{"hands", hands}};
}

TEST(PlayTable, OfflineSeatsThePlayerNearestAndCpusInTheOtherSeats) {
  PlayTree t;
  PlayGame& table = t.open();
  EXPECT_FALSE(is_online_table(t.tree));
  EXPECT_EQ(table.hand_nodes[0]->cursor, &table.cursor_marker());
  EXPECT_EQ(table.local_index, 0);
  // Offline, opponent i is paired with seat i, so the opponent at index 0 is left without a seat.
  // An online host fills its opponents from index 0 instead, so the two pairings must not be mixed
  // up.
  EXPECT_EQ(table.hand_cpus[0]->hand, nullptr);
  EXPECT_FALSE(table.hand_cpus[0]->is_started());
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(table.hand_nodes[i]->cursor, nullptr) << i;
    EXPECT_EQ(table.hand_cpus[i]->hand, table.hand_nodes[i]) << i;
    EXPECT_TRUE(table.hand_cpus[i]->is_started()) << i;
  }
  EXPECT_EQ(table.hand_nodes[0]->get_path(), "/root/main/Hands/Hand1");
  EXPECT_FALSE(table.pause_menu().visible());

  // HandCPU1 never acts: after a while of play the near seat has only been dealt.
  t.tree.advance(20.0);
  EXPECT_TRUE(t.manager->processed_moves["Hand1"].empty());
  // A deal pile holds 40 cards before the deal, and 27 is what the deal leaves: 13 are gone, ten
  // of them to the score pile. Any lower count would mean that something had played for this seat.
  EXPECT_EQ(table.hand_nodes[0]->deal_pile->cards.size(), 27u);
  EXPECT_TRUE(table.play_open());
}

// The player's card came too late for a centre pile: the pile names who was first, in that
// seat's colour, for a moment; another seat's lost race says nothing to this player.
TEST(PlayTable, ALostRaceNamesWhoWasFirstAtThePile) {
  PlayTree t;
  PlayGame& table = t.open();
  Pile& pile = *table.center_mat().piles[2];
  const Label3D& notice = pile.view().notice_label();
  MoveStamp other{.client = table.hand_nodes[1]->name(), .to_pile_path = pile.get_path()};
  // The signal carries the losing move and the index of the seat that was first. Here the loser is
  // seat 1, which is not the local seat, so the notice has to stay hidden.
  t.manager->lost_race.emit(other, 2);
  EXPECT_FALSE(notice.visible());
  MoveStamp mine{.client = table.hand_nodes[0]->name(), .to_pile_path = pile.get_path()};
  // Same pile and same winner, but now the loser is the local seat. Index 2 counts from zero, so
  // the name expected in the text is that of hand_nodes[2].
  t.manager->lost_race.emit(mine, 2);
  ASSERT_TRUE(notice.visible());
  EXPECT_EQ(notice.text(), table.hand_nodes[2]->player_name + " was first");
  t.tree.advance(PileView::NOTICE_SECONDS + 0.1);
  EXPECT_FALSE(notice.visible());
}

// One seating to check: which seat of the list is local, and where each seat should end up. With
// local = 1 and {3, 0, 1, 2}, seat 1 takes place 0, the nearest, and seat 0 moves round to place
// 3.
struct OnlineCase {
  int local;
  // For each seat of the list, the seat whose original place it takes.
  std::array<int, 4> takes_place_of;
};

class PlayTableOnline : public ::testing::TestWithParam<OnlineCase> {};

TEST_P(PlayTableOnline, RotatesTheSeatsSoTheLocalSeatSitsNearest) {
  const OnlineCase c = GetParam();
  PlayTree t;
  const std::vector<std::string> ids{"host-session", "second-session", "_CPU_1", "_CPU_2"};
  std::array<Vec3, 4> places;
  {
    // The reference places come from an offline table in a tree of its own. They are copied out as
    // plain vectors, so they remain valid when that tree is destroyed at the end of the block.
    PlayTree plain;
    PlayGame& offline = plain.open();
    for (size_t i = 0; i < 4; ++i) places[i] = offline.hand_nodes[i]->global_position();
  }
  t.match->match_data = hands_list(ids);
  t.match->my_session_id = c.local == 0 ? "host-session" : "second-session";
  // Only the case with local = 0 plays as the host; the other cases use peer id 2, an ordinary
  // guest.
  t.match->my_peer_id = c.local == 0 ? OnlineMatch::HOST_PEER_ID : 2;
  if (c.local == 2) {  // this peer sits third: the list names it there
    // The default list has "_CPU_1" in third place, so that id is replaced, and the session id set
    // above is overridden to match it. Without both changes the local seat would come out as 1,
    // not 2.
    t.match->match_data["hands"][2]["id"] = "third-session";
    t.match->my_session_id = "third-session";
  }
  PlayGame& table = t.open();
  EXPECT_TRUE(is_online_table(t.tree));
  ASSERT_EQ(table.local_index, c.local);
  for (size_t k = 0; k < 4; ++k) {
    // Seat k must stand exactly where seat takes_place_of[k] stands offline; the tolerance only
    // absorbs rounding.
    EXPECT_LT(distance(table.hand_nodes[k]->global_position(), places[c.takes_place_of[k]]), 1e-9)
        << "seat " << k + 1;
    EXPECT_EQ(table.hand_nodes[k]->cursor,
              static_cast<int>(k) == c.local ? &table.cursor_marker() : nullptr);
  }
  // Seats rename themselves after their client ids before any record is built.
  EXPECT_EQ(table.hand_nodes[0]->name(), "host-session");
}

// Local index 3 has no case here; the plain arithmetic for it is checked in SeatRotationTable.
INSTANTIATE_TEST_SUITE_P(LocalIndex, PlayTableOnline,
                         ::testing::Values(OnlineCase{0, {0, 1, 2, 3}}, OnlineCase{1, {3, 0, 1, 2}},
                                           OnlineCase{2, {2, 3, 0, 1}}));

TEST(PlayTable, OnlineHostBindsCpusToCpuSeatsAndShowsServer) {
  PlayTree t;
  t.match->match_data = hands_list({"host-session", "second-session", "_CPU_1", "_CPU_2"});
  t.match->my_session_id = "host-session";
  t.match->my_peer_id = OnlineMatch::HOST_PEER_ID;
  PlayGame& table = t.open();
  EXPECT_EQ(table.lbl_server().text(), "Server");
  // Opponents are handed out from the front to the CPU seats in list order: the first to seat 2,
  // the second to seat 3. The two left over keep a null hand.
  EXPECT_EQ(table.hand_cpus[0]->hand, table.hand_nodes[2]);
  EXPECT_EQ(table.hand_cpus[1]->hand, table.hand_nodes[3]);
  EXPECT_EQ(table.hand_cpus[2]->hand, nullptr);
  EXPECT_EQ(table.hand_cpus[3]->hand, nullptr);
}

// A seat whose player has gone is played on at the pace the player chose, as the CPU seats are.
TEST(PlayTable, ASeatTakenOverAfterItsPlayerLeftPlaysAtTheChosenPace) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorlin_pace_test";
  std::filesystem::remove_all(dir);
  // The data folder is redirected before the preferences are created, so the pace stored below
  // goes to the temporary folder that is removed at the end.
  test::ScopedEnv data_env("VORLIN_DATA_DIR", dir.string());
  PlayTree t;
  auto& prefs = t.tree.add_singleton(std::make_unique<PlayerPrefs>());
  ASSERT_TRUE(store_cpu_speed(prefs, CpuSpeed::EASY));
  t.match->match_data = hands_list({"host-session", "second-session", "_CPU_1", "_CPU_2"});
  t.match->my_session_id = "host-session";
  t.match->my_peer_id = OnlineMatch::HOST_PEER_ID;
  PlayGame& table = t.open();
  Player left;
  left.session_id = "second-session";
  // The departure is raised directly on the match, with no network involved. Only the session id
  // is filled in, and it has to equal the id of seat 1 in the list.
  t.match->player_left.emit(left);
  const CpuPause easy = cpu_pause_range(CpuSpeed::EASY);
  // Seat 1 has just lost its player, while seats 2 and 3 were CPU seats from the start; all three
  // must play at the same pace.
  for (size_t seat : {1u, 2u, 3u}) {
    const CpuOpponent* played = nullptr;
    // The opponent is looked up by the seat it holds, not by its index, so the check does not
    // depend on which spare one takes over.
    for (const CpuOpponent* cpu : table.hand_cpus)
      if (cpu->hand == table.hand_nodes[seat]) played = cpu;
    ASSERT_NE(played, nullptr) << seat;
    EXPECT_TRUE(played->is_started()) << seat;
    EXPECT_DOUBLE_EQ(played->process_min, easy.min) << seat;
    EXPECT_DOUBLE_EQ(played->process_max, easy.max) << seat;
  }
  std::filesystem::remove_all(dir);
}

// The folders the faces of every card under `node` are drawn from, each named once.
void collect_face_folders(const Node& node, std::set<std::string>& folders) {
  if (const auto* card = dynamic_cast<const CardBody*>(&node)) {
    const std::shared_ptr<Material> face = card->face_material();
    // A card with no material or texture gives an empty source. The folder is then empty too and
    // still enters the set, so a card without a face makes the comparisons below fail instead of
    // passing unnoticed.
    const std::string source = face && face->albedo_texture ? face->albedo_texture->source() : "";
    // Cuts the file name off at the last slash: "a/b/c.png" gives "a/b". A source without a slash
    // is kept whole, because rfind then returns npos.
    folders.insert(source.substr(0, source.rfind('/')));
  }
  for (const std::unique_ptr<Node>& child : node.children()) collect_face_folders(*child, folders);
}

// Comparing the result with a set of one folder checks every card at once: a single card drawn
// from elsewhere adds a second entry.
std::set<std::string> face_folders(const Node& table) {
  std::set<std::string> folders;
  collect_face_folders(table, folders);
  return folders;
}

TEST(PlayTable, CardFacesFollowThePalettePreferenceAndItsChangeAtTheTable) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("vorlin_palette_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  test::ScopedEnv data_env("VORLIN_DATA_DIR", dir.string());
  PlayTree t;
  auto& prefs = t.tree.add_singleton(std::make_unique<PlayerPrefs>());
  // Stored before the table opens, so the cards must come up in this palette without any change
  // signal.
  ASSERT_TRUE(store_card_palette(prefs, CardPalette::HIGH_CONTRAST));
  PlayGame& table = t.open();
  t.tree.advance(6.0);  // dealt, some cards in flight
  const std::string high_contrast(card_face_folder(CardPalette::HIGH_CONTRAST));
  EXPECT_EQ(face_folders(table), std::set<std::string>{high_contrast});

  auto* panel = dynamic_cast<SettingsPanel*>(table.get_node("SettingsPanel"));
  ASSERT_NE(panel, nullptr);
  // Only the signal is raised, with no new preference stored by the test. The table has to change
  // the faces of cards already laid out, those in flight included.
  panel->card_palette_changed.emit(CardPalette::STANDARD);
  EXPECT_EQ(face_folders(table),
            std::set<std::string>{std::string(card_face_folder(CardPalette::STANDARD))});
  std::filesystem::remove_all(dir);
}

TEST(PlayTable, OnlineGuestBindsNoCpuAndLeavesTheServerLabel) {
  PlayTree t;
  t.match->match_data = hands_list({"host-session", "second-session", "_CPU_1", "_CPU_2"});
  t.match->my_session_id = "second-session";
  t.match->my_peer_id = 2;
  PlayGame& table = t.open();
  EXPECT_EQ(table.lbl_server().text(), "");
  // The list names two CPU seats, yet a guest binds none of them: playing those seats is the
  // host's part.
  for (CpuOpponent* cpu : table.hand_cpus) EXPECT_EQ(cpu->hand, nullptr);
}

TEST(PlayTable, SeatListWithoutThisPeerLeavesEverySeatWithoutThePointer) {
  PlayTree t;
  t.match->match_data = hands_list({"a", "b", "_CPU_1", "_CPU_2"});
  // This id is not in the list, so there is no local seat. The table must not fall back to seat 0
  // as it does offline, or this peer would hold the pointer for somebody else's hand.
  t.match->my_session_id = "somebody-else";
  PlayGame& table = t.open();
  EXPECT_FALSE(table.local_index);
  for (Hand* seat : table.hand_nodes) EXPECT_EQ(seat->cursor, nullptr);
}

TEST(PlayTable, UnusableSeatListIsReportedAndTheTableOpensOffline) {
  PlayTree t;
  // One seat where a table needs four. The log capture below has to exist before the table opens,
  // because the error is reported during opening.
  t.match->match_data = {{"hands", nlohmann::json::array({{{"seed", "x"}, {"id", "a"}}})}};
  LogCapture log;
  PlayGame& table = t.open();
  EXPECT_TRUE(log.contains("\"hands\"", LogLevel::ERROR));
  EXPECT_FALSE(is_online_table(t.tree));
  EXPECT_EQ(table.hand_nodes[0]->cursor, &table.cursor_marker());
}

TEST(PlayTable, SeatRotationTable) {
  // Seat k takes the pose of the seat `local` before it, cyclically.
  const int expected[4][4] = {{0, 1, 2, 3}, {3, 0, 1, 2}, {2, 3, 0, 1}, {1, 2, 3, 0}};
  // The expected entry equals (k - local + 4) % 4. For local 3 and seat 0 that is (0 - 3 + 4) % 4
  // = 1, and the diagonal is 0 because the local seat takes the nearest place.
  for (int local = 0; local < 4; ++local)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rotated_pose(k, local), expected[local][k]);
}

TEST(PlayTable, PauseButtonPausesAtOnceAndResumesAfterTheInvisibleWipe) {
  PlayTree t;
  PlayGame& table = t.open();
  ASSERT_TRUE(table.btn_pause().press());
  EXPECT_TRUE(t.tree.is_paused());
  EXPECT_TRUE(table.pause_menu().visible());
  t.tree.advance(0.5);
  EXPECT_TRUE(t.tree.is_paused());
  // Read while the tree is paused, so the last check shows that the clock moves again after the
  // resume.
  const double clock = table.elapsed;
  ASSERT_TRUE(table.btn_pause().press());  // works while paused
  // The menu goes at once, but the tree stays paused until the wipe ends: still paused after 0.05
  // s, running after 0.15 s in all.
  EXPECT_FALSE(table.pause_menu().visible());
  t.tree.advance(0.05);
  EXPECT_TRUE(t.tree.is_paused());
  t.tree.advance(0.1);
  EXPECT_FALSE(t.tree.is_paused());
  EXPECT_GT(table.elapsed, clock);
}

TEST(PlayTable, EscapeTogglesThePauseMenu) {
  PlayTree t;
  PlayGame& table = t.open();
  InputEvent escape(KeyEvent{.keycode = 27, .key_name = "Escape"});
  t.tree.push_input(escape);
  // A frame is run after each key press so that the tree has dealt with it before the menu is
  // checked.
  t.tree.advance_frames(1);
  EXPECT_TRUE(table.pause_menu().visible());
  t.tree.push_input(escape);
  t.tree.advance_frames(1);
  EXPECT_FALSE(table.pause_menu().visible());
}

// Frame hooks that draw nothing: the clocks are kept up only for a tree that is drawn.
struct DrawnTree : FrameHooks {
  void poll(SceneTree&) override {}
  void draw(SceneTree&) override {}
};

TEST(PlayTable, ElapsedClockCountsTableTimeWithTwoDecimalsAndStopsWhilePaused) {
  PlayTree t;
  DrawnTree drawn;
  t.tree.set_frame_hooks(&drawn);
  PlayGame& table = t.open();
  // Advancing by the difference brings the clock to 3.5 whatever opening the table has already
  // used. The label shows whole seconds with two zero decimals, and the half second keeps the
  // check clear of a change of digit.
  t.tree.advance(3.5 - table.elapsed);
  EXPECT_EQ(table.elapsed_time_label().text(), "Elapsed: 3.00");
  EXPECT_FALSE(table.current_time_label().text().empty());
  table.btn_pause().press();
  t.tree.advance(2.0);
  // Had the clock run on through the pause, it would stand at about 5.5 and the label would read
  // 5.00.
  EXPECT_EQ(table.elapsed_time_label().text(), "Elapsed: 3.00");
}

TEST(PlayTable, WindowShapeChoosesTheCamera) {
  PlayTree t;
  // A square window counts as landscape, so this pins the boundary between the two cameras.
  t.tree.set_viewport_size({800, 800});
  PlayGame& table = t.open();
  EXPECT_TRUE(table.landscape_camera().is_current());
  t.tree.set_viewport_size({600, 1000});
  // The test calls the watcher itself after setting the size, so the camera switches without
  // waiting for the watcher to notice.
  t.tree.find_singleton<WindowWatcher>()->resize_watch();
  EXPECT_TRUE(table.portrait_camera().is_current());
  t.tree.set_viewport_size({1000, 600});
  t.tree.find_singleton<WindowWatcher>()->resize_watch();
  EXPECT_TRUE(table.landscape_camera().is_current());
}

TEST(PlayTable, OpeningPlaysReadyThenGo) {
  PlayTree t;
  PlayGame& table = t.open();
  EXPECT_EQ(table.clip_player().current_clip(), "ready");
  t.tree.advance(2.5);
  EXPECT_EQ(table.clip_player().current_clip(), "go");
}

TEST(PlayTable, RestartFromAnOnlineTableOpensAFreshOfflineTable) {
  PlayTree t;
  t.match->match_data = hands_list({"host-session", "second-session", "_CPU_1", "_CPU_2"});
  t.match->my_session_id = "second-session";
  t.match->my_peer_id = 2;
  PlayGame& old_table = t.open();
  t.tree.advance(1.0);
  old_table.btn_pause().press();
  ASSERT_TRUE(old_table.btn_restart_game().press());
  ASSERT_TRUE(old_table.leave_dialog().btn_yes().press());
  // Answering yes lifts the pause and empties the match data at once, but the scene is replaced
  // only on the next frame. After that frame old_table must not be used.
  EXPECT_FALSE(t.tree.is_paused());
  EXPECT_TRUE(t.match->match_data.empty());
  t.tree.advance_frames(1);
  auto* table = dynamic_cast<PlayGame*>(t.tree.current_scene());
  ASSERT_NE(table, nullptr);
  EXPECT_LT(table->elapsed, 0.1);  // a fresh table, not the old one
  EXPECT_FALSE(is_online_table(t.tree));
  EXPECT_EQ(table->hand_nodes[0]->cursor, &table->cursor_marker());
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(table->hand_cpus[i]->hand, table->hand_nodes[i]);
  EXPECT_FALSE(table->pause_menu().visible());
}

TEST(PlayTable, LeavingTheTableEmptiesTheMatchDataAndGoesToTheSplash) {
  PlayTree t;
  bool splash_built = false;
  t.tree.register_scene(std::string(scene_paths::SPLASH_STARTER), [&](SceneTree&) {
    splash_built = true;
    return std::make_unique<Node>("splash_starter");
  });
  t.match->match_data = hands_list({"a", "b", "_CPU_1", "_CPU_2"});
  PlayGame& table = t.open();
  table.btn_pause().press();
  ASSERT_TRUE(table.btn_back_to_start().press());
  ASSERT_TRUE(table.leave_dialog().btn_yes().press());
  EXPECT_TRUE(t.match->match_data.empty());
  EXPECT_FALSE(t.tree.is_paused());
  t.tree.advance_frames(1);
  EXPECT_TRUE(splash_built);

  splash_built = false;
  t.match->match_data = hands_list({"a", "b", "_CPU_1", "_CPU_2"});
  PlayGame& second = t.open();
  // The main button leaves by another route than the pause menu: the tree is held paused under a
  // wipe and the splash is built only when the wipe has ended, not on the next frame.
  ASSERT_TRUE(second.main_button().press());
  ASSERT_TRUE(second.leave_dialog().btn_yes().press());
  EXPECT_TRUE(t.match->match_data.empty());
  EXPECT_TRUE(t.tree.is_paused());  // the wipe covers the screen first
  t.tree.advance(PlayGame::LEAVING_WIPE + 0.1);
  EXPECT_TRUE(splash_built);

  // Also from the paused table, as at the tally.
  splash_built = false;
  PlayGame& third = t.open();
  third.btn_pause().press();
  // Enough time for a resume wipe to end, so the assertion below shows that the table is truly
  // paused. The leaving wipe then has to run in a paused tree.
  t.tree.advance(0.2);
  ASSERT_TRUE(t.tree.is_paused());
  ASSERT_TRUE(third.main_button().press());
  ASSERT_TRUE(third.leave_dialog().btn_yes().press());
  t.tree.advance(PlayGame::LEAVING_WIPE + 0.1);
  EXPECT_TRUE(splash_built);
}

// The ways that end a match ask first: offline the game stands still meanwhile, and staying (the
// button or Escape) goes back to the game as it was; online the race goes on behind the question.
TEST(PlayTable, MainMenuRestartAndBackToStartAskBeforeAMatchIsLost) {
  PlayTree t;
  int splashes = 0;
  t.tree.register_scene(std::string(scene_paths::SPLASH_STARTER), [&](SceneTree&) {
    ++splashes;
    return std::make_unique<Node>("splash_starter");
  });
  PlayGame& table = t.open();
  // Waits until the opening wipe is over, so that a pause seen later can only come from the
  // question.
  t.tree.advance(PlayGame::OPENING_WIPE + 0.5);
  ASSERT_FALSE(t.tree.is_paused());
  ConfirmDialog& question = table.leave_dialog();
  ASSERT_TRUE(table.main_button().press());
  EXPECT_TRUE(question.is_asking());
  EXPECT_EQ(question.message().text(), "Leave this match? Its totals are lost.");
  EXPECT_TRUE(t.tree.is_paused()) << "the offline game stands still while the player answers";
  ASSERT_TRUE(question.btn_no().press());
  // Answering no resumes at once, without the short wipe that the pause button goes through.
  EXPECT_FALSE(t.tree.is_paused());
  EXPECT_FALSE(table.leaving());

  table.btn_pause().press();
  t.tree.advance(0.2);
  for (ui::Button* exit : {&table.btn_restart_game(), &table.btn_back_to_start()}) {
    ASSERT_TRUE(exit->press());
    EXPECT_TRUE(question.is_asking());
    // With the question open, Escape must reach it and stop there. If the pause menu also took the
    // key, it would close and the game would resume.
    t.tree.push_input(InputEvent(KeyEvent{.keycode = 27, .key_name = "Escape"}));
    t.tree.advance_frames(1);
    EXPECT_FALSE(question.is_asking()) << "Escape answers no";
    EXPECT_TRUE(table.pause_menu().visible()) << "and leaves the pause menu where it was";
    EXPECT_TRUE(t.tree.is_paused());
  }
  EXPECT_EQ(t.tree.current_scene(), &table);
  ASSERT_TRUE(table.btn_back_to_start().press());
  ASSERT_TRUE(question.btn_yes().press());
  t.tree.advance_frames(1);
  EXPECT_EQ(splashes, 1);

  t.match->match_data = hands_list({"host-session", "second-session", "_CPU_1", "_CPU_2"});
  t.match->my_session_id = "second-session";
  t.match->my_peer_id = 2;
  // Opening this table replaces the first one's scene, so table and question are no longer used
  // and the online table is asked for its own dialog.
  PlayGame& online = t.open();
  t.tree.advance(PlayGame::OPENING_WIPE + 0.5);
  ASSERT_TRUE(online.main_button().press());
  EXPECT_EQ(online.leave_dialog().message().text(), "Leave the online match?");
  EXPECT_FALSE(t.tree.is_paused()) << "an online race does not wait";
  // Asking alone changes nothing: the match data is emptied only after a yes.
  EXPECT_FALSE(t.match->match_data.empty());
}

TEST(PlayTable, RecordsLeftFromAnEarlierTableNeverReachTheNewOne) {
  PlayTree t;
  PlayGame& first = t.open();
  t.tree.advance(Hand::DEAL_DELAY + 2.0);
  ASSERT_TRUE(first.play_open());
  Hand& seat = *first.hand_nodes[1];
  // Offline seats have the same names and paths at each table, so this leftover record would fit
  // the new table's seat 1 and move one of its cards.
  t.manager->add_to_process(std::make_shared<MoveStamp>(MoveStamp{
      .client = seat.name(),
      .from_pile_path = seat.deal_pile->get_path(),
      .to_pile_path = seat.deal_pile_active->get_path(),
      .move_type = MoveType::DEAL,
  }));
  PlayGame& table = t.open();
  // No time passes between queueing the record and this check, so it is the opening of the new
  // table that must empty the queue. Forty cards in every deal pile then show that nothing has
  // been moved.
  EXPECT_TRUE(t.manager->move_queue.empty());
  for (Hand* each : table.hand_nodes) EXPECT_EQ(each->deal_pile->cards.size(), 40u);
  EXPECT_FALSE(table.play_open()) << "the new table deals first";
}

}  // namespace
}  // namespace vorlin
