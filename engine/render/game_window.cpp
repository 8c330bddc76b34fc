#include "engine/render/game_window.hpp"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/render/frame_digest.hpp"
#include "engine/render/gl_object.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sdl_on_demand.hpp"
#include "engine/render/ui_glyphs.hpp"
#include "engine/render/ui_renderer.hpp"
#include "engine/ui/frame_notes.hpp"
#include "engine/ui/ui_layer.hpp"

namespace vorlin {

struct GameWindow::Sdl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::optional<GlContextLife> life;
  std::vector<SDL_GameController*> pads;
  bool pads_started = false;

  ~Sdl() {
    for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
    if (pads_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

namespace {

// Past this many separate changed regions a frame joins them: the UI's lists are drawn once
// more for each.
constexpr size_t MOST_CHANGED_REGIONS = 4;
// The overlays' fingerprint when none shows.
const std::uint64_t NO_OVERLAYS = FrameDigest{}.value();

std::optional<MouseButton> to_button(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::LEFT;
    case SDL_BUTTON_RIGHT:
      return MouseButton::RIGHT;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::MIDDLE;
    default:
      return std::nullopt;
  }
}

Uint32 fullscreen_flags(WindowMode mode) {
  switch (mode) {
    case WindowMode::FULLSCREEN:
      return SDL_WINDOW_FULLSCREEN_DESKTOP;
    case WindowMode::EXCLUSIVE_FULLSCREEN:
      return SDL_WINDOW_FULLSCREEN;
    default:
      return 0;
  }
}

// The smallest size for a window of `shape`: min_size, turned on its side for a tall window.
glm::ivec2 smallest_size(const WindowOptions& options, Vec2 shape) {
  const int wide = std::max(1, static_cast<int>(std::max(options.min_size.x, options.min_size.y)));
  const int narrow =
      std::max(1, static_cast<int>(std::min(options.min_size.x, options.min_size.y)));
  return shape.x >= shape.y ? glm::ivec2{wide, narrow} : glm::ivec2{narrow, wide};
}

// Sizes below the smallest for their shape are raised to it.
glm::ivec2 allowed_size(const WindowOptions& options, Vec2 size) {
  const glm::ivec2 smallest = smallest_size(options, size);
  return {std::max(smallest.x, static_cast<int>(size.x)),
          std::max(smallest.y, static_cast<int>(size.y))};
}

bool is_player_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      return true;
    default:
      return false;
  }
}

// SDL's drivers that draw into memory and show nothing.
constexpr std::array<std::string_view, 3> UNSEEN_DRIVERS = {"offscreen", "dummy", "evdev"};

bool unseen_driver(std::string_view name) {
  return std::find(UNSEEN_DRIVERS.begin(), UNSEEN_DRIVERS.end(), name) != UNSEEN_DRIVERS.end();
}

// When no display answers, SDL falls back to its offscreen driver, and the game would run where
// nobody sees it, with Mesa's software rasteriser busy on every core. So unless a driver is asked
// for by name (SDL_VIDEODRIVER, as the picture tests and benchmarks do), only the drivers that show
// a window are tried; SDL then fails with its reason.
void try_only_seen_drivers() {
  if (std::getenv("SDL_VIDEODRIVER")) return;
  std::string seen;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || unseen_driver(name)) continue;
    if (!seen.empty()) seen += ',';
    seen += name;
  }
  if (!seen.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, seen.c_str());
}

