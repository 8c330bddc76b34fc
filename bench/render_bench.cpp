// Frame time of a busy table: 220 textured cards spinning and falling, plus a UI panel, at
// 1152 x 648 with the real renderer. Prints the median and spread of the frame times, and the
// CPU time per frame of the main thread and of the rasteriser's threads (on a shared machine the
// wall-clock times also hold the time spent waiting for other programs).
//
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 taskset -c 0,1 ./bench/render_bench [frames]
//
// Each frame is waited for on the GPU before the clock stops, so a frame's time is the whole
// of its cost, as in the game's own loop, where showing the frame waits for it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/game_window.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"

namespace vorlin {
namespace {

constexpr int CARD_COUNT = 220;
constexpr int WARM_UP_FRAMES = 10;

// A stand-in picture when the packaged card art has not been generated.
std::shared_ptr<Texture> plain_picture(int i) {
  const Color c{0.3 + 0.15 * (i % 5), 0.2 + 0.1 * (i % 8), 0.9 - 0.2 * (i % 4), 1.0};
  return Texture::from_image(Image(256, 384, c));
}

class SpinningCard : public MeshInstance3D {
 public:
  SpinningCard(int i, std::shared_ptr<Mesh> mesh)
      : MeshInstance3D("Card" + std::to_string(i), mesh) {
    set_process(true);
    const double a = i * 2.399963;  // golden angle: an even spread over the table
    const double r = 0.35 * std::sqrt(static_cast<double>(i));
    start_ = {r * std::cos(a), 1.0 + (i % 17) * 0.35, r * std::sin(a) * 0.6};
    spin_ = {0.7 + (i % 7) * 0.3, 0.5 + (i % 5) * 0.4, 0.3 + (i % 3) * 0.5};
    set_position(start_);
  }
  void process(double dt) override {
    Vec3 p = position();
    p.y -= 1.2 * dt;
    if (p.y < 0.0) p.y += 6.0;
    set_position(p);
    set_rotation(rotation() + spin_ * dt);
  }

 private:
  Vec3 start_, spin_;
};

// CPU seconds each thread of the process has run so far, by thread id.
std::map<int, double> thread_cpu_seconds() {
  std::map<int, double> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(entry.path() / "schedstat");
    double ns = 0;
    if (in >> ns) out[std::atoi(entry.path().filename().c_str())] = ns * 1e-9;
  }
  return out;
}

// The CPU milliseconds per frame of the main thread, of all other threads together, and of the
// busiest other thread, since `start`.
struct ThreadCosts {
  double main = 0.0, others = 0.0, busiest_other = 0.0;
};
ThreadCosts thread_costs_since(const std::map<int, double>& start, int frames) {
  ThreadCosts c;
  const int main_tid = static_cast<int>(getpid());
  for (const auto& [tid, seconds] : thread_cpu_seconds()) {
    const auto it = start.find(tid);
    const double ms = (seconds - (it == start.end() ? 0.0 : it->second)) * 1000.0 / frames;
    if (tid == main_tid) {
      c.main = ms;
    } else {
      c.others += ms;
      c.busiest_other = std::max(c.busiest_other, ms);
    }
  }
  return c;
}

// Run from the build tree, the packaged resources lie one folder up from bench/.
void find_build_resources(const char* argv0) {
  if (std::getenv("VORLIN_RESOURCES")) return;
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  const auto dir = ec ? std::filesystem::path(argv0).parent_path() : exe.parent_path();
  const auto resources = dir.parent_path() / "resources";
  if (std::filesystem::is_directory(resources, ec))
    setenv("VORLIN_RESOURCES", resources.c_str(), 0);
}

void build_scene(SceneTree& tree) {
  Node& scene = tree.root().add<Node>("Bench");
  auto& env = scene.add<WorldEnvironment>();
  env.background_color = {0.12, 0.18, 0.14, 1};
  auto& sun = scene.add<DirectionalLight3D>();
  sun.set_rotation({-1.0, 0.4, 0});
  auto& camera = scene.add<Camera3D>();
  camera.set_position({0, 5.5, 6.5});
  camera.look_at({0, 0.5, 0});
  camera.make_current();
  scene.add<MeshInstance3D>("Table", Mesh::plane({14, 9}), Material::make({0.2, 0.45, 0.3, 1}));

  auto& cache = TextureCache::of(tree);
  std::vector<std::shared_ptr<Texture>> faces, backs;
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 8; ++y) {
      auto t = cache.load("assets/images/card_faces/" + std::to_string(x) + "_" +
                          std::to_string(y) + ".png");
      faces.push_back(t ? t : plain_picture(x * 8 + y));
    }
  for (int n = 1; n <= 4; ++n) {
    auto t = cache.load("assets/images/card_backs/back_" + std::to_string(n) + ".png");
    backs.push_back(t ? t : plain_picture(40 + n));
  }
  auto mesh = Mesh::card({0.6, 0.011, 0.9});
  auto edge = Material::make({0.95, 0.95, 0.92, 1});
  std::vector<std::shared_ptr<Material>> back_materials;
  for (auto& b : backs) {
    auto m = Material::make();
    m->albedo_texture = b;
    back_materials.push_back(m);
  }
  for (int i = 0; i < CARD_COUNT; ++i) {
    auto& card = scene.add<SpinningCard>(i, mesh);
    // Every card has its own face material, as the game's cards do.
    auto face = Material::make();
    face->albedo_texture = faces[static_cast<size_t>(i % 40)];
    card.set_surface_material(CARD_FACE, face);
    card.set_surface_material(CARD_BACK, back_materials[static_cast<size_t>((i / 40) % 4)]);
    card.set_surface_material(CARD_EDGE, edge);
  }
  for (int s = 0; s < 4; ++s) {
    auto& name = scene.add<Label3D>("Name" + std::to_string(s), "Player " + std::to_string(s + 1));
    name.set_position({-4.5 + 3.0 * s, 0.3, 3.5});
    name.billboard = true;
  }

