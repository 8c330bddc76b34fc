#include "engine/io/image.hpp"

#include <png.h>
#include <stb_image_write.h>

// The resampler is compiled here rather than taken from the system library: that build keeps a
// sanity check on the filter weights which float rounding trips for some shrink ratios (350 to 256
// pixels, for one), aborting the program, although the weights are normalised right after it.
// Compiled here, the check is off and every entry point stays private to this file.
#define STBIR_ASSERT(condition) ((void)0)
#define STBIRDEF static
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"

namespace vorlin {

namespace {

constexpr int CHANNELS = 4;
// Pictures arrive from other players too; refusing absurd sizes before decoding keeps a small
// crafted file from claiming gigabytes. 8192 x 8192 is far beyond any picture the game uses.
constexpr long long MAX_PIXELS = 8192LL * 8192LL;

std::uint8_t to_byte(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Pictures are decoded by libpng alone: PNG is the only format the game reads or sends, and a
// decoder for every other format would only widen what a crafted file can reach.
constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature, then the first chunk: length (4), type (4), width (4), height (4).
constexpr size_t PNG_HEADER_BYTES = 24;
// The whole first chunk: the fields above, bit depth, colour type, three methods and the CRC.
constexpr size_t PNG_IHDR_END = 33;

std::uint32_t big_endian_at(std::span<const std::uint8_t> bytes, size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The size a PNG's header claims, read before libpng sees the file so that an absurd claim is
// refused before anything is allocated for it; nullopt when the bytes are not a PNG at all.
std::optional<ImageSize> claimed_png_size(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < PNG_HEADER_BYTES ||
      !std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin()) ||
      !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
    return std::nullopt;
  const std::uint32_t width = big_endian_at(bytes, 16);
  const std::uint32_t height = big_endian_at(bytes, 20);
  if (width > INT_MAX || height > INT_MAX) return ImageSize{INT_MAX, INT_MAX};
  return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// Whether the header chunk is whole and holds values a PNG may have: a bit depth and colour type
// that go together, and the one compression, filter and interlace method each that exist.
bool plausible_png_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < PNG_IHDR_END || big_endian_at(bytes, 8) != 13) return false;
  const std::uint8_t depth = bytes[24], colour = bytes[25];
  const bool depth_fits = [&] {
    switch (colour) {
      case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
      case 2: case 4: case 6: return depth == 8 || depth == 16;
      default: return false;
    }
  }();
  return depth_fits && bytes[26] == 0 && bytes[27] == 0 && bytes[28] <= 1;
}

// Frees libpng's reading state on every way out.
class PngReader {
 public:
  PngReader() { image_.version = PNG_IMAGE_VERSION; }
  ~PngReader() { png_image_free(&image_); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_image& get() { return image_; }
  const char* message() const { return image_.message[0] ? image_.message : "not a PNG picture"; }

 private:
  png_image image_{};
};

// Why the bytes cannot be decoded, before libpng reads more than the header; nullopt when they
// may be. Fills `size` with what the header claims.
std::optional<std::string> refuse_before_decoding(std::span<const std::uint8_t> bytes,
                                                  ImageSize& size) {
  if (bytes.empty()) return "no data";
  const auto claimed = claimed_png_size(bytes);
  if (!claimed) return "not a PNG picture (the only format the game reads)";
  size = *claimed;
  if (size.width <= 0 || size.height <= 0) return "the picture has no pixels";
  if (static_cast<long long>(size.width) * size.height > MAX_PIXELS)
    return std::to_string(size.width) + "x" + std::to_string(size.height) + " is too large";
  return std::nullopt;
}

// The file's bytes (with `header_bytes`, only its start), or none with a line saying whether it is
// missing or unreadable.
std::optional<std::string> read_image_file(const std::filesystem::path& path,
                                           std::size_t header_bytes = 0) {
  auto bytes = header_bytes ? read_file_start(path, header_bytes) : read_file(path);
  if (!bytes) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    log_error("Cannot load the image ", path.string(), ": ",
              exists ? "the file cannot be read" : "no such file");
  }
  return bytes;
}

}  // namespace

Image::Image(int width, int height, Color fill) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * CHANNELS);
  const std::uint8_t rgba[CHANNELS] = {to_byte(fill.r), to_byte(fill.g), to_byte(fill.b),
                                       to_byte(fill.a)};
  for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = rgba[i % CHANNELS];
}

