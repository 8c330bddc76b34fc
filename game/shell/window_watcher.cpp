#include "game/shell/window_watcher.hpp"

#include <cmath>
#include <string>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/render/game_window.hpp"
#include "game/profile/player_prefs.hpp"

namespace vorlin {

namespace {

// Looks the game window up on every call: the window may be attached to, or detached from, the
// tree after the watcher was made, and the watcher must never reach a window that is gone.
class TreeWindow : public WatchedWindow {
 public:
  explicit TreeWindow(SceneTree& tree) : tree_(tree) {}

  void set_mode(WindowMode mode) override {
    if (GameWindow* w = window()) w->set_mode(mode);
  }
  void set_size(Vec2 size) override {
    if (GameWindow* w = window())
      w->set_size(size);
    else
      tree_.set_viewport_size(size);
  }
  Vec2 size_with_decorations() const override {
    if (const GameWindow* w = window()) return w->size_with_decorations();
    return tree_.viewport_size();
  }
  // The game window hands every new size to the tree's viewport, so one subscription serves
  // both the window and the headless tree.
  void on_resized(const Lifetime& owner, std::function<void()> fn) override {
    tree_.viewport_resized.connect(owner, std::move(fn));
  }

 private:
  GameWindow* window() const { return dynamic_cast<GameWindow*>(tree_.frame_hooks()); }

  SceneTree& tree_;
};

// A preference's value for a message; never fails, whatever bytes a text holds.
std::string shown(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WindowMode read_mode(const PlayerPrefs& prefs) {
  const nlohmann::json value =
      prefs.get_pref("window_fullscreen", window_mode_number(WindowMode::WINDOWED));
  if (value.is_number()) {
    const double number = value.get<double>();
    if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e6) {
      const auto mode = window_mode_from_number(static_cast<int>(number));
      // A minimised window at start is a window the player cannot find.
      if (mode == WindowMode::MINIMIZED) {
        log_error("Preference \"window_fullscreen\" is ", shown(value),
                  " (minimised), which would hide the window; opening windowed");
        return WindowMode::WINDOWED;
      }
      if (mode) return *mode;
    }
  }
  log_error("Preference \"window_fullscreen\" is not a window mode: ", shown(value),
            "; opening windowed");
  return WindowMode::WINDOWED;
}

std::optional<double> read_side(const nlohmann::json& size, const char* member) {
  const auto it = size.find(member);
  if (it == size.end() || !it->is_number()) return std::nullopt;
  const double side = std::round(it->get<double>());
  if (!std::isfinite(side) || side < WindowSettings::MIN_SIDE || side > WindowSettings::MAX_SIDE) return std::nullopt;
  return side;
}

Vec2 read_size(const PlayerPrefs& prefs) {
  const Vec2 fallback{WindowSettings::DEFAULT_WIDTH, WindowSettings::DEFAULT_HEIGHT};
  const nlohmann::json value =
      prefs.get_pref("window_size", nlohmann::json{{"x", fallback.x}, {"y", fallback.y}});
  if (value.is_object()) {
    const auto x = read_side(value, "x");
    const auto y = read_side(value, "y");
    if (x && y) return {*x, *y};
  }
  log_error("Preference \"window_size\" needs whole numbers \"x\" and \"y\" from ",
            WindowSettings::MIN_SIDE, " to ", WindowSettings::MAX_SIDE, ": ", shown(value), "; opening at ", fallback.x, "x",
            fallback.y);
  return fallback;
}

}  // namespace

Vec2 read_window_settings_size(const PlayerPrefs& prefs) {
  return read_size(prefs);
}

std::unique_ptr<WatchedWindow> watch_tree_window(SceneTree& tree) {
  return std::make_unique<TreeWindow>(tree);
}

WindowSettings read_window_settings(const PlayerPrefs* prefs) {
  WindowSettings settings;
  if (!prefs) return settings;
  settings.mode = read_mode(*prefs);
  if (settings.mode == WindowMode::WINDOWED) settings.size = read_size(*prefs);
  return settings;
}

WindowWatcher::WindowWatcher(std::string name) : Node(std::move(name)) {}

WindowWatcher::WindowWatcher(std::unique_ptr<WatchedWindow> window, std::string name)
    : Node(std::move(name)), window_(std::move(window)) {}

WindowWatcher::~WindowWatcher() = default;

void WindowWatcher::ready() {
  SceneTree& tree = get_tree();
  if (!window_) window_ = watch_tree_window(tree);
  window_->on_resized(*this, [this] { resize_watch(); });
  settings_ = read_window_settings(prefs());
  // The size is kept for a later switch back to the windowed mode.
  if (settings_.mode != WindowMode::WINDOWED && prefs() &&
      prefs()->has_pref(pref_keys::WINDOW_SIZE))
    settings_.size = read_window_settings_size(*prefs());
  orientation_ = read_orientation(prefs());
  window_->set_mode(settings_.mode);
  if (settings_.mode == WindowMode::WINDOWED) window_->set_size(settings_.size);
  set_process_mode(ProcessMode::ALWAYS);
  set_process_input(true);
  resize_watch();
}

PlayerPrefs* WindowWatcher::prefs() const {
  return is_inside_tree() ? get_tree().find_singleton<PlayerPrefs>() : nullptr;
}

void WindowWatcher::change_mode(WindowMode mode) {
  if (!window_) return;
  settings_.mode = mode;
  window_->set_mode(mode);
  if (mode == WindowMode::WINDOWED) window_->set_size(settings_.size);
  if (PlayerPrefs* p = prefs()) p->set_pref(pref_keys::WINDOW_MODE, window_mode_number(mode));
  resize_watch();
}

void WindowWatcher::toggle_fullscreen() {
  change_mode(settings_.mode == WindowMode::WINDOWED ? WindowMode::FULLSCREEN
                                                     : WindowMode::WINDOWED);
}

void WindowWatcher::change_size(Vec2 size) {
  settings_.size = size;
  if (PlayerPrefs* p = prefs()) store_window_size(*p, size);
  if (window_ && settings_.mode == WindowMode::WINDOWED) window_->set_size(size);
}

void WindowWatcher::change_orientation(Orientation orientation) {
  orientation_ = orientation;
  if (PlayerPrefs* p = prefs()) store_orientation(*p, orientation);
  resize_watch();
}

void WindowWatcher::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  if (!key || !key->pressed || key->echo || key->key_name != "F11") return;
  event.set_handled();
  toggle_fullscreen();
}

void WindowWatcher::resize_watch() {
  if (!window_) return;
  const Vec2 size = window_->size_with_decorations();
  switch (orientation_) {
    case Orientation::LANDSCAPE:
      is_landscape_ = true;
      break;
    case Orientation::PORTRAIT:
      is_landscape_ = false;
      break;
    case Orientation::FOLLOW_WINDOW:
      is_landscape_ = !(size.x < size.y);
      break;
  }
  size_change.emit(*is_landscape_);
}

}  // namespace vorlin