// Whether the back buffer still holds the last frame after a swap, as it does where a software
// rasteriser draws into memory of its own and copies that to the window: a frame then need draw
// only what changed. Two frames of nearly the same black tell.
bool back_buffer_survives_swaps(SDL_Window* window) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  glClearColor(0.0f, 0.0f, 2.0f / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  std::array<unsigned char, 4> pixel{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 2;
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::open(const WindowOptions& options) {
  if (std::string why; !load_sdl(why)) {
    log_error("Cannot open a window: SDL cannot be loaded: ", why);
    return nullptr;
  }
  try_only_seen_drivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log_error("Cannot open a window: no display could be used: ", SDL_GetError());
    return nullptr;
  }
  auto sdl = std::make_unique<Sdl>();
  // Gamepads are welcome, not needed: connected ones arrive as device events.
  sdl->pads_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!sdl->pads_started) log_info("No gamepads: ", SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, options.msaa_samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, std::max(options.msaa_samples, 0));
  Uint32 flags = SDL_WINDOW_OPENGL | fullscreen_flags(options.mode);
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.mode == WindowMode::MAXIMIZED) flags |= SDL_WINDOW_MAXIMIZED;
  if (options.mode == WindowMode::MINIMIZED) flags |= SDL_WINDOW_MINIMIZED;
  const glm::ivec2 opening = allowed_size(options, options.size);
  const int w = opening.x;
  const int h = opening.y;
  sdl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!sdl->window) {
    log_error("Cannot open a window: ", SDL_GetError());
    return nullptr;
  }
  sdl->context = SDL_GL_CreateContext(sdl->window);
  if (!sdl->context) {
    log_error("Cannot make an OpenGL 3.3 core context: ", SDL_GetError());
    return nullptr;
  }
  const glm::ivec2 smallest = smallest_size(options, options.size);
  SDL_SetWindowMinimumSize(sdl->window, smallest.x, smallest.y);
  SDL_GL_MakeCurrent(sdl->window, sdl->context);
  sdl->life.emplace();
  register_gl_life(sdl->window, &*sdl->life);
  return std::unique_ptr<GameWindow>(new GameWindow(std::move(sdl), options));
}

GameWindow::GameWindow(std::unique_ptr<Sdl> sdl, const WindowOptions& options)
    : sdl_(std::move(sdl)), options_(options) {
  // Adaptive vsync first, then plain vsync; offscreen drivers usually refuse both.
  if (options.vsync)
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  else
    SDL_GL_SetSwapInterval(0);
  renderer_ = std::make_unique<Renderer>();
  back_buffer_survives_ = back_buffer_survives_swaps(sdl_->window);
  if (options.ui) init_ui(options.ui_font_size);
  last_size_ = size();
}

GameWindow::~GameWindow() {
  detach();
  SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
  if (ui_renderer_) {
    ui_renderer_.reset();
    ui::set_frame_notes(nullptr);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  renderer_.reset();
  // GL objects that outlive the window (textures in the tree) must not touch it from now on.
  register_gl_life(sdl_->window, nullptr);
  sdl_->life.reset();
}

void GameWindow::init_ui(double font_size) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No imgui.ini or log files in the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  glyphs_ =
      std::make_unique<UiGlyphs>(font_size, UiGlyphs::regular_faces(), UiGlyphs::bold_faces());
  glyphs_->build();
  ui::set_frame_notes(glyphs_.get());
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL2_InitForOpenGL(sdl_->window, sdl_->context)) {
    log_error("Cannot start the UI layer");
    ImGui::DestroyContext();
    return;
  }
  ui_renderer_ = UiRenderer::create();
  if (!ui_renderer_) {
    log_error("Cannot start the UI layer");
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    return;
  }
}

void GameWindow::attach(SceneTree& tree) {
  if (tree_ && tree_ != &tree) detach();
  tree_ = &tree;
  tree.set_frame_hooks(this);
  tree.set_viewport_size(size());
}

void GameWindow::detach() {
  if (tree_ && tree_->frame_hooks() == this) tree_->set_frame_hooks(nullptr);
  tree_ = nullptr;
}

std::uint32_t GameWindow::window_id() const {
  return SDL_GetWindowID(sdl_->window);
}

Vec2 GameWindow::size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl_->window, &w, &h);
  return {w, h};
}

Vec2 GameWindow::size_with_decorations() const {
  int top = 0, left = 0, bottom = 0, right = 0;
  // Without a window manager (or on drivers that cannot tell) the borders count as none.
  if (SDL_GetWindowBordersSize(sdl_->window, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  return size() + Vec2(left + right, top + bottom);
}

std::optional<Vec2> GameWindow::usable_screen_size() const {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(sdl_->window), 0), &bounds) !=
          0 ||
      bounds.w <= 0 || bounds.h <= 0)
    return std::nullopt;
  return Vec2(bounds.w, bounds.h);
}

