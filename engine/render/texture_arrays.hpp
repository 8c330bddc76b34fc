// Pictures of one size gathered into shared array textures (renderer use; needs a GL context).
// Forty card faces of one size then draw as one batch with one texture bound: a software
// rasteriser pays for every texture switch with a new render state in every screen tile, and
// for every distinct texture with cache misses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_object.hpp"
#include "engine/render/texture.hpp"

namespace vorlin {

class TextureArrays {
 public:
  struct Slot {
    const void* array = nullptr;  // identity of the array texture, for batching and gl_id()
    float layer = 0.0f;
  };

  // The layer that holds (or will hold) `texture`'s pixels and their mipmaps; nullopt for a
  // texture that cannot share an array (a render target, an empty or oversized picture). New
  // and changed pictures go up at the next commit().
  //
  // Without `full_detail` a mipmapped picture may be given a layer of a reduced array, which
  // holds its mipmaps from the second level on: a software rasteriser keeps every level in
  // main memory, and the largest one is three quarters of it. Sampled where the picture is
  // drawn at least twice smaller than its own size, the reduced array gives exactly the texels
  // of the full one (the same levels, at half the size, are chosen); the caller asks for full
  // detail wherever it cannot show that.
  std::optional<Slot> slot_for(const std::shared_ptr<Texture>& texture, bool full_detail = true);
  // Gives every array exactly the layers handed out so far and uploads the pictures that are
  // new or changed; call it after the slots of a frame are known and before drawing with them.
  // Arrays are sized to fit rather than doubled: at 256 x 384 a layer with its mipmaps takes
  // half a megabyte, and a software rasteriser keeps every layer in main memory.
  void commit();
  // The GL name of a slot's array (valid after commit()).
  unsigned gl_id(const void* array) const;
  size_t array_count() const { return arrays_.size(); }

  static constexpr int MAX_LAYERS = 256;
  static constexpr int MAX_SIZE = 2048;

 private:
  struct Member {
    std::weak_ptr<Texture> texture;
    const Texture* key = nullptr;  // its entry in places_, dropped when the layer is taken again
    std::uint64_t version = 0;     // of the pixels in the layer
    bool pending = false;          // to be uploaded at the next commit()
  };
  struct Array {
    int width = 0, height = 0;  // of the pictures it holds
    bool smooth = true;
    bool reduced = false;  // holds the pictures' mipmaps from the second level on
    int capacity = 0;
    GlName gl;
    std::vector<Member> members;  // index = layer
    bool pending = false;         // some member waits for its upload
  };
  struct Place {
    Array* array;
    int layer;
  };

  Array* array_with_room(int width, int height, bool smooth, bool reduced);
  std::optional<Place> place(const std::shared_ptr<Texture>& texture, bool reduced);
  bool fits(const Array& a, const Texture& t) const;
  std::unordered_map<const Texture*, Place>& places(bool reduced) {
    return places_[reduced ? 1 : 0];
  }
  void grow(Array& a, int capacity);
  // False when the picture has no pixels of the array's size (it failed to decode).
  bool upload(Array& a, int layer, const Texture& texture);

  std::vector<std::unique_ptr<Array>> arrays_;
  std::unordered_map<const Texture*, Place> places_[2];  // in full arrays, in reduced ones
};

}  // namespace vorlin
