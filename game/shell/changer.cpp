#include "game/shell/changer.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/screen_overlay.hpp"
#include "engine/time/tween.hpp"

namespace vorlin {

namespace {

// A diagonal front of diamond tiles. Covering, the tiles sprout from the top-left corner and
// swell until they meet; uncovering, they shrink away in the same direction, so one wipe
// seems to pass over the screen. A thin gold rim lines each growing tile and fades once the
// tile is whole, so the covered screen is a calm, slowly shimmering night-blue lattice.
constexpr const char* WIPE_SHADER = R"(
uniform float position;
uniform int in_out;

// Tiles along the screen's shorter side.
const float TILES = 9.0;
// Share of the sweep over which one tile grows from nothing to whole.
const float BAND = 0.35;

float tile_hash(vec2 p) {
  return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

vec4 fragment() {
  // 0: uncovered, 1: covered.
  float t = clamp((1.0 - position) / 2.5, 0.0, 1.0);
  float tile = max(min(u_screen_size.x, u_screen_size.y) / TILES, 1.0);
  vec2 grid = v_uv * u_screen_size / tile;
  vec2 id = floor(grid);
  vec2 q = fract(grid) - 0.5;
  vec2 centre = (id + 0.5) * tile / max(u_screen_size, vec2(1.0));
  float order = clamp((centre.x + centre.y) * 0.5, 0.0, 1.0);
  if (in_out == 0) order = 1.0 - order;
  // A little disorder keeps the front from looking ruled.
  order = order * 0.85 + tile_hash(id) * 0.15;
  float grow = clamp((t * (1.0 + BAND) - order) / BAND, 0.0, 1.0);

  float m = abs(q.x) + abs(q.y);  // 1 at a tile's corners
  float aa = 1.5 / tile;
  float radius = grow * (1.0 + 2.0 * aa);
  float inside = 1.0 - smoothstep(radius - aa, radius + aa, m);
  if (grow >= 1.0) inside = 1.0;
  if (grow <= 0.0) inside = 0.0;

  vec3 deep = vec3(0.03, 0.045, 0.15);
  vec3 teal = vec3(0.05, 0.24, 0.34);
  vec2 from_centre = v_uv - 0.5;
  float glow = 1.0 - clamp(dot(from_centre, from_centre) * 1.6, 0.0, 1.0);
  float shimmer = 0.5 + 0.5 * sin(u_time * 1.3 + (id.x - id.y) * 0.55);
  vec3 col = mix(deep, teal, glow * 0.75 + shimmer * 0.15);
  // Growing tiles are pillowed; whole ones flatten into one calm surface.
  col *= 1.0 - 0.35 * m * (1.0 - 0.8 * grow);
  col *= 0.95 + 0.1 * tile_hash(id + 17.0);
  // The diamonds of half size meet across tiles: a faint harlequin lattice.
  float lattice = 1.0 - smoothstep(0.0, 2.5 * aa, abs(m - 0.5));
  vec3 gold = vec3(0.95, 0.74, 0.3);
  col = mix(col, gold, lattice * grow * 0.18);
  float rim = smoothstep(radius - 6.0 * aa, radius - aa, m) * (1.0 - grow);
  col = mix(col, gold, rim * 0.9);

  vec4 tint = albedo();
  return vec4(col * tint.rgb, tint.a * inside);
}
)";

}  // namespace

Changer::Changer(std::string name) : Node(std::move(name)) {
  // The wipe has to keep running while it holds the game paused.
  set_process_mode(ProcessMode::ALWAYS);
  picture_ = &add<ScreenOverlay>("changer");
  picture_->layer = LAYER;
  picture_->set_color({1.0, 1.0, 1.0, 1.0});
  picture_->set_fragment_shader(WIPE_SHADER);
  picture_->set_shader_parameter("in_out", 0);
  // The first screen starts uncovered.
  set_shader_position(UNCOVERED);
}

double Changer::shader_position() const {
  return picture_->get_shader_float("position", UNCOVERED);
}

int Changer::in_out() const {
  return static_cast<int>(picture_->get_shader_float("in_out", 0.0));
}

double Changer::opacity() const {
  return picture_->opacity();
}

void Changer::set_shader_position(double value) {
  picture_->set_shader_parameter("position", value);
  update_visibility();
}

void Changer::set_in_out(int value) {
  picture_->set_shader_parameter("in_out", value);
}

void Changer::set_opacity(double alpha) {
  picture_->set_opacity(alpha);
  update_visibility();
}

void Changer::update_visibility() {
  // An uncovered or invisible wipe would only cost a full-screen pass.
  picture_->visible = opacity() > 0.0 && shader_position() < UNCOVERED;
}

std::shared_ptr<Tween> Changer::sweep(double from, double to, double duration) {
  std::shared_ptr<Tween> tween = create_tween();
  tween->set_pause_mode(Tween::PauseMode::PROCESS);
  tween->tween_method([this](double value) { set_shader_position(value); }, from, to,
                      std::max(duration, 0.0));
  tween->set_trans(Trans::LINEAR);
  const std::shared_ptr<Tween> before = std::exchange(running_, tween).lock();
  if (before) before->kill();
  return tween;
}

Task Changer::In(double duration, double alpha) {
  set_opacity(alpha);
  set_shader_position(COVERED);
  set_in_out(0);
  std::shared_ptr<Tween> tween = sweep(COVERED, UNCOVERED, duration);
  co_await *tween;
  if (tween != running_.lock()) co_return;
  scene_start.emit();
  get_tree().set_paused(false);
}

Task Changer::Out(double duration, std::string scene_path, double alpha) {
  get_tree().set_paused(true);
  set_opacity(alpha);
  set_shader_position(UNCOVERED);
  set_in_out(1);
  std::shared_ptr<Tween> tween = sweep(UNCOVERED, COVERED, duration);
  co_await *tween;
  if (tween != running_.lock() || scene_path.empty()) co_return;
  SceneTree& tree = get_tree();
  if (!tree.change_scene(scene_path)) {
    // Leaving the player on a covered, paused screen would look like a hang, so the current
    // screen comes back instead.
    log_error("Screen transition to \"", scene_path, "\" failed: staying on the current screen");
    set_shader_position(UNCOVERED);
    tree.set_paused(false);
    co_return;
  }
  scene_changed.emit();
  tree.set_paused(false);
}

void wipe_to_scene(SceneTree& tree, std::string_view scene_path, double seconds) {
  const std::string path(scene_path);
  if (auto* changer = tree.find_singleton<Changer>())
    changer->Out(seconds, path);
  else
    tree.change_scene(path);
}

void uncover_screen(SceneTree& tree, double seconds) {
  if (auto* changer = tree.find_singleton<Changer>()) changer->In(seconds);
}

}  // namespace vorlin
