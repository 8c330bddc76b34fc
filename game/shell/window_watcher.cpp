/*
 * Applies the saved window mode, size and orientation when the node becomes ready, then keeps
 * window and preferences in step. The readers at the top turn stored JSON into usable settings and
 * log a value they reject. The watcher reaches the window through WatchedWindow, which TreeWindow
 * implements over the scene tree. Requests arrive through the change methods and F11, dragged
 * sizes through the resize subscription. All of them meet in settings_, while resize_watch() turns
 * the orientation into the landscape flag that size_change carries.
 */
#include "game/shell/window_watcher.hpp"

#include <cmath>
#include <string>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/game_window.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/shell/notices.hpp"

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
  // Without a window the viewport takes the size itself, so a headless tree is resized as well.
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
  std::optional<ScreenArea> screen() const override {
    if (const GameWindow* w = window()) return screen_area_of_window(*w);
    return std::nullopt;
  }
  std::optional<WindowMode> current_mode() const override {
    if (const GameWindow* w = window()) return w->mode();
    return std::nullopt;
  }
  Vec2 inner_size() const override {
    if (const GameWindow* w = window()) return w->size();
    return tree_.viewport_size();
  }
  void centre() override {
    if (GameWindow* w = window()) centre_window_on_screen(*w);
  }

 private:
  // The cast yields null both when the tree has no hooks and when they are not a GameWindow.
  GameWindow* window() const { return dynamic_cast<GameWindow*>(tree_.frame_hooks()); }

  SceneTree& tree_;
};

