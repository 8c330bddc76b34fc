// Writing and reading the generated PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vorlin::art {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows from the top, 4 bytes per pixel
};

// Writes the PNG whole: into a temporary file beside the target, then renamed over it, so
// a reader never sees half a picture. Creates missing folders. False, with a line on
// standard error, on failure.
bool write_png(const std::filesystem::path& path, const RgbaImage& image);
// nullopt when the file is missing or is not a picture stb_image can read.
std::optional<RgbaImage> read_png(const std::filesystem::path& path);

}  // namespace vorlin::art
