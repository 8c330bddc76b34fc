/*
 * Encodes a picture as PNG in memory before touching the disk, and decodes a file back into RGBA
 * rows. Writing goes through checks, encoding, folder creation, a temporary file and a rename, and
 * stops at the first step that fails.
 */
#include "tools/art/png_file.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <fstream>
#include <iostream>
#include <memory>

namespace vorlin::art {
namespace {

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool write_png(const std::filesystem::path& path, const RgbaImage& image) {
  std::vector<std::uint8_t> encoded;
  // The size test must run first: the encoder gets a bare pointer and would read past a vector
  // that is too short.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4 ||
      !stbi_write_png_to_func(append_bytes, &encoded, image.width, image.height, 4,
                              image.pixels.data(), image.width * 4)) {
    std::cerr << "vorlin_artgen: cannot encode " << path << "\n";
    return false;
  }
  std::error_code ec;
  // A bare file name has an empty parent and needs no folder; ec then stays clear.
  if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    std::cerr << "vorlin_artgen: cannot create " << path.parent_path() << ": " << ec.message()
              << "\n";
    return false;
  }
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(encoded.data()), std::streamsize(encoded.size()));
    // Closing flushes the last bytes, so the test below also catches a disk that fills up at the
    // end.
    out.close();
    if (!out) {
      std::cerr << "vorlin_artgen: cannot write " << temp << "\n";
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::cerr << "vorlin_artgen: cannot rename " << temp << " to " << path << ": " << ec.message()
              << "\n";
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<RgbaImage> read_png(const std::filesystem::path& path) {
  int w = 0;
  int h = 0;
  int channels = 0;
  // The 4 asks for RGBA whatever the file holds, so the copy below can count on four bytes per
  // pixel.
  std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(path.c_str(), &w, &h, &channels, 4),
                                                 stbi_image_free);
  if (!data) return std::nullopt;
  RgbaImage image{w, h, {}};
  image.pixels.assign(data.get(), data.get() + std::size_t(w) * std::size_t(h) * 4);
  return image;
}

}  // namespace vorlin::art
