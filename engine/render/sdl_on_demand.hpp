// SDL is loaded when the program first opens a window, not when it starts.
//
// Debian's SDL links some fifty libraries (X11, Wayland, PulseAudio, ALSA, libsndfile,
// systemd ...): mapping and relocating them costs a headless run about 4 MB of resident memory
// before main() is reached. So the program links no SDL library. The SDL functions that the
// window and Dear ImGui's SDL backend call are defined in sdl_on_demand.cpp; each forwards to
// the real function, loading libSDL2 on first use. When SDL is already in the process (a test
// that links it to make up events), the same library is used.
#pragma once

#include <string>

namespace vorlin {

// Loads libSDL2 unless it is loaded already. False, with dlopen's reason in `error`, when it
// cannot be loaded; no SDL function may be called then.
bool load_sdl(std::string& error);

// Whether libSDL2 is in the process, without loading it.
bool sdl_loaded();

}  // namespace vorlin
