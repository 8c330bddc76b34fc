// The real table in a window: the game's own singletons and table scene, all four seats played
// by CPU opponents, drawn at 1152 x 648 with the real renderer for a fixed number of frames.
// Prints the CPU time per frame of the whole process (every thread: the game's and the
// rasteriser's), the wall time per frame, and the memory: the peak resident set, the heap and
// the largest other blocks of the resident set once the table is up.
//
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 taskset -c 0,1 ./bench/table_bench [frames]
//
// Options: [frames] (default 600), --warm N frames before the clock starts (default 300: the
// deal is over and play has begun), --shot FILE saves the last frame (for comparing pictures),
// --smaps prints every mapping of more than a megabyte.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/game_window.hpp"
#include "game/flow/app_singletons.hpp"
#include "game/play/play_game.hpp"
#include "game/scene_paths.hpp"

namespace vorlin {
namespace {

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the main thread so far (the rest of the process's time is the rasteriser's).
double main_thread_cpu_seconds() {
  std::ifstream in("/proc/self/task/" + std::to_string(getpid()) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns * 1e-9;
}

// A "Vm...:" figure of /proc/self/status in megabytes.
double status_mb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  return 0.0;
}

struct Mapping {
  std::string name;  // the file, "[heap]", or "" for an anonymous block
  double rss_mb = 0.0;
};

// The resident part of every mapping of the process.
std::vector<Mapping> resident_mappings() {
  std::vector<Mapping> out;
  std::ifstream in("/proc/self/smaps");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "Rss:") {
      double kb = 0;
      words >> kb;
      if (!out.empty()) out.back().rss_mb = kb / 1024.0;
    } else if (first.find('-') != std::string::npos && first.back() != ':') {
      std::string perms, offset, dev, inode, name;
      words >> perms >> offset >> dev >> inode;
      std::getline(words >> std::ws, name);
      out.push_back({name, 0.0});
    }
  }
  return out;
}

void print_memory(bool every_mapping) {
  double heap = 0, anonymous = 0, largest_anonymous = 0, files = 0;
  std::vector<Mapping> by_file;
  for (const Mapping& m : resident_mappings()) {
    if (m.name == "[heap]") {
      heap += m.rss_mb;
    } else if (m.name.empty() || m.name[0] == '[') {
      anonymous += m.rss_mb;
      largest_anonymous = std::max(largest_anonymous, m.rss_mb);
    } else {
      files += m.rss_mb;
      auto it = std::find_if(by_file.begin(), by_file.end(),
                             [&](const Mapping& f) { return f.name == m.name; });
      if (it == by_file.end())
        by_file.push_back(m);
      else
        it->rss_mb += m.rss_mb;
    }
    if (every_mapping && m.rss_mb >= 1.0)
      std::printf("  %8.1f MB  %s\n", m.rss_mb, m.name.empty() ? "(anonymous)" : m.name.c_str());
  }
  std::sort(by_file.begin(), by_file.end(),
            [](const Mapping& a, const Mapping& b) { return a.rss_mb > b.rss_mb; });
  std::printf(
      "table_bench: memory: peak resident %.1f MB, resident now %.1f MB: heap %.1f MB, other "
      "anonymous %.1f MB (largest block %.1f MB), files %.1f MB\n",
      status_mb("VmHWM"), status_mb("VmRSS"), heap, anonymous, largest_anonymous, files);
  const struct mallinfo2 mi = mallinfo2();
  std::printf(
      "table_bench: malloc: in use %.1f MB (of which mapped blocks %.1f MB), free in the heap %.1f "
      "MB, top pad %.1f\n",
      (mi.uordblks + mi.hblkhd) / 1048576.0, mi.hblkhd / 1048576.0, mi.fordblks / 1048576.0,
      mi.keepcost / 1048576.0);
  std::printf("table_bench: largest files:");
  for (size_t i = 0; i < by_file.size() && i < 3; ++i)
    std::printf(" %s %.1f MB;", std::filesystem::path(by_file[i].name).filename().c_str(),
                by_file[i].rss_mb);
  std::printf("\n");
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

// The preferences go to a folder of their own, never the user's.
std::filesystem::path private_data_dir() {
  char pattern[] = "/tmp/vorlin-table-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) return {};
  setenv("VORLIN_DATA_DIR", dir, 1);
  return dir;
}

struct Options {
  int frames = 600;
  int warm = 300;
  const char* shot = nullptr;
  bool smaps = false;
};

// The opponents' running commentary is dropped; warnings and errors still show.
void pass_on_problems(LogCapture& chatter) {
  for (const LogCapture::Line& line : chatter.lines())
    if (line.level != LogLevel::INFO) std::fprintf(stderr, "%s\n", line.text.c_str());
  chatter.clear();
}

int run(const Options& o) {
  WindowOptions window_options;
  window_options.size = {1152, 648};
  window_options.vsync = false;
  window_options.max_fps = 0;
  auto window = GameWindow::open(window_options);
  if (!window) return 1;
  SceneTree tree;
  window->attach(tree);
  install_app_singletons(tree);
  tree.register_scene(std::string(scene_paths::TABLE), [](SceneTree&) {
    return std::make_unique<PlayGame>(PlayGame::Options{.all_cpu = true});
  });
  tree.rng().seed_from_text("table_bench");
  tree.change_scene(std::string(scene_paths::TABLE));
  LogCapture chatter;
  for (int f = 0; f < o.warm; ++f) {
    tree.step(SceneTree::PHYSICS_DT);
    window->finish_gpu();
    pass_on_problems(chatter);
  }
  std::vector<double> times;
  using Clock = std::chrono::steady_clock;
  const double cpu_start = process_cpu_seconds();
  const double main_start = main_thread_cpu_seconds();
  const auto wall_start = Clock::now();
  for (int f = 0; f < o.frames; ++f) {
    const auto start = Clock::now();
    tree.step(SceneTree::PHYSICS_DT);
    // Waited for, so each frame's rasterising is counted in its own frame.
    window->finish_gpu();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    pass_on_problems(chatter);
  }
  const double cpu_ms = (process_cpu_seconds() - cpu_start) * 1000.0 / o.frames;
  const double main_ms = (main_thread_cpu_seconds() - main_start) * 1000.0 / o.frames;
  const double wall_ms =
      std::chrono::duration<double, std::milli>(Clock::now() - wall_start).count() / o.frames;
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
  std::printf(
      "table_bench: %d frames after %d at 1152x648: CPU %.2f ms per frame (all threads; main "
      "thread %.2f); wall %.2f ms mean, median %.2f, p10 %.2f, p90 %.2f\n",
      o.frames, o.warm, cpu_ms, main_ms, wall_ms, at(0.5), at(0.1), at(0.9));
  print_memory(o.smaps);
  if (o.shot && !window->capture().save_png(o.shot))
    std::fprintf(stderr, "Cannot write %s\n", o.shot);
  window->detach();
  return 0;
}

}  // namespace
}  // namespace vorlin

int main(int argc, char** argv) {
  vorlin::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--shot" && i + 1 < argc)
      options.shot = argv[++i];
    else if (arg == "--warm" && i + 1 < argc)
      options.warm = std::max(0, std::atoi(argv[++i]));
    else if (arg == "--smaps")
      options.smaps = true;
    else
      options.frames = std::max(1, std::atoi(argv[i]));
  }
  vorlin::find_build_resources();
  const auto data_dir = vorlin::private_data_dir();
  const int code = vorlin::run(options);
  std::error_code ec;
  if (!data_dir.empty()) std::filesystem::remove_all(data_dir, ec);
  return code;
}