void GameWindow::centre_on_screen() {
  const int display = std::max(SDL_GetWindowDisplayIndex(sdl_->window), 0);
  SDL_SetWindowPosition(sdl_->window, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                        static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
}

glm::ivec2 GameWindow::drawable_size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

void GameWindow::size_maybe_changed() {
  const Vec2 now = size();
  if (now == last_size_) return;
  // A window that turned from wide to tall (or back) may shrink as far as its new shape allows.
  const glm::ivec2 smallest = smallest_size(options_, now);
  SDL_SetWindowMinimumSize(sdl_->window, smallest.x, smallest.y);
  last_size_ = now;
  if (tree_) tree_->set_viewport_size(now);
  size_changed.emit(now);
}

void GameWindow::set_size(Vec2 size) {
  // The smallest size of the shape asked for: the window is turned first, then shrunk.
  const glm::ivec2 asked = allowed_size(options_, size);
  const glm::ivec2 smallest = smallest_size(options_, size);
  SDL_SetWindowMinimumSize(sdl_->window, smallest.x, smallest.y);
  SDL_SetWindowSize(sdl_->window, asked.x, asked.y);
  size_maybe_changed();
}

WindowMode GameWindow::mode() const {
  const Uint32 flags = SDL_GetWindowFlags(sdl_->window);
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
    return WindowMode::FULLSCREEN;
  if (flags & SDL_WINDOW_FULLSCREEN) return WindowMode::EXCLUSIVE_FULLSCREEN;
  if (flags & SDL_WINDOW_MINIMIZED) return WindowMode::MINIMIZED;
  if (flags & SDL_WINDOW_MAXIMIZED) return WindowMode::MAXIMIZED;
  return WindowMode::WINDOWED;
}

void GameWindow::set_mode(WindowMode mode) {
  SDL_Window* w = sdl_->window;
  if (SDL_SetWindowFullscreen(w, fullscreen_flags(mode)) != 0)
    log_error("Cannot switch the window to ", window_mode_name(mode), ": ", SDL_GetError());
  switch (mode) {
    case WindowMode::WINDOWED:
      SDL_RestoreWindow(w);
      break;
    case WindowMode::MINIMIZED:
      SDL_MinimizeWindow(w);
      break;
    case WindowMode::MAXIMIZED:
      SDL_MaximizeWindow(w);
      break;
    default:
      break;
  }
  size_maybe_changed();
}

void GameWindow::set_title(const std::string& title) {
  SDL_SetWindowTitle(sdl_->window, title.c_str());
}

// ---------------------------------------------------------------------------------------------
// Events

void GameWindow::poll(SceneTree& tree) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (ui_renderer_) ImGui_ImplSDL2_ProcessEvent(&e);
    handle_event(&e, tree);
  }
}

void GameWindow::handle_event(const void* event, SceneTree& tree) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  if (is_player_input(e)) last_input_ = std::chrono::steady_clock::now();
  // What the UI takes does not reach the 3D world. Releases and motion always pass, so a drag
  // that ends over a panel still ends.
  const bool ui_mouse = ui_renderer_ && ImGui::GetIO().WantCaptureMouse;
  const bool ui_keys = ui_renderer_ && ImGui::GetIO().WantCaptureKeyboard;
  const Vec2 window = size();
  switch (e.type) {
    case SDL_QUIT:
      tree.quit(0);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESIZED)
        size_maybe_changed();
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.reset();
      // Uncovered, shown again or resized: the window system may have lost the picture.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redraw_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
      const auto button = to_button(e.button.button);
      pointer_ = Vec2(e.button.x, e.button.y);
      if (!button || (pressed && ui_mouse)) break;
      tree.push_input(InputEvent(MouseButtonEvent{*button, pressed, Vec2(e.button.x, e.button.y)}));
      break;
    }
    case SDL_MOUSEMOTION:
      pointer_ = Vec2(e.motion.x, e.motion.y);
      tree.push_input(InputEvent(
          MouseMotionEvent{Vec2(e.motion.x, e.motion.y), Vec2(e.motion.xrel, e.motion.yrel)}));
      break;
    case SDL_MOUSEWHEEL: {
      if (ui_mouse || e.wheel.y == 0) break;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      const MouseButton b = e.wheel.y > 0 ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN;
      tree.push_input(InputEvent(MouseButtonEvent{b, true, Vec2(x, y)}));
      tree.push_input(InputEvent(MouseButtonEvent{b, false, Vec2(x, y)}));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool pressed = e.type == SDL_KEYDOWN;
      if (pressed && ui_keys) break;
      KeyEvent k;
      k.keycode = e.key.keysym.sym;
      k.key_name = SDL_GetKeyName(e.key.keysym.sym);
      k.pressed = pressed;
      k.echo = e.key.repeat != 0;
      k.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      tree.push_input(InputEvent(std::move(k)));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        sdl_->pads.push_back(pad);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
        std::erase(sdl_->pads, pad);
        SDL_GameControllerClose(pad);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      press_key_for_pad(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // Touches are numbered from 0 in the order the fingers went down.
      const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
      auto it = std::find(fingers_.begin(), fingers_.end(), id);
      if (it == fingers_.end()) it = fingers_.insert(fingers_.end(), id);
      const int index = static_cast<int>(it - fingers_.begin());
      const Vec2 at(e.tfinger.x * window.x, e.tfinger.y * window.y);
      if (e.type == SDL_FINGERMOTION) {
        const Vec2 rel(e.tfinger.dx * window.x, e.tfinger.dy * window.y);
        tree.push_input(InputEvent(ScreenDragEvent{index, at, rel}));
      } else {
        const bool pressed = e.type == SDL_FINGERDOWN;
        if (!(pressed && ui_mouse))
          tree.push_input(InputEvent(ScreenTouchEvent{index, pressed, at}));
        if (!pressed) fingers_.erase(it);
      }
      break;
    }
    default:
      break;
  }
}

