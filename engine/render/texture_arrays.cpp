#include "engine/render/texture_arrays.hpp"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/render/mip_chain.hpp"

namespace vorlin {

namespace {

int level_count(const int width, const int height, const bool smooth) {
  int levels = 1;
  if (smooth)
    for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

// A reduced array's level n is exactly the full picture's level n + 1 only when both sides
// halve evenly; only mipmapped pictures have a second level at all.
bool can_reduce(const Texture& t) {
  return t.filter() && t.width() >= 2 && t.height() >= 2 && t.width() % 2 == 0 &&
         t.height() % 2 == 0;
}

// Storage in one allocation, as the driver would otherwise gather the levels given one by one
// into a new block at the first draw, with both in memory meanwhile.
bool has_texture_storage() {
  return epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
}

// Layers can be copied from array to array on the GPU, so a grown array need not have its
// pictures decoded again.
bool can_copy_layers() {
  return epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
}

}  // namespace

std::optional<TextureArrays::Slot> TextureArrays::slot_for(const std::shared_ptr<Texture>& t,
                                                           bool full_detail) {
  if (!t || t->is_render_target() || t->width() <= 0 || t->height() <= 0) return std::nullopt;
  if (t->width() > MAX_SIZE || t->height() > MAX_SIZE) return std::nullopt;
  const bool reduced = !full_detail && can_reduce(*t);
  // The common case, every frame for every picture: already in place and up to date. It must
  // not ask for the pixels, which may have been given back after their upload.
  auto& known = places(reduced);
  if (auto it = known.find(t.get()); it != known.end()) {
    Array& a = *it->second.array;
    const Member& m = a.members[static_cast<size_t>(it->second.layer)];
    if (fits(a, *t) && (m.pending || m.version == t->version()) && m.texture.lock() == t)
      return Slot{&a, static_cast<float>(it->second.layer)};
  }
  // A picture known to have broken after its header was read has no pixels to share. Others
  // are decoded at their upload, one at a time, rather than all at once here.
  if (t->pixels_made() && t->image().empty()) return std::nullopt;
  const auto found = place(t, reduced);
  if (!found) return std::nullopt;
  Array& a = *found->array;
  a.members[static_cast<size_t>(found->layer)].pending = true;
  a.pending = true;
  return Slot{&a, static_cast<float>(found->layer)};
}

bool TextureArrays::fits(const Array& a, const Texture& t) const {
  return a.width == t.width() && a.height == t.height() && a.smooth == t.filter();
}

std::optional<TextureArrays::Place> TextureArrays::place(const std::shared_ptr<Texture>& t,
                                                         bool reduced) {
  auto& known = places(reduced);
  if (auto it = known.find(t.get()); it != known.end()) {
    Array& a = *it->second.array;
    const Member& m = a.members[static_cast<size_t>(it->second.layer)];
    // A picture that changed size or filter moves to another array.
    if (m.texture.lock() == t && fits(a, *t)) return it->second;
    if (m.texture.lock() == t) a.members[static_cast<size_t>(it->second.layer)] = {};
    // (A freed texture's entry may name a layer that a newer picture holds now.)
    known.erase(it);
  }
  Array* a = array_with_room(t->width(), t->height(), t->filter(), reduced);
  if (!a) return std::nullopt;
  // Layers of pictures that have been freed are taken again first.
  auto free = std::find_if(a->members.begin(), a->members.end(),
                           [](const Member& m) { return m.texture.expired(); });
  int layer = 0;
  if (free != a->members.end()) {
    layer = static_cast<int>(free - a->members.begin());
    if (auto stale = known.find(free->key);
        stale != known.end() && stale->second.array == a && stale->second.layer == layer)
      known.erase(stale);
  } else {
    layer = static_cast<int>(a->members.size());
    a->members.emplace_back();
  }
  a->members[static_cast<size_t>(layer)] = {t, t.get(), 0, true};
  const Place p{a, layer};
  known[t.get()] = p;
  return p;
}

TextureArrays::Array* TextureArrays::array_with_room(int width, int height, bool smooth,
                                                     bool reduced) {
  for (auto& a : arrays_) {
    if (a->width != width || a->height != height || a->smooth != smooth || a->reduced != reduced)
      continue;
    const bool room = static_cast<int>(a->members.size()) < MAX_LAYERS ||
                      std::any_of(a->members.begin(), a->members.end(),
                                  [](const Member& m) { return m.texture.expired(); });
    if (room) return a.get();
  }
  auto a = std::make_unique<Array>();
  a->width = width;
  a->height = height;
  a->smooth = smooth;
  a->reduced = reduced;
  arrays_.push_back(std::move(a));
  return arrays_.back().get();
}

void TextureArrays::commit() {
  for (auto& a : arrays_) {
    const int needed = static_cast<int>(a->members.size());
    if (needed > a->capacity || !a->gl.valid()) grow(*a, needed);
    if (!a->pending || !a->gl.valid()) continue;
    a->pending = false;
    for (size_t layer = 0; layer < a->members.size(); ++layer) {
      Member& m = a->members[layer];
      if (!m.pending) continue;
      m.pending = false;
      auto t = m.texture.lock();
      if (!t) continue;
      if (upload(*a, static_cast<int>(layer), *t)) {
        m.version = t->version();
      } else {
        // Its pixels failed to decode: the layer is free again, and the picture is not shared.
        places(a->reduced).erase(m.key);
        m = {};
      }
    }
  }
}

unsigned TextureArrays::gl_id(const void* array) const {
  for (const auto& a : arrays_)
    if (a.get() == array) return a->gl.id();
  return 0;
}

void TextureArrays::grow(Array& a, int capacity) {
  if (capacity <= 0) return;
  GlName name = gl_gen(GlKind::TEXTURE);
  if (!name.valid()) return;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &previous);
  glBindTexture(GL_TEXTURE_2D_ARRAY, name.id());
  const int width = a.reduced ? a.width / 2 : a.width;
  const int height = a.reduced ? a.height / 2 : a.height;
  const int levels = level_count(width, height, a.smooth);
  if (has_texture_storage()) {
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, levels, GL_RGBA8, width, height, capacity);
  } else {
    for (int level = 0, w = width, h = height; level < levels; ++level) {
      glTexImage3D(GL_TEXTURE_2D_ARRAY, level, GL_RGBA8, w, h, capacity, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
  }
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER,
                  a.smooth ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, a.smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(previous));
  // The layers the old array held move over on the GPU, or else go up again at this commit.
  const int kept = std::min(a.capacity, static_cast<int>(a.members.size()));
  if (a.gl.valid() && kept > 0 && can_copy_layers()) {
    for (int level = 0, w = width, h = height; level < levels; ++level) {
      glCopyImageSubData(a.gl.id(), GL_TEXTURE_2D_ARRAY, level, 0, 0, 0, name.id(),
                         GL_TEXTURE_2D_ARRAY, level, 0, 0, 0, w, h, kept);
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
  } else {
    for (int layer = 0; layer < kept; ++layer) {
      if (a.members[static_cast<size_t>(layer)].texture.expired()) continue;
      a.members[static_cast<size_t>(layer)].pending = true;
      a.pending = true;
    }
  }
  a.gl = std::move(name);
  a.capacity = capacity;
}

// The smaller levels are made here rather than by glGenerateMipmap: after Mesa's software
// rasteriser has made an array's mipmaps, the first draw that samples the array in every
// frame waits for all the drawing queued before it (measured 2-3 ms a frame at 1152 x 648),
// and only one layer's levels need making when one picture changes. Once up, a picture that
// can be made again gives its memory back.
bool TextureArrays::upload(Array& a, int layer, const Texture& texture) {
  const Image& base = texture.image();
  if (base.width() != a.width || base.height() != a.height) return false;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &previous);
  glBindTexture(GL_TEXTURE_2D_ARRAY, a.gl.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const auto put = [&](int level, const Image& picture) {
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, picture.width(), picture.height(), 1,
                    GL_RGBA, GL_UNSIGNED_BYTE, picture.data().data());
  };
  if (!a.reduced) put(0, base);
  if (a.smooth) {
    int level = a.reduced ? 0 : 1;
    for (const Image& smaller : mip_chain(base)) put(level++, smaller);
  }
  glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(previous));
  texture.release_pixels();
  return true;
}

}  // namespace vorlin
