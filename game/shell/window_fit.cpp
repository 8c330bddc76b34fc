/*
 * Measures the screen around a window, centres the window, and works out sizes that fit. A
 * ScreenArea is filled by one of two routes: GameWindow answers for itself, while an SDL window id
 * is resolved through functions looked up by name in the SDL already loaded. The sizing functions
 * take that area as plain data. fits_screen() is the test that shrink_to_fit() and
 * offered_window_sizes() share, and first_window_size() passes its result through shrink_to_fit().
 */
#include "game/shell/window_fit.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/game_window.hpp"
#include "engine/render/sdl_on_demand.hpp"

namespace vorlin {

namespace {

// SDL's rectangle, as its display functions fill it.
struct SdlRect {
  // The order and the int type must match SDL_Rect, because SDL writes through a pointer to this.
  int x, y, w, h;
};

using GetWindowFromId = void* (*)(std::uint32_t);
using GetWindowDisplayIndex = int (*)(void*);
using GetDisplayUsableBounds = int (*)(int, SdlRect*);
using GetWindowBordersSize = int (*)(void*, int*, int*, int*, int*);
using SetWindowPosition = void (*)(void*, int, int);
// SDL_WINDOWPOS_CENTERED_DISPLAY(n) is this mask with the display's number.
constexpr unsigned CENTRED_ON_DISPLAY = 0x2FFF0000u;

constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

// The SDL already in the process, never loading it; closing drops only this reference.
class LoadedSdl {
 public:
  // RTLD_NOLOAD gives a handle only when the library is resident. Otherwise handle_ is null,
  // find() returns null for every name, and the callers give up.
  LoadedSdl() : handle_(sdl_loaded() ? dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_NOLOAD) : nullptr) {}
  ~LoadedSdl() {
    if (handle_) dlclose(handle_);
  }
  // Each handle is closed once; a copy would close the same reference again.
  LoadedSdl(const LoadedSdl&) = delete;
  LoadedSdl& operator=(const LoadedSdl&) = delete;
  template <class Function>
  Function find(const char* name) const {
    // The cast checks nothing: Function has to match the C signature of the named function.
    return handle_ ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

// The usual sizes of a wide window; a tall window offers the same turned on their sides.
constexpr std::array<Vec2, 6> WIDE_SIZES{Vec2{1152, 648}, Vec2{1280, 720},  Vec2{1366, 768},
                                         Vec2{1600, 900}, Vec2{1920, 1080}, Vec2{2560, 1440}};

}  // namespace

std::optional<ScreenArea> screen_area_of_window(const GameWindow& window) {
  const std::optional<Vec2> usable = window.usable_screen_size();
  if (!usable) return std::nullopt;
  // Outer less inner size is what the frame adds: 1290x750 around 1280x720 gives 10x30.
  return ScreenArea{*usable, window.size_with_decorations() - window.size()};
}

void centre_window_on_screen(GameWindow& window) {
  window.centre_on_screen();
}

// The window's library is loaded on demand and offers no display query of its own; these
// few functions are looked up in the library already loaded.
std::optional<ScreenArea> screen_area_of_window(std::uint32_t sdl_window_id) {
  const LoadedSdl sdl;
  const auto from_id = sdl.find<GetWindowFromId>("SDL_GetWindowFromID");
  const auto display_of = sdl.find<GetWindowDisplayIndex>("SDL_GetWindowDisplayIndex");
  const auto usable_bounds = sdl.find<GetDisplayUsableBounds>("SDL_GetDisplayUsableBounds");
  const auto borders = sdl.find<GetWindowBordersSize>("SDL_GetWindowBordersSize");
  void* window = from_id ? from_id(sdl_window_id) : nullptr;
  // The borders function is not required here; without it the decorations stay zero.
  if (!window || !display_of || !usable_bounds) return std::nullopt;
  SdlRect bounds{};
  // SDL reports an unknown display as a negative index, which is taken as display 0. A return of 0
  // means success.
  if (usable_bounds(std::max(display_of(window), 0), &bounds) != 0 || bounds.w <= 0 ||
      bounds.h <= 0)
    return std::nullopt;
  ScreenArea area{Vec2(bounds.w, bounds.h)};
  int top = 0, left = 0, bottom = 0, right = 0;
  // Without a window manager the borders are unknown and count as none.
  if (borders && borders(window, &top, &left, &bottom, &right) == 0)
    area.decorations = Vec2(left + right, top + bottom);
  return area;
}

void centre_window_on_screen(std::uint32_t sdl_window_id) {
  const LoadedSdl sdl;
  const auto from_id = sdl.find<GetWindowFromId>("SDL_GetWindowFromID");
  const auto display_of = sdl.find<GetWindowDisplayIndex>("SDL_GetWindowDisplayIndex");
  const auto set_position = sdl.find<SetWindowPosition>("SDL_SetWindowPosition");
  void* window = from_id ? from_id(sdl_window_id) : nullptr;
  if (!window || !display_of || !set_position) return;
  // Display 1 gives 0x2FFF0001. The same value serves for x and y, since SDL centres each axis
  // that carries the mask.
  const int centred =
      static_cast<int>(CENTRED_ON_DISPLAY | unsigned(std::max(display_of(window), 0)));
  set_position(window, centred, centred);
}

bool fits_screen(Vec2 size, const ScreenArea& screen) {
  const Vec2 outer = size + screen.decorations;
  return outer.x <= screen.usable.x && outer.y <= screen.usable.y;
}

Vec2 shrink_to_fit(Vec2 size, const ScreenArea& screen) {
  // A size with an empty or negative side comes back unchanged, which also keeps zero out of the
  // divisions below.
  if (fits_screen(size, screen) || size.x <= 0 || size.y <= 0) return size;
  // At least one pixel each way, so decorations larger than the screen cannot make the scale zero
  // or negative.
  const Vec2 room = glm::max(screen.usable - screen.decorations, Vec2(1.0));
  const double scale = std::min(room.x / size.x, room.y / size.y);
  // Rounded down so as not to pass the room. 1600x900 in a room of 800x700 takes min(0.5, 0.78) =
  // 0.5 and becomes 800x450.
  return {std::floor(size.x * scale), std::floor(size.y * scale)};
}

Vec2 first_window_size(const ScreenArea& screen, std::optional<bool> landscape) {
  // A square screen counts as wide.
  const bool wide = landscape.value_or(screen.usable.x >= screen.usable.y);
  const double aspect = wide ? window_fit::TABLE_ASPECT : 1.0 / window_fit::TABLE_ASPECT;
  const double area = window_fit::FIRST_WINDOW_SHARE * screen.usable.x * screen.usable.y;
  // The width is height * aspect, so the area is height squared times aspect. On 1920x1080 the
  // share is 1658880 pixels, the height 965.98 and the width 1717.3, which round to 1717x966
  // before the fit.
  const double height = std::sqrt(area / aspect);
  return shrink_to_fit({std::round(height * aspect), std::round(height)}, screen);
}

std::vector<Vec2> offered_window_sizes(const ScreenArea& screen) {
  std::vector<Vec2> sizes;
  for (const bool wide : {true, false})
    for (const Vec2 size : WIDE_SIZES) {
      const Vec2 shaped = wide ? size : Vec2(size.y, size.x);
      // Each shape is tested by itself. A bare 1080x1920 screen gets no wide size, as the
      // narrowest is 1152, but five tall ones.
      if (fits_screen(shaped, screen)) sizes.push_back(shaped);
    }
  return sizes;
}

}  // namespace vorlin
