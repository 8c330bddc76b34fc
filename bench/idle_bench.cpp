// What the game costs while the player looks at it: the real program's screens in a window at
// 1152 x 648, driven by the game's own run loop, and the CPU of the whole process (the game's
// thread and the rasteriser's) as a share of one core over a stretch of wall time. States: the
// main menu, the table while the three CPU seats play, the table paused, the tally, and How to
// play over the first table.
//
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x1280x24" ./bench/idle_bench
//
// Options: --seconds N measured per state (default 20), --state NAME (menu, play, paused,
// tally, help; default all of them, one after another), --rounds N runs every state N times,
// interleaved, so a change in the machine's load shows as spread rather than as a difference;
// --shot FILE saves the window at the end of each state measured (one state: one picture);
// --compare 1 measures every state twice in turn, with frames drawn whole and with only what
// changed drawn, so the two are measured under the same load; --check 1 compares, at the end of
// each state, the frame the window shows (its kept picture of the scene, drawn again only where it
// changed) with the whole scene drawn afresh.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/timer.hpp"
#include "game/flow/app_singletons.hpp"
#include "game/flow/scene_registry.hpp"
#include "game/play/play_game.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/scene_paths.hpp"

namespace vorlin {
namespace {

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double load_average() {
  std::ifstream in("/proc/loadavg");
  double one = 0.0;
  in >> one;
  return one;
}

// Run from the build tree, the packaged resources lie one folder up from bench/.
void find_build_resources() {
  if (std::getenv("VORLIN_RESOURCES")) return;
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  const auto resources = exe.parent_path().parent_path() / "resources";
  if (!ec && std::filesystem::is_directory(resources, ec))
    setenv("VORLIN_RESOURCES", resources.c_str(), 0);
  else
    setenv("VORLIN_RESOURCES", VORLIN_BENCH_RESOURCES, 0);
}

// A fresh preferences folder for every state, never the user's: the first table shows How to
// play, later ones do not.
std::filesystem::path fresh_data_dir() {
  char pattern[] = "/tmp/vorlin-idle-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) return {};
  setenv("VORLIN_DATA_DIR", dir, 1);
  return dir;
}

struct State {
  const char* name;
  // Seconds the state settles before the clock starts (wipes, the deal, the tally's display).
  double settle;
  // Leads the screens to the state once the tree is built.
  void (*enter)(SceneTree&);
};

PlayGame* table_of(SceneTree& tree) {
  return dynamic_cast<PlayGame*>(tree.current_scene());
}

void open_menu(SceneTree& tree) {
  tree.change_scene(std::string(scene_paths::MAIN_MENU));
}

void open_table(SceneTree& tree, bool first_table) {
  if (!first_table)
    if (auto* prefs = tree.find_singleton<PlayerPrefs>())
      prefs->set_pref(pref_keys::SEEN_HOW_TO_PLAY, true);
  tree.change_scene(std::string(scene_paths::TABLE));
}

void open_playing_table(SceneTree& tree) {
  open_table(tree, false);
}

void open_help(SceneTree& tree) {
  open_table(tree, true);
}

// After the deal, `then` runs on the table.
void once_dealt(SceneTree& tree, void (*then)(PlayGame&)) {
  open_table(tree, false);
  tree.call_after(
      5.0, tree.root(),
      [&tree, then] {
        if (PlayGame* table = table_of(tree)) then(*table);
      },
      true);
}

void open_paused(SceneTree& tree) {
  once_dealt(tree, [](PlayGame& table) { table._on_btn_pause_pressed(); });
}

void open_tally(SceneTree& tree) {
  once_dealt(tree, [](PlayGame& table) { table.round_over(nullptr); });
}

const std::vector<State>& states() {
  static const std::vector<State> all = {
      {"menu", 4.0, open_menu},    {"play", 6.0, open_playing_table}, {"paused", 7.0, open_paused},
      {"tally", 24.0, open_tally}, {"help", 4.0, open_help},
  };
  return all;
}

struct Figure {
  double core_percent = 0.0;
  std::uint64_t frames_drawn = 0;
  std::uint64_t steps = 0;
  double scene_share = 0.0;  // of the window's pixels, the scene's drawn again per frame drawn
};

// Runs the game's loop on `state` and measures `seconds` of it after it has settled.
// Pixels whose colour differs between two pictures of one size, and the largest difference in
// any channel.
std::pair<int, int> differences(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return {-1, 0};
  int pixels = 0, largest = 0;
  for (size_t i = 0; i + 3 < a.data().size(); i += 4) {
    int step = 0;
    for (size_t c = 0; c < 3; ++c)
      step = std::max(step, std::abs(a.data()[i + c] - b.data()[i + c]));
    pixels += step > 0;
    largest = std::max(largest, step);
  }
  return {pixels, largest};
}

Figure measure(GameWindow& window, const State& state, double seconds, const char* shot,
               bool check) {
  const auto data_dir = fresh_data_dir();
  Figure figure;
  {
    SceneTree tree;
    window.attach(tree);
    install_app_singletons(tree);
    register_scenes(tree);
    tree.rng().seed_from_text("idle_bench");
    state.enter(tree);
    double cpu_start = 0.0;
    auto wall_start = std::chrono::steady_clock::now();
    std::uint64_t drawn_start = 0, steps_start = 0;
    long long pixels_start = 0;
    tree.call_after(
        state.settle, tree.root(),
        [&] {
          cpu_start = process_cpu_seconds();
          wall_start = std::chrono::steady_clock::now();
          drawn_start = window.frames_drawn();
          steps_start = tree.frame_count();
          pixels_start = window.renderer().pixels_drawn_in_all();
        },
        true);
    tree.call_after(
        state.settle + seconds, tree.root(),
        [&] {
          const double wall =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
          figure.core_percent = 100.0 * (process_cpu_seconds() - cpu_start) / wall;
          figure.frames_drawn = window.frames_drawn() - drawn_start;
          figure.steps = tree.frame_count() - steps_start;
          const double window_pixels = window.size().x * window.size().y;
          if (figure.frames_drawn > 0)
            figure.scene_share =
                static_cast<double>(window.renderer().pixels_drawn_in_all() - pixels_start) /
                (window_pixels * static_cast<double>(figure.frames_drawn));
          if (shot && !window.capture().save_png(shot))
            std::fprintf(stderr, "idle_bench: cannot write %s\n", shot);
          if (!check) {
            tree.quit(0);
            return;
          }
          window.capture_next_frame([&](Image shown) {
            const auto [pixels, largest] = differences(shown, window.capture());
            std::printf(
                "idle_bench: %-6s the frame shown and the scene drawn whole differ in %d "
                "pixels (by at most %d)\n",
                state.name, pixels, largest);
            tree.quit(0);
          });
        },
        true);
    LogCapture chatter;  // the opponents' commentary is not the benchmark's
    window.run(tree);
    for (const LogCapture::Line& line : chatter.lines())
      if (line.level == LogLevel::ERROR) std::fprintf(stderr, "%s\n", line.text.c_str());
    window.detach();
  }
  std::error_code ec;
  if (!data_dir.empty()) std::filesystem::remove_all(data_dir, ec);
  return figure;
}

int run(const std::string& only, double seconds, int rounds, const char* shot, bool check,
        bool compare) {
  WindowOptions options;
  options.size = {1152, 648};
  auto window = GameWindow::open(options);
  if (!window) return 1;
  for (int round = 0; round < rounds; ++round)
    for (const State& state : states()) {
      if (!only.empty() && only != state.name) continue;
      for (const bool whole : compare ? std::vector<bool>{true, false} : std::vector<bool>{false}) {
        window->set_draws_whole_frames(whole);
        const double load_before = load_average();
        const Figure f = measure(*window, state, seconds, shot, check);
        std::printf(
            "idle_bench: %-6s %5.1f %% of one core over %.0f s (%llu frames drawn, %llu steps, "
            "%.0f %% of the scene drawn again a frame%s; load %.1f)\n",
            state.name, f.core_percent, seconds, static_cast<unsigned long long>(f.frames_drawn),
            static_cast<unsigned long long>(f.steps), 100.0 * f.scene_share,
            whole ? ", frames drawn whole" : "", load_before);
        std::fflush(stdout);
      }
    }
  return 0;
}

}  // namespace
}  // namespace vorlin

int main(int argc, char** argv) {
  std::string only;
  double seconds = 20.0;
  int rounds = 1;
  const char* shot = nullptr;
  bool check = false;
  bool compare = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seconds")
      seconds = std::max(1.0, std::atof(argv[i + 1]));
    else if (arg == "--state")
      only = argv[i + 1];
    else if (arg == "--shot")
      shot = argv[i + 1];
    else if (arg == "--compare")
      compare = std::atoi(argv[i + 1]) != 0;
    else if (arg == "--check")
      check = std::atoi(argv[i + 1]) != 0;
    else if (arg == "--rounds")
      rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  vorlin::find_build_resources();
  return vorlin::run(only, seconds, rounds, shot, check, compare);
}