  auto& panel = scene.add<ui::Panel>("Panel");
  panel.set_title("Pause");
  panel.set_title_visible(true);
  panel.place(ui::AnchorPreset::CENTER_RIGHT, {260, 240}, {20, 0});
  panel.add<ui::Label>("Info", "Benchmark table")
      .place(ui::AnchorPreset::TOP_WIDE, {0, 30}, {16, 12});
  panel.add<ui::Button>("BtnResume", "Resume").place(ui::AnchorPreset::CENTER, {180, 44});
  panel.add<ui::Button>("BtnMain", "Main menu")
      .place(ui::AnchorPreset::BOTTOM_WIDE, {0, 44}, {16, 16});
}

int run(int frames, const char* shot) {
  WindowOptions options;
  options.size = {1152, 648};
  options.vsync = false;
  options.max_fps = 0;
  auto window = GameWindow::open(options);
  if (!window) return 1;
  SceneTree tree;
  window->attach(tree);
  build_scene(tree);
  std::vector<double> times;
  using Clock = std::chrono::steady_clock;
  std::map<int, double> threads_start;
  for (int f = 0; f < frames + WARM_UP_FRAMES; ++f) {
    const auto start = Clock::now();
    tree.step(SceneTree::PHYSICS_DT);
    window->finish_gpu();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (f >= WARM_UP_FRAMES) times.push_back(ms);
    if (f + 1 == WARM_UP_FRAMES) threads_start = thread_cpu_seconds();
  }
  const ThreadCosts cpu = thread_costs_since(threads_start, frames);
  const auto& stats = window->renderer().stats();
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
  std::printf(
      "render_bench: %d cards, %d frames at 1152x648: median %.2f ms, p10 %.2f ms, p90 %.2f ms\n",
      CARD_COUNT, frames, at(0.5), at(0.1), at(0.9));
  std::printf(
      "render_bench: CPU per frame: main thread %.2f ms, rasteriser threads %.2f ms (busiest "
      "%.2f ms)\n",
      cpu.main, cpu.others, cpu.busiest_other);
  std::printf("render_bench: %d draw calls, %d surfaces per frame\n", stats.draw_calls,
              stats.instances);
  if (shot && !window->capture().save_png(shot)) std::fprintf(stderr, "Cannot write %s\n", shot);
  window->detach();
  return 0;
}

}  // namespace
}  // namespace vorlin

// render_bench [frames] [--shot FILE]: FILE gets a picture of the last frame.
int main(int argc, char** argv) {
  int frames = 300;
  const char* shot = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--shot" && i + 1 < argc)
      shot = argv[++i];
    else
      frames = std::max(10, std::atoi(argv[i]));
  }
  vorlin::find_build_resources(argv[0]);
  return vorlin::run(frames, shot);
}
