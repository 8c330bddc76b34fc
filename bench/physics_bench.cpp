// The physics of a busy table: 200 cards falling onto 40 piles' volumes, resting, being put
// back up, a few sliding sideways under tweens. Prints microseconds per frame (median of 5
// runs), the number of area entries and the resting heights of one column, then checks the
// stacks of every column on every frame of an untimed run (exit status 1 if any is wrong).
//
//   physics_bench [frames [runs]] [--cards N]   (N cards, 200 unless given)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/area3d.hpp"
#include "engine/physics/kinematic_body.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/time/tween.hpp"

using namespace vorlin;

namespace {

constexpr int COLUMNS = 8, ROWS = 5, AREAS = COLUMNS * ROWS, DEFAULT_CARDS = 200;
constexpr int FRAMES = 6000, RUNS = 5;  // the comparison figures; argv may shorten a profile run
constexpr double CARD_HEIGHT = 0.011, TABLE_TOP = 0.1;
constexpr uint32_t TABLE_LAYER = 1, CARD_LAYER = 2, AREA_LAYER = 4;

Vec3 area_position(int i) {
  return {(i % COLUMNS - (COLUMNS - 1) / 2.0) * 1.0, 0.25, (i / COLUMNS - (ROWS - 1) / 2.0) * 1.5};
}

// Falls every physics step (also while resting); after 0.25 s at rest it is put back up.
class BenchCard : public KinematicBody3D {
 public:
  BenchCard(int index, Vec3 start) : KinematicBody3D("Card" + std::to_string(index)), start(start) {
    add_box({0.3, CARD_HEIGHT / 2, 0.45});
    set_collision_layer(CARD_LAYER);
    set_collision_mask(TABLE_LAYER | CARD_LAYER);
    set_position(start);
    set_physics_process(true);
  }
  void physics_process(double dt) override {
    resting = move_and_collide({0, -5 * dt, 0}).has_value();
    rested = resting ? rested + dt : 0.0;
    if (rested >= 0.25 - 1e-9) {
      set_position({position().x, start.y, position().z});
      rested = 0.0;
    }
  }
  // Slides +0.3 along x and back over 0.5 s.
  void slide() {
    auto tween = create_tween();
    auto set_x = [this](double x) { set_position({x, position().y, position().z}); };
    tween->tween_method(set_x, start.x, start.x + 0.3, 0.25);
    tween->tween_method(set_x, start.x + 0.3, start.x, 0.25);
  }
  Vec3 start;
  double rested = 0.0;
  bool resting = false;
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every 0.5 s of game time, four cards drawn from the tree's generator slide.
class Slider : public Node {
 public:
  explicit Slider(std::vector<BenchCard*> cards) : Node("Slider"), cards_(std::move(cards)) {
    set_physics_process(true);
  }
  void physics_process(double) override {
    if (++steps_ % 30 != 0) return;
    const int last = static_cast<int>(cards_.size()) - 1;
    for (int i = 0; i < 4 && last >= 0; ++i) cards_[get_tree().rng().randi_range(0, last)]->slide();
  }

 private:
  std::vector<BenchCard*> cards_;
  int steps_ = 0;
};

struct Scene {
  SceneTree tree;
  std::vector<BenchCard*> cards;
  int entries = 0;

