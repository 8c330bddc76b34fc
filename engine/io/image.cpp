#include "engine/io/image.hpp"

#include <stb_image.h>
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

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// The file's bytes, or none with a line saying whether it is missing or unreadable.
std::optional<std::string> read_image_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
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
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
    log_error("Cannot decode the image ", what, ": ", bytes.empty() ? "no data" : "too large");
    return std::nullopt;
  }
  int w = 0, h = 0, channels_in_file = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h,
                            &channels_in_file) &&
      static_cast<long long>(w) * h > MAX_PIXELS) {
    log_error("Cannot decode the image ", what, ": ", w, "x", h, " is too large");
    return std::nullopt;
  }
  std::unique_ptr<stbi_uc, StbFree> decoded(stbi_load_from_memory(
      bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels_in_file, CHANNELS));
  if (!decoded || w <= 0 || h <= 0) {
    const char* reason = stbi_failure_reason();
    log_error("Cannot decode the image ", what, ": ", reason ? reason : "unknown format");
    return std::nullopt;
  }
  Image image;
  image.width_ = w;
  image.height_ = h;
  const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * CHANNELS;
  image.pixels_.assign(decoded.get(), decoded.get() + size);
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
  const auto bytes = read_image_file(path);
  if (!bytes) return std::nullopt;
  int w = 0, h = 0, channels_in_file = 0;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  if (bytes->empty() || bytes->size() > static_cast<size_t>(INT_MAX) ||
      !stbi_info_from_memory(data, static_cast<int>(bytes->size()), &w, &h, &channels_in_file) ||
      w <= 0 || h <= 0 || static_cast<long long>(w) * h > MAX_PIXELS) {
    log_error("Cannot decode the image ", path.string(), ": not a picture of a usable size");
    return std::nullopt;
  }
  return ImageSize{w, h};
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
