/*
 * Keeps a picture's pixels in memory and uploads them to GL when they are needed. Pixels are
 * either given at once or made by a stored function that image() runs on first use. gl_id()
 * uploads while dirty_ is set, then release_pixels() drops the memory copy if it can be made
 * again. The const methods do this work, hence the mutable members. Render targets bypass it all
 * and return the name handed to adopt_gl().
 */
#include "engine/render/texture.hpp"

#include <epoxy/gl.h>

namespace vorlin {

Texture::Texture(Image image, std::string source)
    : image_(std::move(image)),
      source_(std::move(source)),
      width_(image_.width()),
      height_(image_.height()) {}

std::shared_ptr<Texture> Texture::from_image(Image image, std::string source) {
  return std::make_shared<Texture>(std::move(image), std::move(source));
}

std::shared_ptr<Texture> Texture::deferred(ImageSize size, std::string source,
                                           std::function<std::optional<Image>()> make) {
  auto t = std::make_shared<Texture>();
  t->source_ = std::move(source);
  t->width_ = size.width;
  t->height_ = size.height;
  // Two copies are kept: image() uses up make_, and release_pixels() restores it from remake_.
  t->remake_ = std::move(make);
  t->make_ = t->remake_;
  return t;
}

std::shared_ptr<Texture> Texture::from_resource(std::string resource, ImageSize size) {
  return deferred(size, resource, [resource] { return Image::load_resource(resource); });
}

const Image& Texture::image() const {
  if (make_) {
    // Taken out first: making the pixels must not find itself still pending.
    const auto make = std::move(make_);
    // A failed make is not tried again: make_ stays null and later calls return the empty image_.
    make_ = nullptr;
    // A file that broke after its header was read leaves an empty picture (and says so).
    if (auto made = make()) {
      image_ = std::move(*made);
      if (!image_.empty() && (image_.width() != width_ || image_.height() != height_))
        image_.resize(width_, height_);
    }
  }
  return image_;
}

std::shared_ptr<Texture> Texture::render_target(int width, int height) {
  auto t = std::make_shared<Texture>();
  t->render_target_ = true;
  t->width_ = width;
  t->height_ = height;
  return t;
}

void Texture::release_pixels() const {
  // The empty check also keeps a failed make from being armed again and repeated at every request.
  if (!remake_ || make_ || image_.empty()) return;
  image_ = Image();
  make_ = remake_;
}

void Texture::update(Image image) {
  // Left in place, the old functions could later put the former picture back over the new pixels.
  make_ = nullptr;
  remake_ = nullptr;
  image_ = std::move(image);
  width_ = image_.width();
  height_ = image_.height();
  ++version_;
  dirty_ = true;
}

void Texture::set_filter(bool smooth) {
  if (smooth_ == smooth) return;
  smooth_ = smooth;
  ++version_;
  dirty_ = true;
}

void Texture::resize_target(int width, int height) {
  width_ = width;
  height_ = height;
}

void Texture::adopt_gl(GlName name) const {
  gl_ = std::move(name);
}

unsigned Texture::gl_id() const {
  if (render_target_) return gl_.id();
  // This comes before image() so that an uploaded picture whose pixels were released is not made
  // again.
  if (!dirty_ && gl_.valid()) return gl_.id();
  if (image().empty()) return 0;
  if (!gl_.valid()) {
    gl_ = gl_gen(GlKind::TEXTURE);
    if (!gl_.valid()) return 0;  // headless: stays dirty until a context appears
  }
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, gl_.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Unpack settings belong to the context, and a row length left by another upload would skew the
  // rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Rows go up top first, so texture coordinate v = 0 is the picture's top edge.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image_.data().data());
  if (smooth_) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    // GL's default minifying filter expects mipmaps; with none made here, the texture would be
    // incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  dirty_ = false;
  release_pixels();
  return gl_.id();
}

}  // namespace vorlin
