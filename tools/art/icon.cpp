#include "tools/art/icon.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/art/card_back.hpp"
#include "tools/art/card_face.hpp"
#include "tools/art/png_file.hpp"

namespace vorlin::art {
namespace {

struct FanCard {
  double angle;  // radians, clockwise from upright
  bool face;
  int seat_or_grid;  // back: seat number; face: deck-grid index
};

// The seat-1 deer and the seat-3 swan behind a red seven.
constexpr FanCard kFan[] = {{-0.3, false, 1}, {0.3, false, 3}, {0.0, true, 27}};

// The fan in card heights: each card's centre stands kReach above the common pivot.
constexpr double kCardAspect = double(kCardWidth) / kCardHeight;
constexpr double kReach = 1.2;
// Room left free around the fan for its shadow, as a share of the icon.
constexpr double kMargin = 0.04;

Vec card_centre(const FanCard& card) {
  return rotated(Vec{0, -kReach}, card.angle);
}

// Where the fan lies, in card heights around the pivot.
Box fan_bounds() {
  Box box;
  for (const FanCard& card : kFan) {
    for (const double sx : {-0.5, 0.5}) {
      for (const double sy : {-0.5, 0.5}) {
        box = box.include(card_centre(card) + rotated(Vec{sx * kCardAspect, sy}, card.angle));
      }
    }
  }
  return box;
}

// Maps the fan's card-height coordinates onto an icon `size` pixels wide, centred.
Frame fan_frame(double size) {
  const Box box = fan_bounds();
  const double scale = size * (1.0 - 2 * kMargin) / std::max(box.width(), box.height());
  return Frame(Vec{size / 2, size / 2} - box.centre() * scale, scale);
}

Rgba straight(const Pixel& p) {
  if (p.a <= 0.0f) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

// Bilinear sample at a point in the picture's pixel coordinates, clamped to its edge.
Rgba sample(const Canvas& picture, Vec p) {
  const double x = std::clamp(p.x - 0.5, 0.0, picture.width() - 1.0);
  const double y = std::clamp(p.y - 0.5, 0.0, picture.height() - 1.0);
  const int x0 = int(x);
  const int y0 = int(y);
  const int x1 = std::min(x0 + 1, picture.width() - 1);
  const int y1 = std::min(y0 + 1, picture.height() - 1);
  const double fx = x - x0;
  const double fy = y - y0;
  const Rgba top = mix(straight(picture.at(x0, y0)), straight(picture.at(x1, y0)), fx);
  const Rgba bottom = mix(straight(picture.at(x0, y1)), straight(picture.at(x1, y1)), fx);
  return mix(top, bottom, fy);
}

Canvas card_picture(const FanCard& card, const Font& font) {
  if (!card.face) return draw_card_back(card.seat_or_grid);
  const int n = card.seat_or_grid;
  return draw_card_face(identity_at(n / kGridRows, n % kGridRows), font);
}

// One card of the fan: its picture shrunk to the size it is shown at (a box filter, so it
// does not shimmer), then laid turned about the fan's pivot with rounded, antialiased edges
// over a soft shadow.
void lay_card(Canvas& icon, const FanCard& card, const Font& font) {
  const double size = icon.width();
  const Frame fan = fan_frame(size);
  const int h = std::max(6, int(std::lround(fan.scale())));
  const int w = std::max(4, int(std::lround(h * kCardAspect)));
  Canvas small(w, h);
  small.draw_scaled(card_picture(card, font), 0, 0, w, h);

  const Frame frame(fan.apply(card_centre(card)), 1.0, card.angle);
  const Shape outline =
      transformed(rounded_rect(Box::around({0, 0}, w / 2.0, h / 2.0), w * 0.08), frame);
  const Shape shadow = translated(outline, {size * 0.01, size * 0.02});
  icon.fill(shadow, Rgba{0, 0, 0, 0.35}, std::max(1.0, size * 0.025));
  icon.fill(outline, [&](Vec p) {
    return sample(small, frame.inverse(p) + Vec{w / 2.0, h / 2.0});
  });
}

}  // namespace

Canvas draw_icon(int size, const Font& font) {
  Canvas icon(size, size);
  for (const FanCard& card : kFan) lay_card(icon, card, font);
  return icon;
}

bool write_icons(const std::filesystem::path& theme, const Font& font) {
  bool ok = true;
  for (const int size : kIconSizes) {
    const Canvas icon = draw_icon(size, font);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    ok = write_png(theme / folder / "apps" / "vorlin.png", {size, size, icon.rgba8()}) && ok;
  }
  return ok;
}

}  // namespace vorlin::art
