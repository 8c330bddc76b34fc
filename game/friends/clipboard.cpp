#include "game/friends/clipboard.hpp"

#include "engine/io/log.hpp"
#include "engine/render/sdl_on_demand.hpp"

// SDL's own functions, defined by the window's loader (engine/render/sdl_on_demand.cpp), which
// forwards them to the library it loaded with the window.
extern "C" {
int SDL_SetClipboardText(const char* text);
char* SDL_GetClipboardText(void);
void SDL_free(void* memory);
}

namespace vorlin {

bool copy_to_clipboard(const std::string& text) {
  if (!sdl_loaded()) {
    log_error("Clipboard: there is no window to copy from");
    return false;
  }
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    log_error("Clipboard: the text could not be copied");
    return false;
  }
  return true;
}

std::string clipboard_text() {
  if (!sdl_loaded()) return {};
  char* text = SDL_GetClipboardText();
  if (!text) return {};
  std::string copy = text;
  SDL_free(text);
  return copy;
}

}  // namespace vorlin
