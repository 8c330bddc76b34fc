// An RGBA8 picture in memory: PNG load and save, pixel access, resize.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.hpp"

namespace vorlin {

struct ImageSize {
  int width = 0;
  int height = 0;
};

class Image {
 public:
  Image() = default;
  // A picture of the given size filled with `fill`.
  Image(int width, int height, Color fill = {0, 0, 0, 0});

  // A PNG from a file or from bytes; nullopt, with a line on standard error naming the source,
  // when it cannot be read. Every other format is refused.
  static std::optional<Image> load_file(const std::filesystem::path& path);
  static std::optional<Image> load_memory(std::span<const std::uint8_t> bytes,
                                          const std::string& what = "image data");
  // A packaged picture, named relative to the resources folder ("assets/images/x.png").
  static std::optional<Image> load_resource(std::string_view relative);
  // The size a picture decodes to, read from its header alone; nullopt, with the line
  // load_resource or load_file would give, when the file is missing or is no picture.
  static std::optional<ImageSize> probe_resource(std::string_view relative);
  static std::optional<ImageSize> probe_file(const std::filesystem::path& path);
  // Writes a PNG whole (temporary file, then rename). False on failure.
  bool save_png(const std::filesystem::path& path) const;
  // The PNG file's bytes; empty (with a line on standard error) for an empty picture.
  std::vector<std::uint8_t> encode_png() const;

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // Out-of-range coordinates are a caller's fault: a line on standard error, then transparent
  // black from get_pixel and no change from set_pixel. Components are clamped to 0..1.
  Color get_pixel(int x, int y) const;
  void set_pixel(int x, int y, Color c);
  // Raw RGBA bytes, row by row from the top.
  std::span<const std::uint8_t> data() const { return pixels_; }
  std::span<std::uint8_t> data() { return pixels_; }

  // Bilinear (tent filter) resize to the given size. Colours are weighted by alpha, so that
  // transparent pixels do not bleed their colour into their neighbours. A size below 1, or an
  // empty picture, gets a line on standard error and leaves the picture unchanged.
  void resize(int width, int height);
  // Flips rows (GL reads pictures bottom first).
  void flip_vertical();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace vorlin
