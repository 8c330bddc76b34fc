/*
 * Runs several whole game programs side by side in one process, so that a test can play an online
 * match between them. Each peer has its own scene tree with its own singletons, and the group that
 * owns the peers drives them with one loop that polls the server and then steps each peer until a
 * condition holds. Adding a peer leaves it at the sign-in screen; seating fills in the forms and
 * pumps through matching and the lobby to the open table. Hooks act on peers as they are added, so
 * they must be set before that.
 */
#include "tests/support/online_table_peers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/io/image.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "game/lobby/lobby_panel.hpp"
#include "game/lobby/matchmaking_screen.hpp"
#include "game/moves/move_manager.hpp"
#include "game/online/online_match.hpp"
#include "game/play/match_tally.hpp"
#include "game/play/online_table_watch.hpp"
#include "game/play/play_game.hpp"
#include "game/play/play_scenes.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/window_watcher.hpp"

namespace vorlin {

namespace {

constexpr const char* PASSWORD = "password1";

// Resources for the table, and a data folder of the tests' own with an avatar picture in it.
void prepare_files() {
  ::setenv("VORLIN_RESOURCES", VORLIN_TEST_RESOURCES, 0);
  // The last argument 0 keeps a value that is already in the environment, so a folder chosen by
  // the caller wins over this one.
  const std::string data_dir = std::filesystem::temp_directory_path() / "vorlin_online_tables";
  ::setenv("VORLIN_DATA_DIR", data_dir.c_str(), 0);
  std::filesystem::create_directories(PlayerPrefs::avatar_path().parent_path());
  if (!std::filesystem::exists(PlayerPrefs::avatar_path()))
    Image(8, 8, Color::hex("3366cc")).save_png(PlayerPrefs::avatar_path());
}

// Two draws joined as digits. The text goes into every user name, so that runs against a server
// that keeps its accounts do not register the same name twice.
std::string random_text() {
  std::random_device device;
  return std::to_string(device()) + std::to_string(device());
}

}  // namespace

TablePeer::TablePeer(const NakamaServerSettings& settings, const std::string& client_version,
                     std::optional<std::filesystem::path> session_file) {
  tree.add_singleton(std::make_unique<Changer>());
  tree.add_singleton(std::make_unique<WindowWatcher>());
  manager = &tree.add_singleton(std::make_unique<MoveManager>());
  online = &tree.add_singleton(std::make_unique<Online>(settings, std::move(session_file)));
  match = &tree.add_singleton(std::make_unique<OnlineMatch>());
  tally = &tree.add_singleton(std::make_unique<MatchTally>());
  if (!client_version.empty()) match->client_version = client_version;
  // Moves are timed by the tree's own time, cut to a whole number, and not by the wall clock. The
  // lambda holds `this`, so a peer must stay where it was built; the group keeps peers behind
  // unique_ptr for that, and growing the vector moves only the pointers.
  manager->set_clock([this] { return static_cast<std::int64_t>(tree.time()); });
  register_play_scenes(tree);
  tree.register_scene(std::string(scene_paths::MATCHMAKING),
                      [](SceneTree&) { return std::make_unique<MatchmakingScreen>(); });
  // Bare nodes stand in for these two scenes, so a peer can leave the table for them without the
  // real ones being built. While one is showing, screen() and table() both give null.
  for (std::string_view other : {scene_paths::MAIN_MENU, scene_paths::SPLASH_STARTER})
    tree.register_scene(std::string(other),
                        [](SceneTree&) { return std::make_unique<Node>("stand_in"); });
  tree.change_scene(std::string(scene_paths::MATCHMAKING));
  // One frame is run here because seat() uses screen() without a check as soon as add() returns.
  tree.advance_frames(1);
}

MatchmakingScreen* TablePeer::screen() const {
  return dynamic_cast<MatchmakingScreen*>(tree.current_scene());
}

PlayGame* TablePeer::table() const {
  return dynamic_cast<PlayGame*>(tree.current_scene());
}

OnlineTableWatch* TablePeer::watch() const {
  PlayGame* t = table();
  return t ? dynamic_cast<OnlineTableWatch*>(t->get_node("OnlineTableWatch")) : nullptr;
}

// A missing table, a missing watch and a hidden banner all read as empty text.
std::string TablePeer::banner() const {
  OnlineTableWatch* w = watch();
  return w && w->banner().visible() ? w->banner().text() : std::string();
}

const std::string& TablePeer::session() const {
  return match->get_my_session_id();
}

std::size_t TablePeer::moves_of(const std::string& client_id) const {
  // Looked up with find, so asking about an unknown seat gives 0 and adds no entry.
  auto it = manager->processed_moves.find(client_id);
  return it == manager->processed_moves.end() ? 0 : it->second.size();
}

TablePeers::TablePeers(NakamaServerSettings settings, std::function<void()> poll_server,
                       std::string client_version)
    : settings_(std::move(settings)),
      poll_server_(std::move(poll_server)),
      client_version_(std::move(client_version)),
      run_(random_text()) {
  prepare_files();
}

TablePeers::~TablePeers() = default;

void TablePeers::crash(TablePeer& peer) {
  // Destroys the peer, so references and pointers to it are dead afterwards, and the peers behind
  // it move down one place.
  std::erase_if(peers, [&](const auto& p) { return p.get() == &peer; });
}

TablePeer& TablePeers::add(std::optional<std::filesystem::path> session_file) {
  peers.push_back(std::make_unique<TablePeer>(settings_, client_version_, std::move(session_file)));
  // The constructor has already run, so the hook finds the singletons in place and the sign-in
  // screen open, but no form filled in yet.
  if (on_add) on_add(*peers.back());
  return *peers.back();
}

bool TablePeers::pump(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(SceneTree::PHYSICS_DT));
  auto next_frame = std::chrono::steady_clock::now();
  // The condition is asked before the time limit, so one that came true in the last frame still
  // counts as success.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (poll_server_) poll_server_();
    for (auto& peer : peers) peer->step();
    // The schedule advances by exactly one frame however long the steps took. After a slow frame
    // sleep_until returns at once, and the loop catches up instead of drifting.
    next_frame += frame;
    if (real_time)
      std::this_thread::sleep_until(next_frame);
    else
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void TablePeers::play(double simulated) {
  const int frames = static_cast<int>(simulated / SceneTree::PHYSICS_DT);
  int frame = 0;
  // The condition is asked once before each frame and counts as it is asked. With 3 frames it sees
  // 1, 2 and 3, which let three steps run, and ends at 4. The wall-clock limit is 120 seconds, on
  // top of the simulated time when frames run in real time.
  pump([&] { return ++frame > frames; }, real_time ? simulated + 120.0 : 120.0);
}

bool TablePeers::seat(int count, double seconds) {
  const std::size_t first = peers.size();
  for (int i = 0; i < count; ++i) {
    TablePeer& peer = add(session_file_of ? session_file_of(first + static_cast<std::size_t>(i))
                                          : std::nullopt);
    MatchmakingScreen& screen = *peer.screen();
    const std::string name = "p" + std::to_string(first + i) + "-" + run_;
    screen.txt_email().set_text(name + "@example.com");
    screen.txt_username().set_text(name);
    screen.txt_password().set_text(PASSWORD);
    if (!screen.btn_register().press()) ADD_FAILURE() << "the Register button did not press";
  }
  // Looks only at the peers this call added; earlier ones may be at a table already and would
  // never meet the lobby condition.
  auto all = [&](auto&& holds) {
    return std::all_of(peers.begin() + static_cast<std::ptrdiff_t>(first), peers.end(),
                       [&](auto& p) { return holds(*p); });
  };
  if (!pump(
          [&] {
            return all([](TablePeer& p) {
              return p.match->match_state() == MatchState::READY && p.screen() &&
                     p.screen()->lobby_panel().visible() &&
                     static_cast<int>(p.match->players().size()) >= 2;
            });
          },
          seconds)) {
    // On a timeout each peer is described by its match state as a number and the texts on its
    // sign-in screen, or ? when another scene is showing.
    std::string states;
    for (auto& p : peers)
      states += " " + std::to_string(static_cast<int>(p->match->match_state())) + "/" +
                (p->screen() ? p->screen()->lbl_error().text() + p->screen()->lbl_message().text()
                             : std::string("?"));
    ADD_FAILURE() << "the players were not matched:" << states;
    return false;
  }
  // The wait above has just shown that each of these peers has a screen, so the pointer is used
  // unchecked.
  for (auto it = peers.begin() + static_cast<std::ptrdiff_t>(first); it != peers.end(); ++it)
    (*it)->screen()->lobby_panel().btn_ready().press();
  // This wait gets the full time again, so seat() can take up to twice `seconds`.
  if (!pump([&] { return all([](TablePeer& p) { return p.table() != nullptr; }); }, seconds)) {
    ADD_FAILURE() << "not every player came to the table";
    return false;
  }
  return true;
}

TablePeer& TablePeers::host() {
  for (auto& peer : peers)
    if (peer->match->is_network_server()) return *peer;
  ADD_FAILURE() << "no host";
  // A reference must be returned even after the failure, so there has to be at least one peer.
  return *peers.front();
}

TablePeer* TablePeers::cpu_runner() {
  for (auto& peer : peers)
    if (peer->match->runs_cpu_seats()) return peer.get();
  return nullptr;
}

void TablePeers::computer_plays_every_seat() {
  // The earlier hook is copied and runs first, so its work is kept and this table registration
  // follows both it and the constructor's. Assigning on_add later replaces the whole chain.
  std::function<void(TablePeer&)> before = on_add;
  on_add = [before](TablePeer& peer) {
    if (before) before(peer);
    peer.tree.register_scene(std::string(scene_paths::TABLE), [](SceneTree&) {
      return std::make_unique<PlayGame>(PlayGame::Options{.cpu_plays_local_seat = true});
    });
  };
}

::testing::AssertionResult same_order_of_moves(const std::vector<TablePeer*>& tables) {
  // The longest log is the yardstick because the comparison below reads as many of its entries as
  // the other log has. Logs A B C and A B agree, since the second table is merely behind; A C
  // against A B C does not.
  const auto longest = std::max_element(tables.begin(), tables.end(), [](auto* a, auto* b) {
    return a->manager->model_log().size() < b->manager->model_log().size();
  });
  if (longest == tables.end()) return ::testing::AssertionFailure() << "no tables";
  const auto& log = (*longest)->manager->model_log();
  for (TablePeer* table : tables) {
    const auto& own = table->manager->model_log();
    if (!std::equal(own.begin(), own.end(), log.begin()))
      return ::testing::AssertionFailure() << "a table took another order of moves";
    if (table->manager->diverged())
      return ::testing::AssertionFailure() << "a table found a difference";
  }
  return ::testing::AssertionSuccess() << log.size() << " moves";
}

// Peers without an open table are left out, so callers can use table() on each one directly.
std::vector<TablePeer*> TablePeers::guests() {
  std::vector<TablePeer*> out;
  for (auto& peer : peers)
    if (!peer->match->is_network_server() && peer->table()) out.push_back(peer.get());
  return out;
}

}  // namespace vorlin