static_assert(keys::RETURN == SDLK_RETURN && keys::ESCAPE == SDLK_ESCAPE && keys::TAB == SDLK_TAB &&
              keys::SPACE == SDLK_SPACE && keys::UP == SDLK_UP && keys::DOWN == SDLK_DOWN &&
              keys::LEFT == SDLK_LEFT && keys::RIGHT == SDLK_RIGHT &&
              keys::KEYPAD_ENTER == SDLK_KP_ENTER);

// A gamepad works the screens as the keyboard does: its buttons come back as the keys they stand
// for, so the UI, ImGui's lists and the game's own handlers see one kind of input.
void GameWindow::press_key_for_pad(std::uint8_t button, bool pressed) {
  SDL_Keycode key = SDLK_UNKNOWN;
  SDL_Keymod mod = KMOD_NONE;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      key = SDLK_RETURN;
      break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_BACK:
      key = SDLK_ESCAPE;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      key = SDLK_UP;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      key = SDLK_DOWN;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      key = SDLK_LEFT;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      key = SDLK_RIGHT;
      break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      key = SDLK_TAB;
      break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      key = SDLK_TAB;
      mod = KMOD_LSHIFT;
      break;
    default:
      return;
  }
  SDL_Event k{};
  k.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  k.key.windowID = window_id();
  k.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  k.key.keysym.sym = key;
  k.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  k.key.keysym.mod = static_cast<Uint16>(mod);
  SDL_PushEvent(&k);
}

// ---------------------------------------------------------------------------------------------
// Frames

namespace {

// Each of ImGui's lists (one a control) leaves a footprint: a fingerprint of its vertices,
// indices and commands, and the pixels its vertices span (GL's way up, in a window of `height`).
std::vector<SurfaceFootprint> ui_footprints(const ImDrawData& data, int width, int height) {
  // Edges of antialiased fills and text reach about a pixel beyond their vertices.
  constexpr float MARGIN = 2.0f;
  std::vector<SurfaceFootprint> out;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    if (list.VtxBuffer.Size == 0) continue;
    FrameDigest d;
    d.add_bytes(list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    d.add_bytes(list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      d.add(cmd.ClipRect);
      d.add(cmd.TextureId);
      d.add(cmd.VtxOffset);
      d.add(cmd.IdxOffset);
      d.add(cmd.ElemCount);
    }
    ImVec2 least = list.VtxBuffer[0].pos, most = least;
    for (const ImDrawVert& v : list.VtxBuffer) {
      least = ImVec2(std::min(least.x, v.pos.x), std::min(least.y, v.pos.y));
      most = ImVec2(std::max(most.x, v.pos.x), std::max(most.y, v.pos.y));
    }
    const ImVec2 scale = data.FramebufferScale, origin = data.DisplayPos;
    const float x0 = (least.x - origin.x) * scale.x - MARGIN;
    const float x1 = (most.x - origin.x) * scale.x + MARGIN;
    const float y0 = static_cast<float>(height) - ((most.y - origin.y) * scale.y + MARGIN);
    const float y1 = static_cast<float>(height) - ((least.y - origin.y) * scale.y - MARGIN);
    const auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1.0f, 1e6f)); };
    const int left = whole(std::floor(x0)), bottom = whole(std::floor(y0));
    out.push_back({d.value(), clipped({left, bottom, whole(std::ceil(x1)) - left,
                                       whole(std::ceil(y1)) - bottom},
                                      width, height)});
  }
  return out;
}

