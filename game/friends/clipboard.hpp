// The desktop's clipboard, through the window's SDL.
#pragma once

#include <string>

namespace vorlin {

// Puts `text` on the clipboard; false, with a line on standard error, when there is no window
// (SDL is not loaded) or SDL refuses.
bool copy_to_clipboard(const std::string& text);
// The clipboard's text; empty when there is none or no window.
std::string clipboard_text();

}  // namespace vorlin