// A preference's value for a message; never fails, whatever bytes a text holds.
std::string shown(const nlohmann::json& value) {
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WindowMode read_mode(const PlayerPrefs& prefs) {
  const nlohmann::json value =
      prefs.get_pref("window_fullscreen", window_mode_number(WindowMode::WINDOWED));
  if (value.is_number()) {
    const double number = value.get<double>();
    // Checked before the cast, because converting a double outside the range of int is undefined.
    // A value such as 2.5 fails here and ends at the log line below.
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
  // Rounded before the range test, so a value a fraction under MIN_SIDE can still round up into
  // range.
  const double side = std::round(it->get<double>());
  // NaN would pass both comparisons, so it needs the test for finite values.
  if (!std::isfinite(side) || side < WindowSettings::MIN_SIDE || side > WindowSettings::MAX_SIDE) return std::nullopt;
  return side;
}

Vec2 read_size(const PlayerPrefs& prefs) {
  const Vec2 fallback{WindowSettings::DEFAULT_WIDTH, WindowSettings::DEFAULT_HEIGHT};
  // No size saved: the player never chose one, and the first window is fitted to the screen.
  if (!prefs.has_pref(pref_keys::WINDOW_SIZE)) return fallback;
  const nlohmann::json value = prefs.get_pref(pref_keys::WINDOW_SIZE);
  if (value.is_object()) {
    const auto x = read_side(value, "x");
    const auto y = read_side(value, "y");
    // One bad side discards the other too, so a saved width is not paired with a default height.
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
  // In other modes the size stays at its default here; ready() reads the saved one for itself.
  if (settings.mode == WindowMode::WINDOWED) settings.size = read_size(*prefs);
  return settings;
}

WindowWatcher::WindowWatcher(std::string name) : Node(std::move(name)) {}

WindowWatcher::WindowWatcher(std::unique_ptr<WatchedWindow> window, std::string name)
    : Node(std::move(name)), window_(std::move(window)) {}

WindowWatcher::~WindowWatcher() = default;

void WindowWatcher::ready() {
  SceneTree& tree = get_tree();
  // A window handed to the constructor is kept; otherwise the tree's own is used.
  if (!window_) window_ = watch_tree_window(tree);
  window_->on_resized(*this, [this] {
    resize_watch();
    notice_dragged_size();
  });
  // A size the player never chose (the packaged default) gives way to one that suits the screen.
  const bool size_saved = prefs() && prefs()->has_pref(pref_keys::WINDOW_SIZE) &&
                          read_window_size_chosen(prefs());
  settings_ = read_window_settings(prefs());
  // The size is kept for a later switch back to the windowed mode.
  if (settings_.mode != WindowMode::WINDOWED && size_saved)
    settings_.size = read_window_settings_size(*prefs());
  // Read before opening_size(), which chooses the shape of a first window by it.
  orientation_ = read_orientation(prefs());
  settings_.size = opening_size(size_saved);
  window_->set_mode(settings_.mode);
  if (settings_.mode == WindowMode::WINDOWED) {
    window_->set_size(settings_.size);
    window_->centre();
  }
  // F11 has to work while the game is paused.
  set_process_mode(ProcessMode::ALWAYS);
  set_process_input(true);
  // Emits once even if nothing was resized, so listeners already connected get a first value.
  resize_watch();
}

Vec2 WindowWatcher::opening_size(bool size_saved) const {
  // Without a screen to measure there is nothing to fit, and the size stays as it was read.
  const std::optional<ScreenArea> screen = window_->screen();
  // A tree without a store (a test, a tool) opens at the plain default.
  if (!screen || !prefs()) return settings_.size;
  // A size saved on a larger screen is brought down to this one; one that fits is kept exactly.
  if (size_saved) return shrink_to_fit(settings_.size, *screen);
  // Stays empty for FOLLOW_WINDOW, and first_window_size() then goes by the screen's own shape.
  std::optional<bool> landscape;
  if (orientation_ == Orientation::LANDSCAPE) landscape = true;
  if (orientation_ == Orientation::PORTRAIT) landscape = false;
  return first_window_size(*screen, landscape);
}

std::vector<Vec2> WindowWatcher::offered_sizes() const {
  // May be called before ready(), when window_ can still be null.
  const std::optional<ScreenArea> screen = window_ ? window_->screen() : std::nullopt;
  // Headless there is no screen to fit: every usual size counts as fitting.
  return offered_window_sizes(screen.value_or(ScreenArea{Vec2(WindowSettings::MAX_SIDE)}));
}

// Takes a size the player dragged the window to into the settings and schedules one delayed save.
void WindowWatcher::notice_dragged_size() {
  // The first test is the mode asked for, the second the mode the window reports. Without a window
  // the report is empty, which differs from WINDOWED, so a headless resize is not saved.
  if (settings_.mode != WindowMode::WINDOWED || window_->current_mode() != WindowMode::WINDOWED)
    return;
  const Vec2 now = window_->inner_size();
  // ready() and change_size() record the size before they apply it, so a resize to just that size
  // ends here and is not taken for a drag.
  if (now == settings_.size) return;
  settings_.size = now;
  // A drag brings many resizes. The first starts the delay, later ones only update settings_.size,
  // and the single save then writes the latest value.
  if (save_pending_) return;
  save_pending_ = true;
  get_tree().call_after(DRAGGED_SIZE_SAVE_DELAY, *this, [this] { save_dragged_size(); }, true);
}

void WindowWatcher::save_dragged_size() {
  // Cleared whether or not the save succeeds, so the next resize can schedule another.
  save_pending_ = false;
  PlayerPrefs* p = prefs();
  if (p && !store_window_size(*p, settings_.size))
    notify_player(get_tree(), tr("The window's new size could not be saved; the next start "
                                 "opens at the size saved before."));
}

// Null outside the tree or without a store; the change methods then count as saved, having nothing
// to write.
PlayerPrefs* WindowWatcher::prefs() const {
  return is_inside_tree() ? get_tree().find_singleton<PlayerPrefs>() : nullptr;
}

// The result speaks of saving only: with a window, the new mode is in force even when this returns
// false. Before there is a window nothing changes.
bool WindowWatcher::change_mode(WindowMode mode) {
  if (!window_) return false;
  settings_.mode = mode;
  window_->set_mode(mode);
  // Brings back the size kept in settings_ while another mode was in use.
  if (mode == WindowMode::WINDOWED) window_->set_size(settings_.size);
  PlayerPrefs* p = prefs();
  const bool saved = !p || p->set_pref(pref_keys::WINDOW_MODE, window_mode_number(mode));
  // Emits the orientation even if the switch raised no resize.
  resize_watch();
  return saved;
}

bool WindowWatcher::toggle_fullscreen() {
  // Every mode other than windowed, not fullscreen alone, goes back to windowed.
  return change_mode(settings_.mode == WindowMode::WINDOWED ? WindowMode::FULLSCREEN
                                                            : WindowMode::WINDOWED);
}

bool WindowWatcher::change_size(Vec2 size) {
  // Recorded in any mode. Outside windowed mode the window is left alone, and change_mode()
  // applies this size on the way back.
  settings_.size = size;
  PlayerPrefs* p = prefs();
  const bool saved = !p || store_window_size(*p, size);
  if (window_ && settings_.mode == WindowMode::WINDOWED) {
    window_->set_size(size);
    window_->centre();
  }
  return saved;
}

// The window keeps its size; only the stored choice, the flag and the signal follow.
bool WindowWatcher::change_orientation(Orientation orientation) {
  orientation_ = orientation;
  PlayerPrefs* p = prefs();
  const bool saved = !p || store_orientation(*p, orientation);
  resize_watch();
  return saved;
}

void WindowWatcher::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  // Echoes are skipped, or a held key would flip the mode again and again.
  if (!key || !key->pressed || key->echo || key->key_name != "F11") return;
  event.set_handled();
  if (!toggle_fullscreen())
    notify_player(get_tree(),
                  tr("The window mode could not be saved; the next start opens as before."));
}

void WindowWatcher::resize_watch() {
  if (!window_) return;
  // The shape is judged with title bar and borders included.
  const Vec2 size = window_->size_with_decorations();
  switch (orientation_) {
    case Orientation::LANDSCAPE:
      is_landscape_ = true;
      break;
    case Orientation::PORTRAIT:
      is_landscape_ = false;
      break;
    case Orientation::FOLLOW_WINDOW:
      // A square window counts as landscape: for 800x800, 800 < 800 is false.
      is_landscape_ = !(size.x < size.y);
      break;
  }
  // Emitted on each call, changed or not, so listeners must cope with repeats of the same value.
  size_change.emit(*is_landscape_);
}

}  // namespace vorlin
