// Owned OpenGL object names that know whether their context still exists, so that meshes and
// textures can outlive the window (or never meet one) without touching a dead context.
#pragma once

#include <memory>

namespace vorlin {

// A token that lives exactly as long as one GL context. The window makes one per context and
// registers it on its SDL window; GL objects hold a weak reference to it.
class GlContextLife {
 public:
  GlContextLife() : token_(std::make_shared<char>(0)) {}
  std::weak_ptr<const void> watch() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

// The life token of the GL context current on this thread; empty when there is none (headless).
std::weak_ptr<const void> current_gl_life();
// Registers `life` as the token of the context of `sdl_window` (nullptr unregisters).
void register_gl_life(void* sdl_window, const GlContextLife* life);

enum class GlKind { TEXTURE, BUFFER, VERTEX_ARRAY, FRAMEBUFFER, RENDERBUFFER, PROGRAM, SHADER };

// One GL object name; deleted on destruction while its context is alive.
class GlName {
 public:
  GlName() = default;
  GlName(GlKind kind, unsigned id, std::weak_ptr<const void> life)
      : kind_(kind), id_(id), life_(std::move(life)) {}
  ~GlName() { reset(); }
  GlName(GlName&& o) noexcept : kind_(o.kind_), id_(o.id_), life_(std::move(o.life_)) { o.id_ = 0; }
  GlName& operator=(GlName&& o) noexcept;
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;

  // The name while its context lives, otherwise 0.
  unsigned id() const { return valid() ? id_ : 0; }
  bool valid() const { return id_ != 0 && !life_.expired(); }
  void reset();

 private:
  GlKind kind_ = GlKind::TEXTURE;
  unsigned id_ = 0;
  std::weak_ptr<const void> life_;
};

// Generators that return owned names for the current context.
GlName gl_gen(GlKind kind);

}  // namespace vorlin
