// The program's window: an SDL2 window with an OpenGL 3.3 core context, the renderer and the
// Dear ImGui layer. It plugs into a SceneTree as its frame hooks (events in, frames out) and
// offers the real-clock run loop and captures of the rendered view.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/signal.hpp"
#include "engine/io/image.hpp"
#include "engine/render/changed_region.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/render/window_mode.hpp"

namespace vorlin {

class Renderer;
class UiRenderer;
class UiGlyphs;

struct WindowOptions {
  Vec2 size{1152.0, 648.0};
  // The smallest inner size the window may take (none below 1×1): the user cannot drag it
  // smaller, and sizes asked for below it are raised to it. Given wide, a window taller than
  // wide keeps to it turned on its side.
  Vec2 min_size{1.0, 1.0};
  std::string title = "Vorlin";
  WindowMode mode = WindowMode::WINDOWED;
  bool resizable = true;
  // Wait for the display between frames; when the driver offers no vsync, the run loop caps
  // itself at max_fps instead.
  bool vsync = true;
  int max_fps = 60;
  // Draw the 2D controls with Dear ImGui.
  bool ui = true;
  // UI text size: the em size of DejaVu Sans in pixels.
  double ui_font_size = 17.0;
  int msaa_samples = 0;
};

class GameWindow : public FrameHooks {
 public:
  // Opens the window; nullptr, with a line on standard error, when there is no display or no
  // OpenGL 3.3 context. One window at a time (Dear ImGui keeps one context).
  static std::unique_ptr<GameWindow> open(const WindowOptions& options = {});
  ~GameWindow() override;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Makes this window the tree's frame hooks and gives the tree the window's size.
  void attach(SceneTree& tree);
  void detach();

  // FrameHooks: turn window events into input events; draw the frame and show it.
  void poll(SceneTree& tree) override;
  void draw(SceneTree& tree) override;

  // Steps the tree with the real clock until it asks to quit; returns its exit code. A frame is
  // drawn only when it would differ from the one on screen; while nothing runs (no input, tween,
  // physics or deferred work, and the last frame changed nothing) the loop sleeps until the next
  // event, timer or turn of the clock's second, and wakes every IDLE_WAKE_SECONDS at least so
  // that frame updates (the network's poll) keep running.
  int run(SceneTree& tree);
  static constexpr double IDLE_WAKE_SECONDS = 0.1;
  // A second after the player's last input, motion that goes on by itself (the CPU seats'
  // cards) is drawn at this rate; the next input brings back the full one at once.
  static constexpr double WATCHING_AFTER_SECONDS = 1.0;
  static constexpr double WATCHING_FPS = 30.0;
  // Longest frame the run loop passes to the tree, so a stall does not jump the game ahead.
  static constexpr double MAX_FRAME_DT = 0.1;

  // Inner size in pixels (what the tree's viewport is).
  Vec2 size() const;
  // Size including the title bar and borders, where the system reports them.
  Vec2 size_with_decorations() const;
  // The part of the screen the window stands on that a window may take (the desktop less its
  // panels and docks), in pixels; none when the system cannot tell.
  std::optional<Vec2> usable_screen_size() const;
  // Puts the window in the middle of the screen it stands on (a window given a new size keeps
  // its top-left corner, and may hang off the screen's edge).
  void centre_on_screen();
  // Raised to the window's smallest size where it falls below it.
  void set_size(Vec2 size);
  WindowMode mode() const;
  void set_mode(WindowMode mode);
  void set_title(const std::string& title);
  // Raised with the new inner size whenever it changes (by the user, set_size or set_mode).
  Signal<Vec2> size_changed;

  // The rendered view as it stands now: the scene, the last frame's UI (unless left out) and
  // the screen overlays, top row first, opaque.
  Image capture(bool include_ui = true);
  // Hands the next frame's picture to `fn`, just before the frame is shown.
  void capture_next_frame(std::function<void(Image)> fn);
  // After `request.frames` more frames, saves the frame as a PNG and asks the tree to quit
  // (exit code 1 when the file cannot be written).
  void take_screenshot(ScreenshotRequest request);

  // Blocks until the GPU has finished every frame so far (for honest frame timings).
  void finish_gpu();

  Renderer& renderer() { return *renderer_; }
  // SDL's id of the window, for events made up by tests.
  std::uint32_t window_id() const;
  std::uint64_t frames_drawn() const { return frames_drawn_; }
  // Times the run loop went to sleep for want of anything to do.
  std::uint64_t rests() const { return rests_; }
  // Draws the next frame even if it looks like the last one, whole.
  void redraw() { redraw_ = true; }
  // Whether frames draw only what changed into a back buffer that keeps the one on screen (as
  // where a software rasteriser keeps it in memory of its own), rather than whole.
  bool draws_changes_only() const { return back_buffer_survives_ && !whole_frames_; }
  // Draws every frame whole, straight into the back buffer, as windows did before they kept
  // their pictures (to measure the difference).
  void set_draws_whole_frames(bool whole);

 private:
  struct Sdl;
  explicit GameWindow(std::unique_ptr<Sdl> sdl, const WindowOptions& options);
  // Starts Dear ImGui and its renderer; without them the window shows no UI.
  void init_ui(double font_size);
  void handle_event(const void* sdl_event, SceneTree& tree);
  void press_key_for_pad(std::uint8_t button, bool pressed);
  void size_maybe_changed();
  glm::ivec2 drawable_size() const;
  void finish_frame_captures(SceneTree& tree);
  bool may_rest(const SceneTree& tree) const;
  double frame_rate_now() const;
  double rest_seconds(const SceneTree& tree) const;

  // The fingerprints of the frame on screen (none before the first).
  struct Shown {
    std::uint64_t scene = 0, ui = 0, ui_pictures = 0, overlays = 0;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> shown_;
  // The UI's lists as the frame on screen holds them.
  std::vector<SurfaceFootprint> ui_shown_;
  // Whether the back buffer keeps its pixels across a swap, and holds the frame on screen now.
  bool back_buffer_survives_ = false;
  bool back_buffer_current_ = false;
  bool whole_frames_ = false;
  bool last_frame_new_ = true;
  bool redraw_ = true;
  std::uint64_t rests_ = 0;
  std::chrono::steady_clock::time_point last_input_ = std::chrono::steady_clock::now();
  std::unique_ptr<UiGlyphs> glyphs_;

  std::unique_ptr<Sdl> sdl_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<UiRenderer> ui_renderer_;  // Dear ImGui's draw lists; none without the UI
  SceneTree* tree_ = nullptr;
  WindowOptions options_;
  bool vsync_ = false;
  Vec2 last_size_{0.0};
  std::uint64_t frames_drawn_ = 0;
  std::vector<std::function<void(Image)>> frame_captures_;
  std::optional<ScreenshotRequest> screenshot_;
  std::uint64_t screenshot_frame_ = 0;
  std::vector<std::int64_t> fingers_;
  // Where the pointer last was over the window, for the UI when the window lacks focus.
  std::optional<Vec2> pointer_;
};

}  // namespace vorlin
