/*
 * Defines SDL functions under their own names and passes each call on to the SDL2 library, which
 * is opened while the program runs instead of being needed for it to start. Each definition looks
 * its function up on its first call and keeps the pointer in a local static, so later calls go
 * straight through it. All lookups share one library handle, opened on first need and then kept
 * open. Callers run load_sdl first: it reports a missing library as text, while a forwarded call
 * that finds none ends the program.
 */
#include "engine/render/sdl_on_demand.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {

// The name has no slash, so dlopen looks for it along the loader's usual search path. It is the
// versioned name that a runtime install provides; the plain libSDL2.so usually comes with
// development packages.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The outcome of trying to open the library: a handle, or null and the reason. No destructor
// closes the handle, since the function pointers kept by the definitions below would then dangle,
// even for calls made late in the program's shutdown.
struct SdlLibrary {
  void* handle = nullptr;
  std::string error;
};

const SdlLibrary& sdl_library() {
  // The static's initializer runs once, even when several threads arrive together. A failure is
  // kept just like a success: later calls get the same null handle and error text without another
  // try.
  static const SdlLibrary library = [] {
    SdlLibrary loaded;
    // RTLD_NOW resolves the library's undefined functions here, so an unusable one fails at this
    // point and not in the middle of a later call. RTLD_LOCAL keeps its symbols from serving
    // libraries loaded afterwards.
    loaded.handle = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) {
      const char* why = dlerror();
      // dlerror's text lives in the loader's own storage and may be overwritten by a later dl
      // call, so it is copied into the string. It can also return null, which a std::string must
      // not be built from; the library's name then stands in.
      loaded.error = why ? why : kSdlLibrary;
    }
    return loaded;
  }();
  return library;
}

// The real function behind one of the definitions below. Callers check load_sdl() before the
// first SDL call, so a missing library or function here is a broken installation.
template <class Function>
Function real_sdl_function(const char* name) {
  // Take the first SDL_Delay(16): its static asks here for "SDL_Delay", gets the address and calls
  // it with 16. The second SDL_Delay skips this function altogether. If load_sdl ran before, the
  // library is already open and only the lookup is left.
  const SdlLibrary& library = sdl_library();
  // The lookup goes through the library's own handle because the program defines functions of the
  // same names: a search of the global scope could return the forwarding definition itself, which
  // would then call itself without end.
  void* found = library.handle ? dlsym(library.handle, name) : nullptr;
  if (!found) {
    // With no library the message ends in the loader's reason; with a library that lacks this
    // function, it ends in the library's name.
    log_error("vorlin: SDL function ", name,
              " is not available: ", library.handle ? kSdlLibrary : library.error.c_str());
    // A forwarding definition has no general way to report failure, as results range from void to
    // pointers and counts, so there is nothing sensible to return.
    std::abort();
  }
  // dlsym hands back a plain void*; POSIX systems allow turning it into a function pointer. The
  // type comes from decltype of SDL's own declaration, so the call matches the header's signature.
  return reinterpret_cast<Function>(found);
}

}  // namespace

// Opens the library if nothing has yet, so the first call may be slow and later ones only read the
// stored outcome. The caller's string is overwritten either way, and is left empty on success.
bool load_sdl(std::string& error) {
  const SdlLibrary& library = sdl_library();
  error = library.error;
  return library.handle != nullptr;
}

// Asks the loader instead of sdl_library(), which would open the library just by being asked. The
// answer is therefore also true when some other part of the process brought SDL in.
bool sdl_loaded() {
  // RTLD_NOLOAD yields a handle only if the library is already in memory, and null otherwise.
  // RTLD_NOW is there because dlopen requires either it or RTLD_LAZY.
  void* handle = dlopen(kSdlLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);  // only drops the reference RTLD_NOLOAD took
  return true;
}

}  // namespace vorlin

// Each definition has SDL.h's declaration, so the compiler checks the signatures.
#define VORLIN_SDL_FORWARD(Result, name, params, args)                            \
  extern "C" Result SDLCALL name params {                                         \
    static const auto real = vorlin::real_sdl_function<decltype(&::name)>(#name); \
    return real args;                                                             \
  }

// Used by the window.
VORLIN_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
VORLIN_SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
VORLIN_SDL_FORWARD(const char*, SDL_GetError, (void), ())
VORLIN_SDL_FORWARD(int, SDL_GetNumVideoDrivers, (void), ())
VORLIN_SDL_FORWARD(const char*, SDL_GetVideoDriver, (int index), (index))
VORLIN_SDL_FORWARD(void, SDL_Delay, (Uint32 ms), (ms))
VORLIN_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
VORLIN_SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
VORLIN_SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event))
VORLIN_SDL_FORWARD(SDL_Scancode, SDL_GetScancodeFromKey, (SDL_Keycode key), (key))
VORLIN_SDL_FORWARD(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
VORLIN_SDL_FORWARD(void, SDL_GameControllerClose, (SDL_GameController * controller), (controller))
VORLIN_SDL_FORWARD(SDL_GameController*, SDL_GameControllerFromInstanceID, (SDL_JoystickID joyid),
                   (joyid))
VORLIN_SDL_FORWARD(const char*, SDL_GetKeyName, (SDL_Keycode key), (key))
VORLIN_SDL_FORWARD(SDL_Window*, SDL_CreateWindow,
                   (const char* title, int x, int y, int w, int h, Uint32 flags),
                   (title, x, y, w, h, flags))
VORLIN_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(int, SDL_GetWindowBordersSize,
                   (SDL_Window * window, int* top, int* left, int* bottom, int* right),
                   (window, top, left, bottom, right))
VORLIN_SDL_FORWARD(void*, SDL_GetWindowData, (SDL_Window * window, const char* name),
                   (window, name))
VORLIN_SDL_FORWARD(void*, SDL_SetWindowData,
                   (SDL_Window * window, const char* name, void* userdata),
                   (window, name, userdata))
VORLIN_SDL_FORWARD(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags),
                   (window, flags))