  explicit Scene(int card_count) {
    tree.rng().seed_from_text("physics_bench");
    auto& table = tree.root().add<StaticBody3D>("Table");
    table.add_box({10, 0.1, 10});
    table.set_collision_layer(TABLE_LAYER);
    for (int i = 0; i < AREAS; ++i) {
      auto& area = tree.root().add<Area3D>("Area" + std::to_string(i));
      area.add_box({0.35, 0.15, 0.5});
      area.set_position(area_position(i));
      area.set_collision_layer(AREA_LAYER);
      area.set_collision_mask(CARD_LAYER);
      area.body_entered.connect([this](Node*) { ++entries; });
    }
    for (int i = 0; i < card_count; ++i) {
      Vec3 start = area_position(i % AREAS);
      start.y = 1.0 + 0.02 * i;
      cards.push_back(&tree.root().add<BenchCard>(i, start));
    }
    tree.root().add<Slider>(cards);
  }
};

// A card counts as settled once it has stopped for this long: a card held up for a step by a
// falling card under it is not resting on anything yet.
constexpr double SETTLED = 0.1;

bool settled(const BenchCard& c) {
  return c.resting && c.rested >= SETTLED - 1e-9;
}

// Settled cards of one column must lie on the table top, one thickness apart, never inside each
// other. Returns how many of them break that.
int column_faults(std::span<BenchCard* const> column) {
  std::vector<double> heights;
  for (const BenchCard* c : column)
    if (settled(*c)) heights.push_back(c->position().y);
  std::sort(heights.begin(), heights.end());
  int faults = 0;
  for (size_t k = 0; k < heights.size(); ++k) {
    const double level = (heights[k] - TABLE_TOP - CARD_HEIGHT / 2) / CARD_HEIGHT;
    const bool on_a_level = level > -1e-3 && std::abs(level - std::round(level)) < 1e-2;
    const bool apart = k == 0 || heights[k] - heights[k - 1] >= CARD_HEIGHT;
    if (!on_a_level || !apart) ++faults;
  }
  return faults;
}

// The cards of column `col` (the cards above area `col`).
std::vector<BenchCard*> column_of(const Scene& scene, int col) {
  std::vector<BenchCard*> column;
  for (size_t i = col; i < scene.cards.size(); i += AREAS) column.push_back(scene.cards[i]);
  return column;
}

// An untimed run that checks every column after every frame, and prints the fullest settled
// stack of column 0 it saw.
bool verify_stacking(int frames, int card_count) {
  Scene scene(card_count);
  std::vector<std::vector<BenchCard*>> columns;
  for (int col = 0; col < AREAS; ++col) columns.push_back(column_of(scene, col));
  int faults = 0, checked = 0;
  std::vector<double> fullest;
  for (int f = 0; f < frames; ++f) {
    scene.tree.advance_frames(1);
    for (const auto& column : columns) {
      faults += column_faults(column);
      checked += static_cast<int>(std::count_if(column.begin(), column.end(),
                                                [](const BenchCard* c) { return settled(*c); }));
    }
    std::vector<double> heights;
    for (const BenchCard* c : columns[0])
      if (settled(*c)) heights.push_back(c->position().y);
    if (heights.size() > fullest.size()) fullest = heights;
  }
  std::sort(fullest.begin(), fullest.end());
  std::printf("column 0, fullest settled stack:");
  for (double y : fullest) std::printf(" %.6f", y);
  std::printf(
      "\nstacking (0.011 apart on y = 0.1, never inside each other): %s, %d settled cards "
      "checked over %d frames, %d faults\n",
      faults == 0 ? "exact" : "WRONG", checked, frames, faults);
  return faults == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int card_count = DEFAULT_CARDS;
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--cards" && i + 1 < argc)
      card_count = std::max(1, std::atoi(argv[++i]));
    else
      numbers.push_back(std::max(1, std::atoi(argv[i])));
  }
  const int frames = numbers.size() > 0 ? numbers[0] : FRAMES;
  const int runs = numbers.size() > 1 ? numbers[1] : RUNS;
  std::vector<double> times, cpu_times;
  int entries = 0;
  for (int run = 0; run < runs; ++run) {
    Scene scene(card_count);
    scene.tree.advance_frames(1);  // first frame builds the broadphase; not timed
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    scene.tree.advance_frames(frames);
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / frames;
    const double cpu_us = (cpu_seconds() - cpu0) * 1e6 / frames;
    times.push_back(us);
    cpu_times.push_back(cpu_us);
    entries = scene.entries;
    std::printf("run %d: %.1f us/frame (%.1f us CPU), %d area entries\n", run + 1, us, cpu_us,
                scene.entries);
    if (run == runs - 1) {
      std::printf("column 0 at the end (cards 0, 40, 80, ...):");
      for (const BenchCard* c : column_of(scene, 0))
        std::printf(" %.6f%s", c->position().y, c->resting ? "" : "(falling)");
      std::printf("\n");
    }
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu_times.begin(), cpu_times.end());
  std::printf(
      "median: %.1f us/frame (%.1f us CPU, spread %.1f-%.1f) over %d frames x %d runs, %d cards, "
      "%d area entries\n",
      times[times.size() / 2], cpu_times[cpu_times.size() / 2], cpu_times.front(), cpu_times.back(),
      frames, runs, card_count, entries);
  return verify_stacking(frames, card_count) ? 0 : 1;
}
