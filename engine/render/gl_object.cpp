/*
 * Ties each GL object name to the life of the context it was made in. register_gl_life hangs a
 * token on an SDL window; gl_gen finds it through the window current on the calling thread and
 * puts a weak reference to it in the GlName it returns. When that name is reset, GL is called only
 * if the reference is still alive.
 */
#include "engine/render/gl_object.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/render/sdl_on_demand.hpp"

namespace vorlin {

namespace {
constexpr const char* kLifeKey = "vorlin.gl_life";
}

std::weak_ptr<const void> current_gl_life() {
  // Without a window SDL is not even loaded, and there is no context. Asking a loaded SDL is
  // safe before (or without) SDL_Init: it answers nullptr.
  if (!sdl_loaded()) return {};
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window || !SDL_GL_GetCurrentContext()) return {};
  const auto* life = static_cast<const GlContextLife*>(SDL_GetWindowData(window, kLifeKey));
  return life ? life->watch() : std::weak_ptr<const void>{};
}

// The window stores a bare pointer and takes no ownership, so `life` must stay alive until it is
// unregistered or the window is destroyed.
void register_gl_life(void* sdl_window, const GlContextLife* life) {
  SDL_SetWindowData(static_cast<SDL_Window*>(sdl_window), kLifeKey,
                    const_cast<GlContextLife*>(life));
}

GlName& GlName::operator=(GlName&& o) noexcept {
  if (this != &o) {
    reset();
    kind_ = o.kind_;
    id_ = o.id_;
    life_ = std::move(o.life_);
    // Without this, o's destructor would delete the object that now belongs here.
    o.id_ = 0;
  }
  return *this;
}

// Validity means the context exists, not that it is current, so callers must make it current
// first. The id is cleared either way, which makes a second call harmless.
void GlName::reset() {
  if (valid()) {
    const GLuint id = id_;
    switch (kind_) {
      case GlKind::TEXTURE:
        glDeleteTextures(1, &id);
        break;
      case GlKind::BUFFER:
        glDeleteBuffers(1, &id);
        break;
      case GlKind::VERTEX_ARRAY:
        glDeleteVertexArrays(1, &id);
        break;
      case GlKind::FRAMEBUFFER:
        glDeleteFramebuffers(1, &id);
        break;
      case GlKind::RENDERBUFFER:
        glDeleteRenderbuffers(1, &id);
        break;
      case GlKind::PROGRAM:
        glDeleteProgram(id);
        break;
      case GlKind::SHADER:
        glDeleteShader(id);
        break;
    }
  }
  id_ = 0;
  life_.reset();
}

GlName gl_gen(GlKind kind) {
  auto life = current_gl_life();
  if (life.expired()) return {};
  GLuint id = 0;
  switch (kind) {
    case GlKind::TEXTURE:
      glGenTextures(1, &id);
      break;
    case GlKind::BUFFER:
      glGenBuffers(1, &id);
      break;
    case GlKind::VERTEX_ARRAY:
      glGenVertexArrays(1, &id);
      break;
    case GlKind::FRAMEBUFFER:
      glGenFramebuffers(1, &id);
      break;
    case GlKind::RENDERBUFFER:
      glGenRenderbuffers(1, &id);
      break;
    case GlKind::PROGRAM:
      id = glCreateProgram();
      break;
    case GlKind::SHADER:
      return {};  // shaders need a type: made by the shader code itself
  }
  return GlName(kind, id, std::move(life));
}

}  // namespace vorlin
