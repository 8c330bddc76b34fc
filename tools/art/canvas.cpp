/*
 * Rasterises shapes into premultiplied float pixels and converts them to and from 8-bit straight
 * alpha. A fill turns signed distance into coverage and passes each touched pixel to blend, which
 * composites it over what is there. Whole pictures are combined by draw, which composites, or
 * draw_scaled, which replaces. Later calls land on top, so callers paint from back to front.
 */
#include "tools/art/canvas.hpp"

#include <algorithm>
#include <cmath>

namespace vorlin::art {
namespace {

constexpr int kTile = 8;
// Farthest a pixel centre of a tile lies from the tile's centre.
constexpr double kTileReach = (kTile / 2 - 0.5) * 1.41421356237 + 1e-6;

// Distance is negative inside the shape, so the edge itself gets 0.5. With softness 8, a point 2
// pixels outside gets 0.25 and one 4 pixels outside gets 0. Softness is a divisor and must be
// above zero.
double coverage_at(double distance, double softness) {
  return std::clamp(0.5 - distance / softness, 0.0, 1.0);
}

}  // namespace

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width),
      height_(height),
      pixels_(std::size_t(width) * std::size_t(height),
              Pixel{float(fill.r * fill.a), float(fill.g * fill.a), float(fill.b * fill.a),
                    float(fill.a)}) {}

// The incoming colour has straight alpha and is multiplied here, while the stored pixel already is
// premultiplied. The coordinates are not checked, so callers must clip first.
void Canvas::blend(int x, int y, Rgba colour, double coverage) {
  const double a = std::clamp(colour.a * coverage, 0.0, 1.0);
  if (a <= 0.0) return;
  Pixel& p = at(x, y);
  const double keep = 1.0 - a;
  p.r = float(colour.r * a + p.r * keep);
  p.g = float(colour.g * a + p.g * keep);
  p.b = float(colour.b * a + p.b * keep);
  p.a = float(a + p.a * keep);
}

void Canvas::fill(const Shape& shape, const Paint& paint, double softness) {
  if (shape.empty()) return;
  // The box is widened because a soft edge reaches half the softness beyond the shape. Clipping it
  // to the canvas keeps blend's indices in range.
  const Box box = shape.bounds().grown(softness).intersect(area());
  if (box.empty()) return;
  const int x0 = std::max(0, int(std::floor(box.x0)));
  const int y0 = std::max(0, int(std::floor(box.y0)));
  const int x1 = std::min(width_, int(std::ceil(box.x1)));
  const int y1 = std::min(height_, int(std::ceil(box.y1)));
  // At softness 1 this is about 5.45: 4.95 for the farthest pixel centre plus 0.5 for the blur.
  // Tiles cut short at the box's edge keep the same bound, as they hold fewer pixels.
  const double settle = kTileReach + softness * 0.5;
  for (int ty = y0; ty < y1; ty += kTile) {
    for (int tx = x0; tx < x1; tx += kTile) {
      const int ex = std::min(tx + kTile, x1);
      const int ey = std::min(ty + kTile, y1);
      // A tile whose centre lies far enough from the edge is wholly in or wholly out,
      // because no distance here changes faster than the distance moved.
      const double centre_d = shape.distance({tx + kTile * 0.5, ty + kTile * 0.5});
      if (centre_d >= settle) continue;
      const bool inside = centre_d <= -settle;
      for (int y = ty; y < ey; ++y) {
        for (int x = tx; x < ex; ++x) {
          const Vec p{x + 0.5, y + 0.5};
          const double cov = inside ? 1.0 : coverage_at(shape.distance(p), softness);
          if (cov > 0.0) blend(x, y, paint(p), cov);
        }
      }
    }
  }
}

void Canvas::draw(const Canvas& layer, bool half_turn, double opacity) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // The turn mirrors both axes about this canvas's size: at 256 by 384, pixel (0, 0) reads
      // (255, 383). A turned layer must therefore match in size to line up.
      const int sx = half_turn ? width_ - 1 - x : x;
      const int sy = half_turn ? height_ - 1 - y : y;
      if (sx < 0 || sy < 0 || sx >= layer.width_ || sy >= layer.height_) continue;
      const Pixel& s = layer.at(sx, sy);
      const double a = s.a * opacity;
      if (a <= 0.0) continue;
      Pixel& d = at(x, y);
      const double keep = 1.0 - a;
      // The layer's colour already contains its alpha, so only opacity is applied to it.
      d.r = float(s.r * opacity + d.r * keep);
      d.g = float(s.g * opacity + d.g * keep);
      d.b = float(s.b * opacity + d.b * keep);
      d.a = float(a + d.a * keep);
    }
  }
}

void Canvas::draw_scaled(const Canvas& source, int x, int y, int width, int height) {
  const double fx = double(source.width_) / width;
  const double fy = double(source.height_) / height;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      const int sx0 = int(dx * fx);
      const int sy0 = int(dy * fy);
      // Each target pixel averages whole source pixels: shrinking 256 to 100 gives columns 0 to 1,
      // then 2 to 4. The minimum of one repeats pixels when enlarging instead of leaving an empty
      // range.
      const int sx1 = std::max(sx0 + 1, int((dx + 1) * fx));
      const int sy1 = std::max(sy0 + 1, int((dy + 1) * fy));
      Pixel sum{};
      int n = 0;
      for (int sy = sy0; sy < sy1 && sy < source.height_; ++sy) {
        for (int sx = sx0; sx < sx1 && sx < source.width_; ++sx) {
          const Pixel& s = source.at(sx, sy);
          sum.r += s.r;
          sum.g += s.g;
          sum.b += s.b;
          sum.a += s.a;
          ++n;
        }
      }
      const int px = x + dx;
      const int py = y + dy;
      if (n == 0 || px < 0 || py < 0 || px >= width_ || py >= height_) continue;
      // This overwrites the target, alpha included, rather than blending over it.
      at(px, py) = Pixel{sum.r / n, sum.g / n, sum.b / n, sum.a / n};
    }
  }
}

std::vector<std::uint8_t> Canvas::rgba8() const {
  std::vector<std::uint8_t> out;
  out.reserve(pixels_.size() * 4);
  for (const Pixel& p : pixels_) {
    const double a = std::clamp(double(p.a), 0.0, 1.0);
    // Fully transparent pixels have no colour to recover, so a factor of zero avoids the division.
    const double inv = a > 0.0 ? 1.0 / a : 0.0;
    out.push_back(to_byte(p.r * inv));
    out.push_back(to_byte(p.g * inv));
    out.push_back(to_byte(p.b * inv));
    out.push_back(to_byte(a));
  }
  return out;
}

Canvas Canvas::from_rgba8(int width, int height, const std::vector<std::uint8_t>& bytes) {
  Canvas c(width, height);
  // Surplus bytes are ignored, and pixels without four bytes of their own stay transparent.
  for (std::size_t i = 0; i < c.pixels_.size() && i * 4 + 3 < bytes.size(); ++i) {
    const float a = bytes[i * 4 + 3] / 255.0f;
    c.pixels_[i] = Pixel{bytes[i * 4] / 255.0f * a, bytes[i * 4 + 1] / 255.0f * a,
                         bytes[i * 4 + 2] / 255.0f * a, a};
  }
  return c;
}

}  // namespace vorlin::art