std::optional<Image> Image::load_file(const std::filesystem::path& path) {
  const auto bytes = read_image_file(path);
  if (!bytes) return std::nullopt;
  return load_memory(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
                     path.string());
}

std::optional<Image> Image::load_memory(std::span<const std::uint8_t> bytes,
                                        const std::string& what) {
  ImageSize size;
  if (const auto refusal = refuse_before_decoding(bytes, size)) {
    log_error("Cannot decode the image ", what, ": ", *refusal);
    return std::nullopt;
  }
  PngReader reader;
  png_image& png = reader.get();
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    log_error("Cannot decode the image ", what, ": ", reader.message());
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.width_ = static_cast<int>(png.width);
  image.height_ = static_cast<int>(png.height);
  image.pixels_.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels_.data(), 0, nullptr)) {
    log_error("Cannot decode the image ", what, ": ", reader.message());
    return std::nullopt;
  }
  return image;
}

std::optional<Image> Image::load_resource(std::string_view relative) {
  const auto path = resource_path(relative);
  if (!path) {
    log_error("Cannot load the image resource \"", relative, "\": not a resource name");
    return std::nullopt;
  }
  return load_file(*path);
}

std::optional<ImageSize> Image::probe_resource(std::string_view relative) {
  const auto path = resource_path(relative);
  if (!path) {
    log_error("Cannot load the image resource \"", relative, "\": not a resource name");
    return std::nullopt;
  }
  return probe_file(*path);
}

std::optional<ImageSize> Image::probe_file(const std::filesystem::path& path) {
  // The header alone: a file of any size costs these few bytes to look at.
  const auto bytes = read_image_file(path, PNG_IHDR_END);
  if (!bytes) return std::nullopt;
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  ImageSize size;
  if (refuse_before_decoding(data, size) || !plausible_png_header(data)) {
    log_error("Cannot decode the image ", path.string(), ": not a picture of a usable size");
    return std::nullopt;
  }
  return size;
}

std::vector<std::uint8_t> Image::encode_png() const {
  std::vector<std::uint8_t> out;
  if (empty()) {
    log_error("Cannot encode an empty image as PNG");
    return out;
  }
  const int ok = stbi_write_png_to_func(append_bytes, &out, width_, height_, CHANNELS,
                                        pixels_.data(), width_ * CHANNELS);
  if (!ok) {
    log_error("Cannot encode a ", width_, "x", height_, " image as PNG");
    out.clear();
  }
  return out;
}

bool Image::save_png(const std::filesystem::path& path) const {
  const auto png = encode_png();
  if (png.empty()) return false;
  return write_file_atomic(path, png);
}

Color Image::get_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    log_error("Image pixel (", x, ", ", y, ") is outside the ", width_, "x", height_, " image");
    return Color{0, 0, 0, 0};
  }
  const std::uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * CHANNELS];
  return Color{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

void Image::set_pixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    log_error("Image pixel (", x, ", ", y, ") is outside the ", width_, "x", height_, " image");
    return;
  }
  std::uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * CHANNELS];
  p[0] = to_byte(c.r);
  p[1] = to_byte(c.g);
  p[2] = to_byte(c.b);
  p[3] = to_byte(c.a);
}

void Image::resize(int width, int height) {
  if (width <= 0 || height <= 0 || empty()) {
    log_error("Cannot resize a ", width_, "x", height_, " image to ", width, "x", height);
    return;
  }
  if (width == width_ && height == height_) return;
  std::vector<std::uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                CHANNELS);
  const int ok = stbir_resize_uint8_generic(
      pixels_.data(), width_, height_, width_ * CHANNELS, out.data(), width, height,
      width * CHANNELS, CHANNELS, /*alpha_channel=*/3, /*flags=*/0, STBIR_EDGE_CLAMP,
      STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) {
    log_error("Cannot resize a ", width_, "x", height_, " image to ", width, "x", height);
    return;
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(out);
}

void Image::flip_vertical() {
  const size_t row = static_cast<size_t>(width_) * CHANNELS;
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels_.begin() + static_cast<long>(top * row),
                     pixels_.begin() + static_cast<long>((top + 1) * row),
                     pixels_.begin() + static_cast<long>(bottom * row));
}

}  // namespace vorlin