std::uint64_t ui_digest(const ImDrawData& data, std::span<const SurfaceFootprint> lists) {
  FrameDigest d;
  d.add(data.DisplaySize);
  for (const SurfaceFootprint& list : lists) d.add(list.digest);
  return d.value();
}

}  // namespace

void GameWindow::draw(SceneTree& tree) {
  SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
  const glm::ivec2 fb = drawable_size();
  // The UI runs first: what its handlers change in the world shows in this very frame.
  Shown now;
  std::vector<SurfaceFootprint> ui_lists;
  if (ui_renderer_) {
    if (glyphs_) glyphs_->rebuild_if_wished(*ui_renderer_);
    // The screens' own focus moves between controls (one ImGui window each); ImGui's keyboard
    // navigation serves inside an open drop-down list only.
    ImGuiIO& io = ImGui::GetIO();
    if (GImGui->OpenPopupStack.Size > 0)
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    ImGui_ImplSDL2_NewFrame();
    // The UI takes the pointer from the window's own events, which are relative to the window.
    // ImGui's SDL backend asks for the global pointer minus the window's position while the
    // window has the keyboard focus, and SDL's idea of that position can be stale after the
    // window is moved (clicks then miss the buttons); without the focus (beside another
    // window, or under a headless driver) the backend does not follow the pointer at all.
    if (pointer_)
      ImGui::GetIO().MousePos =
          ImVec2(static_cast<float>(pointer_->x), static_cast<float>(pointer_->y));
    ImGui::NewFrame();
    ui::draw_controls(tree);
    ImGui::Render();
    ui_lists = ui_footprints(*ImGui::GetDrawData(), fb.x, fb.y);
    now.ui = ui_digest(*ImGui::GetDrawData(), ui_lists);
    now.ui_pictures = ui::frame_content_digest();
  }
  now.scene = renderer_->scene_digest(tree, fb);
  now.overlays = renderer_->overlay_digest(tree);
  const bool wanted = redraw_ || !frame_captures_.empty() || screenshot_.has_value();
  last_frame_new_ = wanted || !shown_ || *shown_ != now;
  if (!last_frame_new_) return;
  const bool kept =
      options_.msaa_samples == 0 && !whole_frames_ && renderer_->update_kept_scene(tree, fb);
  if (!kept) renderer_->render_scene(tree, fb);
  // Where the back buffer still holds the frame on screen, only what changed is drawn into it:
  // the scene's changed regions and the UI's lists that came, went or changed. Pictures shown
  // in controls and the overlays over everything are not followed piece by piece.
  const bool whole = !kept || !back_buffer_current_ || redraw_ || !shown_ ||
                     shown_->ui_pictures != now.ui_pictures || now.overlays != NO_OVERLAYS ||
                     shown_->overlays != now.overlays;
  std::vector<PixelRect> changed;
  if (!whole) {
    changed = changed_regions(ui_shown_, ui_lists, MOST_CHANGED_REGIONS);
    const std::vector<PixelRect>& scene = renderer_->kept_changes();
    changed.insert(changed.end(), scene.begin(), scene.end());
    changed = joined_regions(std::move(changed), MOST_CHANGED_REGIONS);
  }
  shown_ = now;
  ui_shown_ = std::move(ui_lists);
  redraw_ = false;
  if (whole || !changed.empty()) {
    if (kept) renderer_->show_kept_scene(changed);
    if (ui_renderer_) ui_renderer_->render(*ImGui::GetDrawData(), changed);
    renderer_->render_overlays(tree, fb);
  }
  ++frames_drawn_;
  finish_frame_captures(tree);
  SDL_GL_SwapWindow(sdl_->window);
  back_buffer_current_ = back_buffer_survives_;
}

void GameWindow::finish_frame_captures(SceneTree& tree) {
  const bool screenshot_due = screenshot_ && frames_drawn_ >= screenshot_frame_;
  if (frame_captures_.empty() && !screenshot_due) return;
  Image frame = read_pixels(drawable_size());
  for (size_t i = 3; i < frame.data().size(); i += 4) frame.data()[i] = 255;
  auto callbacks = std::move(frame_captures_);
  frame_captures_.clear();
  for (auto& fn : callbacks) fn(frame);
  if (screenshot_due) {
    const bool ok = frame.save_png(screenshot_->file);
    if (ok) log_info("Screenshot saved to ", screenshot_->file.string());
    screenshot_.reset();
    tree.quit(ok ? 0 : 1);
  }
}