VORLIN_SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
VORLIN_SDL_FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
VORLIN_SDL_FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int display, SDL_Rect* rect), (display, rect))
VORLIN_SDL_FORWARD(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h),
                   (window, w, h))
VORLIN_SDL_FORWARD(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title),
                   (window, title))
VORLIN_SDL_FORWARD(void, SDL_MaximizeWindow, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(void, SDL_MinimizeWindow, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(void, SDL_RestoreWindow, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
VORLIN_SDL_FORWARD(SDL_GLContext, SDL_GL_GetCurrentContext, (void), ())
VORLIN_SDL_FORWARD(SDL_Window*, SDL_GL_GetCurrentWindow, (void), ())
VORLIN_SDL_FORWARD(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context),
                   (window, context))
VORLIN_SDL_FORWARD(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
VORLIN_SDL_FORWARD(int, SDL_GL_SetSwapInterval, (int interval), (interval))
VORLIN_SDL_FORWARD(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))

// Used by the window and by Dear ImGui's SDL backend.
VORLIN_SDL_FORWARD(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h),
                   (window, w, h))
VORLIN_SDL_FORWARD(SDL_Window*, SDL_GetKeyboardFocus, (void), ())
VORLIN_SDL_FORWARD(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y))
VORLIN_SDL_FORWARD(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
VORLIN_SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))

// Used by Dear ImGui's SDL backend only.
VORLIN_SDL_FORWARD(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled))
VORLIN_SDL_FORWARD(SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id))
VORLIN_SDL_FORWARD(void, SDL_FreeCursor, (SDL_Cursor * cursor), (cursor))
VORLIN_SDL_FORWARD(void, SDL_SetCursor, (SDL_Cursor * cursor), (cursor))
VORLIN_SDL_FORWARD(int, SDL_ShowCursor, (int toggle), (toggle))
VORLIN_SDL_FORWARD(Sint16, SDL_GameControllerGetAxis,
                   (SDL_GameController * controller, SDL_GameControllerAxis axis),
                   (controller, axis))
VORLIN_SDL_FORWARD(Uint8, SDL_GameControllerGetButton,
                   (SDL_GameController * controller, SDL_GameControllerButton button),
                   (controller, button))
VORLIN_SDL_FORWARD(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index),
                   (joystick_index))
VORLIN_SDL_FORWARD(char*, SDL_GetClipboardText, (void), ())
VORLIN_SDL_FORWARD(int, SDL_SetClipboardText, (const char* text), (text))
VORLIN_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), ())
VORLIN_SDL_FORWARD(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y))
VORLIN_SDL_FORWARD(SDL_Keymod, SDL_GetModState, (void), ())
VORLIN_SDL_FORWARD(SDL_Window*, SDL_GetMouseFocus, (void), ())
VORLIN_SDL_FORWARD(Uint64, SDL_GetPerformanceCounter, (void), ())
VORLIN_SDL_FORWARD(Uint64, SDL_GetPerformanceFrequency, (void), ())
VORLIN_SDL_FORWARD(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y),
                   (window, x, y))
VORLIN_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
VORLIN_SDL_FORWARD(void, SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y))
VORLIN_SDL_FORWARD(void, SDL_free, (void* mem), (mem))

// Used by the sound output (engine/audio/).
VORLIN_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice,
                   (const char* device, int iscapture, const SDL_AudioSpec* desired,
                    SDL_AudioSpec* obtained, int allowed_changes),
                   (device, iscapture, desired, obtained, allowed_changes))
VORLIN_SDL_FORWARD(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
VORLIN_SDL_FORWARD(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on),
                   (dev, pause_on))
VORLIN_SDL_FORWARD(int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void* data, Uint32 len),
                   (dev, data, len))
VORLIN_SDL_FORWARD(Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev))
VORLIN_SDL_FORWARD(const char*, SDL_GetCurrentAudioDriver, (void), ())
