// The forward renderer: draws a tree's sub-viewports and its current camera's view, and its
// screen overlays. Small surfaces that look alike are merged into one draw (pictures of one size
// share an array texture), large meshes are instanced. Made by the window; needs a GL context.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/io/image.hpp"
#include "engine/render/changed_region.hpp"

namespace vorlin {

class SceneTree;
class Font;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws every enabled sub-viewport, then the main view into `target_framebuffer` (0: the
  // window) of the given size in pixels.
  void render_scene(SceneTree& tree, glm::ivec2 size, unsigned target_framebuffer = 0);
  // The picture of the main view that the renderer keeps, brought up to date with the scene as
  // the latest scene_digest found it (so call it right after that, in the same frame): only the
  // regions where surfaces came, went or changed are drawn again (kept_changes). False when no
  // picture can be kept; render_scene then serves.
  bool update_kept_scene(SceneTree& tree, glm::ivec2 size);
  // The regions the latest update_kept_scene drew (GL's way up; the whole view when it drew it
  // whole), none when nothing had changed.
  const std::vector<PixelRect>& kept_changes() const;
  // Copies the kept picture into the target: the given regions of it, or all of it.
  void show_kept_scene(std::span<const PixelRect> regions = {}, unsigned target_framebuffer = 0);
  // The next update_kept_scene draws the whole view again.
  void forget_kept();
  // Draws the tree's screen overlays over whatever the target holds.
  void render_overlays(SceneTree& tree, glm::ivec2 size, unsigned target_framebuffer = 0);

  // Fingerprints of what render_scene and render_overlays would draw now: equal fingerprints,
  // equal pictures (FrameDigest).
  std::uint64_t scene_digest(SceneTree& tree, glm::ivec2 size);
  std::uint64_t overlay_digest(SceneTree& tree);

  // The font of labels that name none: the packaged DejaVu Sans, loaded on first use.
  Font* default_font();
  void set_default_font(std::shared_ptr<Font> font);

  struct Stats {
    int draw_calls = 0;
    int instances = 0;
    int views = 0;
    // Surfaces whose picture came from a copy without its largest level, and with it.
    int reduced_pictures = 0;
    int full_pictures = 0;
    // Pixels of views drawn (a region of a kept picture counts its own).
    long long drawn_pixels = 0;
  };
  // Figures of the last render_scene or update_kept_scene call.
  const Stats& stats() const;
  // Pixels of views drawn since the renderer was made.
  long long pixels_drawn_in_all() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The pixels of the bound read framebuffer, top row first.
Image read_pixels(glm::ivec2 size, unsigned framebuffer = 0);

}  // namespace vorlin
