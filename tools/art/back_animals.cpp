/*
 * Builds four silhouettes from simple shapes and paints them through a Pen, in units around (0, 0)
 * with y running downward. The deer, swan and rhino collect overlapping parts in one list, unite
 * them and fill the union once, then lay details on top. The lotus is layered petal by petal
 * instead, so that its petals stay distinct. No state survives a call, but the order of the fills
 * decides what remains visible.
 */
#include "tools/art/back_animals.hpp"

#include <cmath>
#include <vector>

#include "tools/art/path.hpp"

namespace vorlin::art {
namespace {

// A leg bent at the knee: thick at the top, thin at the hoof.
std::vector<Shape> leg(Vec hip, Vec knee, Vec hoof, double top, double bottom) {
  // Both capsules share the knee, so the joint has no gap. The hoof scales with the lower
  // thickness and sits 1.5 units towards negative x, the way the deer faces: a bottom of 3.6 gives
  // an ellipse of 5.04 by 3.24.
  return {capsule(hip, knee, top), capsule(knee, hoof, bottom),
          ellipse(hoof + Vec{-1.5, 0}, bottom * 1.4, bottom * 0.9)};
}

void append(std::vector<Shape>& to, std::vector<Shape> more) {
  to.insert(to.end(), more.begin(), more.end());
}

// A petal: the lens between two circles, its base at the origin and its tip `height` up.
Shape petal(double half_width, double height) {
  const double b = height * 0.5;
  const double a = half_width;
  // Both circles must pass through (0, 0), so d² + b² = (a + d)², which solves to this d. For
  // half_width 12 and height 52, b is 26, d about 22.17 and r about 34.17. The half width is a
  // divisor and must not be zero.
  const double d = (b * b / a - a) * 0.5;
  const double r = a + d;
  return intersect(circle({-d, -b}, r), circle({d, -b}, r));
}

}  // namespace

void draw_deer(const Pen& pen, const SilhouetteColours& colours) {
  std::vector<Shape> body{
      ellipse({8, 8}, 48, 23),
      ellipse({-26, 6}, 20, 24, radians(-10)),
      ellipse({46, 4}, 18, 21),
      polygon(Contour{{-44, 12}, {-18, -4}, {-38, -50}, {-58, -44}}),
      ellipse({-56, -52}, 15, 11, radians(-18)),
      ellipse({-72, -45}, 11, 7, radians(22)),
      ellipse({-42, -63}, 12, 4.5, radians(-32)),
      ellipse({63, -7}, 8, 4, radians(-42)),
  };
  // The four hips lie inside the torso ellipse, so the union hides the tops of the legs.
  append(body, leg({-30, 20}, {-33, 50}, {-31, 82}, 6.5, 3.6));
  append(body, leg({-18, 22}, {-13, 50}, {-19, 80}, 6.0, 3.4));
  append(body, leg({40, 18}, {50, 48}, {44, 82}, 7.5, 3.6));
  append(body, leg({52, 16}, {62, 46}, {58, 79}, 6.5, 3.4));
  // Antlers: two branched beams.
  const double w = 4.2;
  // Each tine starts on its beam or close to it, so the union joins it on without a gap.
  append(
      body,
      {polyline({{-54, -60}, {-52, -78}, {-44, -96}, {-32, -108}}, w),
       polyline({{-52, -78}, {-66, -92}}, w * 0.9), polyline({{-47, -90}, {-58, -110}}, w * 0.85),
       polyline({{-38, -102}, {-40, -120}}, w * 0.8),
       polyline({{-48, -61}, {-38, -78}, {-24, -92}, {-10, -98}}, w),
       polyline({{-38, -78}, {-46, -96}}, w * 0.9), polyline({{-27, -89}, {-30, -108}}, w * 0.8)});
  // A single fill of the union keeps the soft edges of overlapping parts from showing as seams
  // inside the body.
  pen.fill(unite(body), colours.body);
  pen.fill(circle({-60, -54}, 2.6), colours.detail);
  pen.fill(ellipse({-80, -42}, 3.2, 2.4), colours.detail);
}

void draw_lotus(const Pen& pen, const SilhouetteColours& colours) {
  // Back petals first so the front ones overlap them; a thin edge keeps them apart.
  struct PetalPlace {
    double angle;
    double half_width;
    double height;
  };
  // The order runs from the outermost pair, 86 degrees to either side, to the upright middle
  // petal.
  const std::vector<PetalPlace> order{{-86, 12, 52}, {86, 12, 52}, {-60, 16, 66}, {60, 16, 66},
                                      {-31, 19, 80}, {31, 19, 80}, {0, 21, 94}};
  const Vec base{0, 30};
  for (const PetalPlace& l : order) {
    const Shape p = petal(l.half_width, l.height);
    // The nested pen moves the origin to the shared base and tilts it, so one upright petal shape
    // serves for each angle.
    const Pen at = pen.nested(base, 1.0, radians(l.angle));
    // The rim goes down before the petal, which then covers all but its outer 2.2 units.
    at.fill(grown(p, 2.2), colours.detail);
    at.fill(p, colours.body);
    at.line({{0, -6}, {0, -l.height * 0.7}}, 1.4, colours.detail);
  }
  // Leaves floating either side and ripples below.
  for (double side : {-1.0, 1.0}) {
    // The wedge reaches x = 98 while the pad ends at 96, so the notch cuts right through the rim.
    // Multiplying by side mirrors both.
    const Shape pad = subtract(ellipse({side * 56, 40}, 40, 9),
                               polygon(Contour{{side * 56, 40}, {side * 98, 34}, {side * 98, 46}}));
    pen.fill(grown(pad, 2), colours.detail);
    pen.fill(pad, colours.body);
  }
  // This comes after the pads because they reach inwards to x = 16 on either side and would
  // otherwise cover its ends.
  pen.fill(ellipse({0, 38}, 30, 8), colours.body);
  for (int i = 0; i < 3; ++i) {
    const double y = 58 + i * 11;
    const double half = 70 - i * 18;
    pen.fill(Path().move_to({-half, y}).quad_to({0, y + 5}, {half, y}).stroke(3.2), colours.body);
  }
}

void draw_swan(const Pen& pen, const SilhouetteColours& colours) {
  // The neck's stroke runs from inside the torso ellipse to inside the head ellipse, so uniting
  // them leaves no break at either end.
  std::vector<Shape> body{
      ellipse({14, 22}, 58, 25),
      polygon(Path()
                  .move_to({30, 2})
                  .quad_to({60, -4}, {84, -26})
                  .quad_to({80, 8}, {66, 22})
                  .line_to({34, 30})
                  .contours()),
      // The neck: an S rising from the breast to the head, thick at its root.
      Path().move_to({-30, 12}).cubic_to({-62, -8}, {-12, -40}, {-34, -70}).stroke(13),
      capsule({-34, 14}, {-44, 0}, 11),
      ellipse({-40, -73}, 13, 10, radians(-10)),
  };
  pen.fill(unite(body), colours.body);
  // The folded wing on the back, a shade darker, with two feather lines.
  const Shape wing =
      Path().move_to({-14, 14}).quad_to({12, -18}, {72, -16}).quad_to({52, 18}, {-4, 28}).fill();
  // The wing is kept out of the union, where it would vanish into the body colour. Different mix
  // amounts set its face, outline and feather lines apart.
  pen.fill(wing, mix(colours.body, colours.detail, 0.12));
  pen.fill(outline(wing, 2.0), mix(colours.body, colours.detail, 0.55));
  pen.fill(Path().move_to({2, 16}).quad_to({26, 4}, {52, -8}).stroke(1.6),
           mix(colours.body, colours.detail, 0.45));
  pen.fill(Path().move_to({12, 22}).quad_to({36, 12}, {58, 2}).stroke(1.6),
           mix(colours.body, colours.detail, 0.45));
  // Beak with its dark knob, and the eye.
  pen.fill(grown(polygon(Contour{{-50, -78}, {-74, -66}, {-50, -67}}), 1.2), colours.accent);
  pen.fill(ellipse({-51, -74}, 4.5, 5), colours.detail);
  pen.fill(circle({-40, -76}, 2.4), colours.detail);
  // Water.
  for (int i = 0; i < 3; ++i) {
    // The half-widths shrink from 82 to 62 to 42 as y goes from 54 to 64 to 74. In each line the
    // two control points lie opposite each other about (0, y), so the halves meet without a kink.
    const double y = 54 + i * 10;
    const double half = 82 - i * 20;
    pen.fill(Path()
                 .move_to({-half, y})
                 .quad_to({-half * 0.5, y - 5}, {0, y})
                 .quad_to({half * 0.5, y + 5}, {half, y})
                 .stroke(3),
             colours.body);
  }
}

void draw_rhino(const Pen& pen, const SilhouetteColours& colours) {
  // Both horn paths are left open; the straight edge that closes each polygon lies within the
  // head, where the union hides it.
  std::vector<Shape> body{
      ellipse({14, 2}, 60, 35),
      ellipse({-20, -14}, 28, 24),
      grown(polygon(Contour{{-38, -24}, {-66, -16}, {-88, 6}, {-86, 22}, {-52, 26}, {-30, 16}}), 4),
      // The great horn on the nose and the small one behind it.
      polygon(Path()
                  .move_to({-86, 6})
                  .quad_to({-96, -14}, {-94, -42})
                  .quad_to({-80, -14}, {-70, -4})
                  .contours()),
      polygon(Path()
                  .move_to({-68, -10})
                  .quad_to({-72, -22}, {-70, -32})
                  .quad_to({-62, -20}, {-58, -14})
                  .contours()),
      ellipse({-42, -30}, 5.5, 12, radians(-18)),
      rounded_rect({-34, 14, -14, 72}, 6),
      rounded_rect({-10, 18, 8, 70}, 6),
      rounded_rect({40, 16, 60, 72}, 6),
      rounded_rect({62, 14, 78, 68}, 6),
      polyline({{72, -8}, {84, 4}, {82, 20}}, 3.5),
  };
  pen.fill(unite(body), colours.body);
  // Folds of the hide and the eye.
  pen.fill(Path().move_to({-12, -34}).quad_to({-4, -4}, {-14, 24}).stroke(2), colours.detail);
  pen.fill(Path().move_to({44, -30}).quad_to({34, -2}, {42, 24}).stroke(2), colours.detail);
  pen.fill(circle({-54, -6}, 2.6), colours.detail);
  // These two lines run down the second and fourth legs from the left.
  pen.line({{-10, 30}, {-4, 68}}, 1.5, colours.detail);
  pen.line({{62, 28}, {65, 66}}, 1.5, colours.detail);
}

}  // namespace vorlin::art