Image GameWindow::capture(bool include_ui) {
  if (!tree_) {
    log_error("Cannot capture the view: the window shows no tree");
    return {};
  }
  SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
  const glm::ivec2 fb = drawable_size();
  // Drawn into the back buffer, which the next frame covers whole before it is ever shown; the
  // scene is drawn whole, the way every frame is drawn.
  renderer_->scene_digest(*tree_, fb);
  renderer_->forget_kept();
  if (options_.msaa_samples > 0 || !renderer_->update_kept_scene(*tree_, fb))
    renderer_->render_scene(*tree_, fb);
  else
    renderer_->show_kept_scene();
  back_buffer_current_ = false;
  if (ui_renderer_ && include_ui)
    if (const ImDrawData* data = ImGui::GetDrawData()) ui_renderer_->render(*data);
  renderer_->render_overlays(*tree_, fb);
  Image image = read_pixels(fb);
  for (size_t i = 3; i < image.data().size(); i += 4) image.data()[i] = 255;
  return image;
}

void GameWindow::set_draws_whole_frames(bool whole) {
  if (whole == whole_frames_) return;
  whole_frames_ = whole;
  // Whichever way frames are drawn now, the next starts afresh.
  renderer_->forget_kept();
  back_buffer_current_ = false;
}

void GameWindow::finish_gpu() {
  SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
  glFinish();
}

void GameWindow::capture_next_frame(std::function<void(Image)> fn) {
  frame_captures_.push_back(std::move(fn));
}

void GameWindow::take_screenshot(ScreenshotRequest request) {
  screenshot_frame_ = frames_drawn_ + static_cast<std::uint64_t>(std::max(request.frames, 1));
  screenshot_ = std::move(request);
}

bool GameWindow::may_rest(const SceneTree& tree) const {
  return !tree.last_step_busy() && !last_frame_new_ && !redraw_ && frame_captures_.empty() &&
         !screenshot_ && !tree.quit_requested();
}

double GameWindow::rest_seconds(const SceneTree& tree) const {
  double rest = IDLE_WAKE_SECONDS;
  if (const auto timer = tree.seconds_to_next_timer()) rest = std::min(rest, *timer);
  if (const auto asked = tree.requested_wake()) rest = std::min(rest, *asked);
  // A clock of the time of day shows a new second at the turn of the wall clock's second.
  using namespace std::chrono;
  const auto since_second = system_clock::now().time_since_epoch() % seconds(1);
  rest = std::min(rest, 1.0 - duration<double>(since_second).count() + 0.002);
  return std::max(rest, 0.0);
}

double GameWindow::frame_rate_now() const {
  const double fps = options_.max_fps;
  if (fps <= 0.0) return fps;
  // While the player only watches, the table's motion is drawn at a calmer rate.
  const double since_input =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - last_input_).count();
  return since_input > WATCHING_AFTER_SECONDS ? std::min(fps, WATCHING_FPS) : fps;
}

int GameWindow::run(SceneTree& tree) {
  attach(tree);
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double dt = SceneTree::PHYSICS_DT;
  while (!tree.quit_requested()) {
    tree.step(dt);
    auto now = Clock::now();
    if (may_rest(tree)) {
      // Nothing moves and the frame stands as it was drawn: sleep until an event comes, or the
      // next timer, clock or network poll is due. The event stays queued for the next step.
      const double rest = rest_seconds(tree);
      if (rest > 0.0) SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(rest * 1000.0)));
      ++rests_;
      now = Clock::now();
    } else if (const double fps = frame_rate_now();
               fps > 0.0 && (!vsync_ || fps < options_.max_fps)) {
      // Vsync paces the frames where the driver has it; elsewhere the loop paces itself. An
      // event cuts the pause short, so input is still answered in the frame it arrives.
      const auto frame = std::chrono::duration<double>(1.0 / fps);
      if (now - last < frame) {
        const double rest = std::chrono::duration<double>(frame - (now - last)).count();
        SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(rest * 1000.0)));
        now = Clock::now();
      }
    }
    dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, MAX_FRAME_DT);
    last = now;
  }
  return tree.exit_code();
}

}  // namespace vorlin
