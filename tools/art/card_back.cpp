/*
 * Composes a card back from one row of a scheme table chosen by seat. The layers go from back to
 * front: patterned field, corner and edge ornaments, central oval, then the animal, called through
 * the scheme's function pointer. Field, ornaments and oval are placed in card pixels, while corner
 * scrolls and animals use local coordinates mapped by a Frame. Patterns are computed per pixel as
 * a coverage value and reach the canvas through a Paint.
 */
#include "tools/art/card_back.hpp"

#include <array>
#include <cmath>

#include "tools/art/back_animals.hpp"
#include "tools/art/card_face.hpp"
#include "tools/art/path.hpp"

namespace vorlin::art {
namespace {

constexpr double kW = kCardWidth;
constexpr double kH = kCardHeight;
constexpr Vec kCentre{kW / 2, kH / 2};
constexpr double kOvalX = 86;
constexpr double kOvalY = 122;

enum class Pattern { kLattice, kWaves, kRipples, kChevrons };

// The table below fills these members by position, so reordering them means reordering each of its
// rows.
struct BackScheme {
  Rgba base;
  Rgba pattern;
  Rgba frame;
  Rgba oval_inner;
  Rgba oval_outer;
  SilhouetteColours animal;
  Pattern pattern_kind;
  void (*draw_animal)(const Pen&, const SilhouetteColours&);
  // The animals are drawn about 100 units from centre to edge, more than the oval's half width of
  // 86, so each is shrunk. The offset then balances the figure: the deer's muzzle reaches far to
  // the left, so it moves 8 right.
  double animal_scale;
  Vec animal_offset;
};

// Seats 1 to 4: deer on green, lotus on crimson, swan on blue, rhino on amber.
constexpr std::array<BackScheme, 4> kSchemes{{
    {Rgba::hex("1c6a3b"),
     Rgba::hex("4fae6f"),
     Rgba::hex("e8c263"),
     Rgba::hex("f6fcec"),
     Rgba::hex("cbe7bd"),
     {Rgba::hex("1c4f2e"), Rgba::hex("eef8e4"), Rgba::hex("1c4f2e")},
     Pattern::kLattice,
     draw_deer,
     0.84,
     {8, 10}},
    {Rgba::hex("8e1a2d"),
     Rgba::hex("c24a5b"),
     Rgba::hex("f1c878"),
     Rgba::hex("fff3f4"),
     Rgba::hex("f5c6ce"),
     {Rgba::hex("b0224a"), Rgba::hex("fff3f4"), Rgba::hex("b0224a")},
     Pattern::kWaves,
     draw_lotus,
     0.96,
     {0, 0}},
    {Rgba::hex("143c75"),
     Rgba::hex("3a70b8"),
     Rgba::hex("e2eaf4"),
     Rgba::hex("3566a8"),
     Rgba::hex("173f75"),
     {Rgba::hex("ffffff"), Rgba::hex("173f75"), Rgba::hex("f28c28")},
     Pattern::kRipples,
     draw_swan,
     0.88,
     {4, 2}},
    {Rgba::hex("c48409"),
     Rgba::hex("e8b43a"),
     Rgba::hex("4a2c0c"),
     Rgba::hex("fff7dc"),
     Rgba::hex("f1d88e"),
     {Rgba::hex("4a2c0c"), Rgba::hex("f6e4ae"), Rgba::hex("4a2c0c")},
     Pattern::kChevrons,
     draw_rhino,
     0.86,
     {6, 4}},
}};

// Takes the unsigned distance from a line's middle. With half_width 0.9, cover is full up to 0.4,
// one half at 0.9 and gone at 1.4.
double smooth_line(double distance, double half_width) {
  return std::clamp(half_width + 0.5 - distance, 0.0, 1.0);
}

// How strongly the pattern's lines cover point p, 0..1, antialiased.
double pattern_cover(Pattern kind, Vec p) {
  switch (kind) {
    case Pattern::kLattice: {
      constexpr double step = 22.0;
      // The remainder rounds to the nearest multiple, so it gives a signed distance to the closest
      // line on either side. Dividing by the square root of two turns the sums and differences of
      // coordinates into true distances; lines fall where x + y or x - y is a multiple of 22.
      const double u =
          std::remainder((p.x + p.y) / std::numbers::sqrt2, step / std::numbers::sqrt2);
      const double v =
          std::remainder((p.x - p.y) / std::numbers::sqrt2, step / std::numbers::sqrt2);
      const double lines = std::max(smooth_line(std::abs(u), 0.9), smooth_line(std::abs(v), 0.9));
      // A dot in the middle of every diamond.
      const double cu = std::remainder(p.x + p.y - step / 2, step);
      // Half a step of shift in both directions puts the dots between the lines, for example at
      // (11, 0).
      const double cv = std::remainder(p.x - p.y - step / 2, step);
      const double dot_d = std::hypot(cu, cv) / std::numbers::sqrt2;
      return std::max(lines, smooth_line(dot_d, 1.6));
    }
    case Pattern::kWaves: {
      // Overlapping fans of rings, each row in front of the row above.
      constexpr double r = 22.0;
      const int row = int(std::floor(p.y / (r * 0.5)));
      // Row j has its centres at y = 11j and its fans rise 22 above them. Starting with the lowest
      // row and returning on the first hit is what puts lower fans in front. For p = (0, 5), the
      // search starts at j = 2, where the centre (0, 22) is 17 away, so that fan decides.
      for (int j = row + 2; j >= row - 1; --j) {
        const double cy = j * r * 0.5;
        // Odd rows move by half the 44 spacing, so their fans stand between those of the
        // neighbouring rows. Negative odd j also lands in the second branch, as its remainder is
        // -1.
        const double shift = (j % 2 == 0) ? 0.0 : r;
        const double cx = std::round((p.x - shift) / (2 * r)) * 2 * r + shift;
        for (double x : {cx - 2 * r, cx, cx + 2 * r}) {
          const double d = length(p - Vec{x, cy});
          if (d < r && p.y <= cy) {
            const double ring = std::abs(std::remainder(d, r / 3.0));
            return std::max(smooth_line(ring, 0.9), smooth_line(r - d, 0.9));
          }
        }
      }
      return 0.0;
    }
    case Pattern::kRipples: {
      constexpr double step = 16.0;
      // The sine shifts straight rules 16 apart up and down by 4, repeating every 40. Distance is
      // measured vertically, so the lines look a little thinner where they slope.
      const double y = p.y + 4.0 * std::sin(p.x * 2 * std::numbers::pi / 40.0);
      return smooth_line(std::abs(std::remainder(y, step)), 1.1);
    }
    case Pattern::kChevrons: {
      constexpr double step = 18.0;
      // This is a triangle wave from 0 to 12 with period 24. A line at y = 18 for x = 0 thus
      // climbs to y = 6 at x = 12.
      const double zig = std::abs(std::remainder(p.x, 24.0));
      return smooth_line(std::abs(std::remainder(p.y + zig, step)), 1.6);
    }
  }
  return 0.0;
}

void draw_field(Canvas& c, const BackScheme& s) {
  // The whole card takes the frame colour first; the field, inset by 8, leaves it showing as a
  // border.
  c.fill(rounded_rect({0, 0, kW, kH}, 0), s.frame);
  const Shape field = rounded_rect({8, 8, kW - 8, kH - 8}, 14);
  const Paint base = radial_gradient(kCentre, kH * 0.6, lighter(s.base, 0.12), darker(s.base, 0.2));
  c.fill(field, base);
  const Pattern kind = s.pattern_kind;
  const Rgba line = s.pattern;
  // Between the lines the alpha is zero, so the gradient beneath stays untouched.
  c.fill(field, [kind, line](Vec p) { return line.with_alpha(0.55 * pattern_cover(kind, p)); });
}

// Double rule around the field, with a jewel and a scroll in every corner.
void draw_frame(Canvas& c, const BackScheme& s) {
  c.fill(outline(rounded_rect({16, 16, kW - 16, kH - 16}, 10), 3.0), s.frame);
  c.fill(outline(rounded_rect({22, 22, kW - 22, kH - 22}, 6), 1.4), s.frame.with_alpha(0.8));
  for (int corner = 0; corner < 4; ++corner) {
    const bool right = corner % 2 == 1;
    const bool bottom = corner >= 2;
    // Corners 0 to 3 are top left, top right, bottom left and bottom right. The ornament is
    // written once for the top left, with scrolls pointing right and down. The bottom pair gets a
    // half turn, and the last argument is true for top right and bottom left, the two that a turn
    // alone cannot produce.
    const Frame f({right ? kW - 30.0 : 30.0, bottom ? kH - 30.0 : 30.0}, 1.0,
                  bottom ? std::numbers::pi : 0.0, right != bottom);
    const Pen pen(c, f);
    pen.fill(grown(polygon(Contour{{0, -9}, {9, 0}, {0, 9}, {-9, 0}}), 1), s.frame);
    pen.fill(circle({0, 0}, 3), s.base);
    pen.fill(Path().move_to({12, 0}).quad_to({26, -8}, {40, 2}).stroke(2.2), s.frame);
    pen.fill(Path().move_to({0, 12}).quad_to({-8, 26}, {2, 40}).stroke(2.2), s.frame);
    pen.fill(circle({42, 4}, 2.8), s.frame);
    pen.fill(circle({4, 42}, 2.8), s.frame);
  }
  // Small jewels on the middle of each side.
  for (Vec at : {Vec{kW / 2, 19}, Vec{kW / 2, kH - 19}, Vec{19, kH / 2}, Vec{kW - 19, kH / 2}}) {
    c.fill(grown(polygon(Contour{at + Vec{0, -7}, at + Vec{7, 0}, at + Vec{0, 7}, at + Vec{-7, 0}}),
                 1),
           s.frame);
    c.fill(circle(at, 2.2), s.base);
  }
}

void draw_oval(Canvas& c, const BackScheme& s) {
  const Shape oval = ellipse(kCentre, kOvalX, kOvalY);
  c.fill(translated(grown(oval, 2), {0, 4}), Rgba{0, 0, 0, 0.3}, 8);
  // Larger ovals go first and smaller ones cover their middles, leaving a frame band from 7 to 3.5
  // outside the oval and a base band within that.
  c.fill(grown(oval, 7), s.frame);
  c.fill(grown(oval, 3.5), s.base);
  c.fill(oval, radial_gradient(kCentre + Vec{-12, -24}, kOvalY * 1.05, s.oval_inner, s.oval_outer));
  c.fill(outline(grown(oval, -7), 1.5), s.frame.with_alpha(0.9));
  // A ring of beads on the frame.
  for (int i = 0; i < 36; ++i) {
    const double a = i * 2 * std::numbers::pi / 36;
    // The beads sit about where the two bands meet, so their inner halves stand out against the
    // base colour.
    const Vec at = kCentre + Vec{std::cos(a) * (kOvalX + 3.5), std::sin(a) * (kOvalY + 3.5)};
    c.fill(circle(at, 1.6), s.frame);
  }
  for (Vec at : {kCentre + Vec{0, -kOvalY - 7}, kCentre + Vec{0, kOvalY + 7}}) {
    c.fill(
        grown(polygon(Contour{at + Vec{0, -10}, at + Vec{8, 0}, at + Vec{0, 10}, at + Vec{-8, 0}}),
              1),
        s.frame);
    c.fill(circle(at, 2.6), s.base);
  }
}

}  // namespace

Canvas draw_card_back(int seat) {
  // A seat outside 1 to 4 takes the nearest scheme: 0 gives the first, 9 the last.
  const BackScheme& s = kSchemes[std::size_t(std::clamp(seat, 1, 4) - 1)];
  Canvas c(kCardWidth, kCardHeight);
  draw_field(c, s);
  draw_frame(c, s);
  draw_oval(c, s);
  s.draw_animal(Pen(c, Frame(kCentre + s.animal_offset, s.animal_scale)), s.animal);
  return c;
}

}  // namespace vorlin::art
