// A picture for materials, sprites and UI pictures: an Image in memory, uploaded to the GPU
// only when a GL context exists, so headless trees use textures freely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/io/image.hpp"
#include "engine/render/gl_object.hpp"

namespace vorlin {

class Texture {
 public:
  Texture() = default;
  explicit Texture(Image image, std::string source = {});
  static std::shared_ptr<Texture> from_image(Image image, std::string source = {});
  // A picture of a known size whose pixels are made on first use (image() or the upload), so
  // that a tree without a renderer never decodes, draws or holds them. Should `make` come back
  // with another size, the picture is fitted to the promised one.
  static std::shared_ptr<Texture> deferred(ImageSize size, std::string source,
                                           std::function<std::optional<Image>()> make);
  // A packaged picture of a known size, decoded on first use.
  static std::shared_ptr<Texture> from_resource(std::string resource, ImageSize size);
  // A texture whose pixels the renderer draws (a sub-viewport's picture); it has no Image.
  static std::shared_ptr<Texture> render_target(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Where it was loaded from (resource path), for messages; may be empty.
  const std::string& source() const { return source_; }
  const Image& image() const;
  // False while deferred pixels have not been needed yet, or after they were given back.
  bool pixels_made() const { return !make_; }
  // Once the GPU holds the pixels, a picture that can make them again (a deferred one) frees
  // its copy in memory; image() makes it afresh when asked. Pictures given as an Image keep it.
  void release_pixels() const;
  bool is_render_target() const { return render_target_; }

  // Replaces the pixels; the GPU copy follows on next use.
  void update(Image image);
  // Smooth sampling with mipmaps (the default) or nearest-pixel sampling.
  void set_filter(bool smooth);
  bool filter() const { return smooth_; }
  // Grows by one whenever the pixels or the filter change, so copies elsewhere can follow.
  std::uint64_t version() const { return version_; }

  // The GL name, uploading first when a context is current; 0 without a context.
  unsigned gl_id() const;

  // --- Used by the renderer for render targets ---
  void resize_target(int width, int height);
  void adopt_gl(GlName name) const;

 private:
  mutable Image image_;
  mutable std::function<std::optional<Image>()> make_;  // set while the pixels are deferred
  std::function<std::optional<Image>()> remake_;        // how deferred pixels are made again
  std::string source_;
  int width_ = 0;
  int height_ = 0;
  bool render_target_ = false;
  bool smooth_ = true;
  std::uint64_t version_ = 0;
  mutable bool dirty_ = true;
  mutable GlName gl_;
};

}  // namespace vorlin
