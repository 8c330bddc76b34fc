// The window watcher: an application singleton that opens the program's window in the mode and
// size kept in the preferences, and tells the screens whether the window is landscape or
// portrait, so the 3D screens can switch between their landscape and portrait cameras.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/render/window_mode.hpp"
#include "game/profile/game_settings.hpp"
#include "game/shell/window_fit.hpp"

namespace vorlin {

class PlayerPrefs;
class SceneTree;

// What the watcher needs of the program's window.
class WatchedWindow {
 public:
  virtual ~WatchedWindow() = default;
  virtual void set_mode(WindowMode mode) = 0;
  virtual void set_size(Vec2 size) = 0;
  // The outer size: the inner size plus the title bar and borders.
  virtual Vec2 size_with_decorations() const = 0;
  // Calls `fn` after every change of the window's size, for as long as `owner` lives.
  virtual void on_resized(const Lifetime& owner, std::function<void()> fn) = 0;
  // The usable area of the screen the window stands on; none where there is no screen.
  virtual std::optional<ScreenArea> screen() const { return std::nullopt; }
  // The mode the window is in now (the player or the window manager may have changed it).
  virtual std::optional<WindowMode> current_mode() const { return std::nullopt; }
  // The inner size, without decorations.
  virtual Vec2 inner_size() const { return size_with_decorations(); }
  // Puts the window in the middle of its screen.
  virtual void centre() {}
};

// The tree's window: the game window when one is attached to the tree, otherwise the tree's
// nominal viewport (headless), whose size stands in for the window's.
std::unique_ptr<WatchedWindow> watch_tree_window(SceneTree& tree);

// The window preferences as the watcher applies them.
struct WindowSettings {
  static constexpr double DEFAULT_WIDTH = 1152.0;
  static constexpr double DEFAULT_HEIGHT = 648.0;
  // Sizes outside this range cannot be a window the player meant: a side under MIN_SIDE
  // leaves a window too small to see or use.
  static constexpr double MIN_SIDE = 200.0;
  static constexpr double MAX_SIDE = 16384.0;

  WindowMode mode = WindowMode::WINDOWED;
  // Only applied in the windowed mode.
  Vec2 size{DEFAULT_WIDTH, DEFAULT_HEIGHT};
};

// Reads "window_fullscreen" and, in the windowed mode only, "window_size". A missing mode gets
// the store's error line and the default; a missing size is quietly the default (the watcher
// then fits the first window to the screen); a value that is not a window mode, a mode that
// would hide the window (minimised), or not a usable size gets a line of its own and the
// default. Without a store: the defaults, quietly.
WindowSettings read_window_settings(const PlayerPrefs* prefs);
// "window_size" alone, checked the same way.
Vec2 read_window_settings_size(const PlayerPrefs& prefs);

class WindowWatcher : public Node {
 public:
  // Watches the tree's window (see watch_tree_window); attach the game window to the tree
  // before adding the watcher.
  explicit WindowWatcher(std::string name = "WindowWatcher");
  explicit WindowWatcher(std::unique_ptr<WatchedWindow> window, std::string name = "WindowWatcher");
  ~WindowWatcher() override;

  // Measures the window (decorations included) and raises `size_change` at once: false when
  // it is narrower than tall, true otherwise (a square counts as landscape).
  void resize_watch();

  // Raised with is_landscape.
  Signal<bool> size_change;

  // The orientation last reported; none before the first measurement.
  std::optional<bool> is_landscape() const { return is_landscape_; }

  // --- What the settings screen and F11 change; each is applied at once and saved ---
  WindowMode mode() const { return settings_.mode; }
  // The size the window has in the windowed mode.
  Vec2 windowed_size() const { return settings_.size; }
  // Each change is applied even when it cannot be saved; the answer says whether it was.
  bool change_mode(WindowMode mode);
  // Between the windowed mode and full screen.
  bool toggle_fullscreen();
  // Resizes the window now when it is windowed; kept for the windowed mode otherwise.
  bool change_size(Vec2 size);
  // A fixed orientation overrides the window's shape in every report.
  Orientation orientation() const { return orientation_; }
  bool change_orientation(Orientation orientation);
  // The windowed sizes that fit the screen (none known headless: the usual wide sizes).
  std::vector<Vec2> offered_sizes() const;

  // A size the player set by dragging the window's edge is saved once it has stood still
  // this long, so a drag writes the file once.
  static constexpr double DRAGGED_SIZE_SAVE_DELAY = 0.5;

  // Set-up: subscribes to the window's size changes, applies the saved mode and size, and
  // reports the orientation.
  void ready() override;
  // F11 toggles full screen on every screen, paused or not.
  void input(InputEvent& event) override;

 private:
  PlayerPrefs* prefs() const;
  // The size to open the windowed mode at: the saved one shrunk to fit the screen, or a size
  // fitted to the screen when none was saved.
  Vec2 opening_size(bool size_saved) const;
  // Keeps a size the player gave the window by hand (not one the watcher asked for).
  void notice_dragged_size();
  void save_dragged_size();

  std::unique_ptr<WatchedWindow> window_;
  bool save_pending_ = false;
  std::optional<bool> is_landscape_;
  WindowSettings settings_;
  Orientation orientation_ = Orientation::FOLLOW_WINDOW;
};

}  // namespace vorlin
