// Frame time of a busy table: 220 textured cards spinning and falling, plus a UI panel, at
// 1152 x 648 with the real renderer. Prints the median and spread of the frame times.
//
//   SDL_VIDEODRIVER=offscreen taskset -c 0,1 env LP_NUM_THREADS=2 ./bench/render_bench [frames]
#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

static int CARD_COUNT = std::getenv("NCARDS") ? std::atoi(std::getenv("NCARDS")) : 220;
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

// CPU time of every thread of the process so far, in seconds, by thread id. On a shared
// machine the wall-clock median also counts time spent waiting for other programs; the CPU
// time per thread tells what the frame itself costs.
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

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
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
    if (!std::getenv("NOTEX")) face->albedo_texture = faces[static_cast<size_t>(i % 40)];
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
  if (std::getenv("NOPANEL")) panel.set_visible(false);
  if (std::getenv("NOSHADOW")) panel.set_shadow(false);
  if (std::getenv("NOROUND")) panel.set_corner_radius(0);
  panel.set_title_visible(true);
  panel.place(ui::AnchorPreset::CENTER_RIGHT, {std::getenv("PANELW") ? std::atof(std::getenv("PANELW")) : 260.0, 240}, {20, 0});
  panel.add<ui::Label>("Info", "Benchmark table")
      .place(ui::AnchorPreset::TOP_WIDE, {0, 30}, {16, 12});
  panel.add<ui::Button>("BtnResume", "Resume").place(ui::AnchorPreset::CENTER, {180, 44});
  panel.add<ui::Button>("BtnMain", "Main menu")
      .place(ui::AnchorPreset::BOTTOM_WIDE, {0, 44}, {16, 16});
}

int run(int frames) {
  WindowOptions options;
  options.size = {1152, 648};
  if (std::getenv("SMALL")) options.size = {128, 72};
  options.vsync = false;
  options.max_fps = 0;
  options.ui = !std::getenv("NOUI");
  auto window = GameWindow::open(options);
  if (!window) return 1;
  SceneTree tree;
  window->attach(tree);
  build_scene(tree);
  std::vector<double> times;
  using Clock = std::chrono::steady_clock;
  double cpu_start = 0;
  std::map<int, double> threads_start;
  for (int f = 0; f < frames + WARM_UP_FRAMES; ++f) {
    const auto start = Clock::now();
    tree.step(SceneTree::PHYSICS_DT);
    window->finish_gpu();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (f >= WARM_UP_FRAMES) times.push_back(ms);
    if (f + 1 == WARM_UP_FRAMES) {
      cpu_start = cpu_seconds();
      threads_start = thread_cpu_seconds();
    }
  }
  const double cpu_ms = (cpu_seconds() - cpu_start) * 1000.0 / frames;
  std::printf("render_bench: cpu %.2f ms per frame (all threads)\n", cpu_ms);
  {
    const int main_tid = static_cast<int>(getpid());
    double main_ms = 0, max_other = 0, others = 0;
    for (const auto& [tid, sec] : thread_cpu_seconds()) {
      const double ms = (sec - threads_start[tid]) * 1000.0 / frames;
      if (tid == main_tid) main_ms = ms;
      else { others += ms; max_other = std::max(max_other, ms); }
    }
    std::printf("render_bench: main thread %.2f ms, other threads %.2f ms (busiest %.2f) per frame\n", main_ms, others, max_other);
  }
  const auto& stats = window->renderer().stats();
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
  std::printf(
      "render_bench: %d cards, %d frames at 1152x648: median %.2f ms, p10 %.2f ms, p90 %.2f ms\n",
      CARD_COUNT, frames, at(0.5), at(0.1), at(0.9));
  std::printf("render_bench: %d draw calls, %d instances per frame\n", stats.draw_calls,
              stats.instances);
  if (std::getenv("SHOT")) window->capture().save_png(std::getenv("SHOT"));
  window->detach();
  return 0;
}

}  // namespace
}  // namespace vorlin

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  return vorlin::run(frames);
}
