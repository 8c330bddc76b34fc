// A picture being drawn: premultiplied RGBA in floating point, painted with shapes, turned
// into 8-bit RGBA when done.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/art/paint.hpp"
#include "tools/art/shape.hpp"

namespace vorlin::art {

struct Pixel {
  float r = 0;  // premultiplied
  float g = 0;
  float b = 0;
  float a = 0;
};

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = {0, 0, 0, 0});

  int width() const { return width_; }
  int height() const { return height_; }
  const Pixel& at(int x, int y) const { return pixels_[index(x, y)]; }
  Pixel& at(int x, int y) { return pixels_[index(x, y)]; }
  Box area() const { return {0.0, 0.0, double(width_), double(height_)}; }

  // Lays `colour` over the pixel with the given coverage (0..1).
  void blend(int x, int y, Rgba colour, double coverage);
  // Paints the shape; `softness` widens the edge's blur in pixels (1 = crisp antialiasing).
  void fill(const Shape& shape, const Paint& paint, double softness = 1.0);
  void fill(const Shape& shape, Rgba colour, double softness = 1.0) {
    fill(shape, solid(colour), softness);
  }
  // Lays another picture of the same size over this one, optionally turned half a turn.
  void draw(const Canvas& layer, bool half_turn = false, double opacity = 1.0);
  // Copies `source` scaled by an integer-free box filter into the rectangle at (x, y).
  void draw_scaled(const Canvas& source, int x, int y, int width, int height);

  // Rows from the top, 4 bytes per pixel, alpha not premultiplied.
  std::vector<std::uint8_t> rgba8() const;
  static Canvas from_rgba8(int width, int height, const std::vector<std::uint8_t>& bytes);

 private:
  std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width_) + x; }

  int width_;
  int height_;
  std::vector<Pixel> pixels_;
};

}  // namespace vorlin::art
