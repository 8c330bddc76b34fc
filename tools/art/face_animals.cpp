/*
 * Draws a dog and a cat as stacks of overlapping shapes painted through a Pen. Later fills cover
 * earlier ones, so the order of the statements is the layering and moving one changes what is
 * hidden. Parts that come in pairs are mostly given once, at negative x for the left side, and
 * repeated through the mirrored pen. The detailed heads bring their own colours and dark outlines,
 * while the icons use just the two colours the caller passes.
 */
#include "tools/art/face_animals.hpp"

#include <array>

#include "tools/art/path.hpp"

namespace vorlin::art {
namespace {

constexpr Rgba kInk = Rgba::hex("3a2618");
constexpr Rgba kEye = Rgba::hex("1c120c");
constexpr Rgba kShine = Rgba::hex("ffffff");

Shape triangle(Vec a, Vec b, Vec c) {
  return polygon(Contour{a, b, c});
}

// The highlight sits up and to the right, its centre about 0.52 r from the eye's and its radius
// 0.34 r, so it ends at 0.86 r and stays inside the eye. Under a mirrored pen it flips too, so on
// both eyes it leans towards the nose.
void draw_eye(const Pen& pen, Vec at, double r) {
  pen.fill(circle(at, r), kEye);
  pen.fill(circle(at + Vec{r * 0.35, -r * 0.38}, r * 0.34), kShine);
}

// Both sides of a symmetric face from the left-hand drawing.
template <typename Draw>
void both_sides(const Pen& pen, Draw draw) {
  // The callback runs twice with the same coordinates, so it should draw one side only. The left
  // side is complete before the right one starts, and where the two meet in the middle the right
  // one lies on top.
  draw(pen);
  draw(pen.mirrored());
}

}  // namespace

void draw_dog_head(const Pen& pen) {
  constexpr Rgba fur = Rgba::hex("d99a5b");
  constexpr Rgba fur_shade = Rgba::hex("b8763a");
  constexpr Rgba ear = Rgba::hex("7a4a26");
  constexpr Rgba muzzle = Rgba::hex("f7e6cf");
  constexpr Rgba nose = Rgba::hex("24160e");
  constexpr Rgba tongue = Rgba::hex("ee6a84");

  const Shape head = ellipse({0, -4}, 62, 57);
  pen.inked(head, radial_gradient({-10, -30}, 90, lighter(fur, 0.25), fur_shade), kInk, 5);
  // A pale blaze running up the forehead.
  pen.fill(ellipse({0, -30}, 13, 24), lighter(fur, 0.45));

  // Floppy ears hang over the sides of the head, tips swinging outwards.
  both_sides(pen, [&](const Pen& side) {
    // Painted after the head so that the ears lie over it; the cat's ears go the other way round.
    const Shape e = ellipse({-60, 6}, 23, 52, radians(16));
    side.inked(e, linear_gradient({-60, -40}, darker(ear, 0.1), {-60, 56}, lighter(ear, 0.15)),
               kInk, 5);
    side.fill(ellipse({-58, 14}, 10, 32, radians(16)), lighter(ear, 0.12));
  });

  const Shape snout = ellipse({0, 28}, 38, 27);
  pen.inked(snout, muzzle, kInk, 4);

  // Tongue peeking out below the mouth.
  const Shape lick = intersect(ellipse({0, 44}, 9, 12), rounded_rect({-20, 38, 20, 70}, 2));
  // The ellipse spans y 32 to 56 and the rectangle starts at 38, so only the part from 38 down is
  // left, with a flat top. The mouth curves, painted later, dip to about y 37.5 and run along that
  // edge.
  pen.inked(lick, tongue, kInk, 3);
  pen.fill(capsule({0, 42}, {0, 50}, 1.0), darker(tongue, 0.25));

  // The nose reaches down to y 23.5 and is painted later, so it hides the top end of this line,
  // which starts at 21, and no gap shows between them.
  pen.line({{0, 21}, {0, 33}}, 4, kInk);
  pen.fill(Path().move_to({0, 33}).quad_to({-7, 42}, {-17, 33}).stroke(4), kInk);
  pen.fill(Path().move_to({0, 33}).quad_to({7, 42}, {17, 33}).stroke(4), kInk);

  const Shape nose_shape = ellipse({0, 14}, 14, 9.5);
  pen.fill(nose_shape, nose);
  pen.fill(ellipse({-4, 10.5}, 5, 2.5), Rgba::hex("ffffff90"));

  both_sides(pen, [&](const Pen& side) {
    draw_eye(side, {-23, -13}, 9.5);
    side.line({{-33, -30}, {-24, -33}, {-15, -30}}, 4, darker(fur, 0.45));
  });
}

void draw_cat_head(const Pen& pen) {
  constexpr Rgba fur = Rgba::hex("a9b0ba");
  constexpr Rgba fur_shade = Rgba::hex("7f8794");
  constexpr Rgba stripe = Rgba::hex("5c6370");
  constexpr Rgba inner_ear = Rgba::hex("f3a5b8");
  constexpr Rgba white = Rgba::hex("fbfbfb");
  constexpr Rgba iris = Rgba::hex("f2b630");
  constexpr Rgba nose = Rgba::hex("e8738f");
  constexpr Rgba whisker = Rgba::hex("2e2a28");

  // Pointed ears behind the head.
  both_sides(pen, [&](const Pen& side) {
    // The two base corners, (-62, -18) and (-12, -50), fall inside the head's ellipse. The head is
    // painted next and hides the base, so each ear seems to grow from behind it.
    const Shape e = grown(triangle({-62, -18}, {-54, -92}, {-12, -50}), 4);
    side.inked(e, fur, kInk, 5);
    side.fill(grown(triangle({-52, -33}, {-50, -76}, {-25, -50}), 1.5), inner_ear);
  });

  const Shape head = ellipse({0, 0}, 68, 55);
  pen.inked(head, radial_gradient({-12, -26}, 92, lighter(fur, 0.3), fur_shade), kInk, 5);

  // Tabby marks on the forehead and cheeks.
  pen.fill(capsule({0, -50}, {0, -34}, 3.2), stripe);
  both_sides(pen, [&](const Pen& side) {
    side.fill(capsule({-13, -48}, {-10, -36}, 3.0), stripe);
    side.fill(capsule({-66, 2}, {-50, 4}, 2.6), stripe);
    side.fill(capsule({-64, 14}, {-50, 13}, 2.6), stripe);
  });

  // White muzzle and chin.
  both_sides(pen, [&](const Pen& side) { side.fill(ellipse({-12, 23}, 16, 12), white); });
  pen.fill(ellipse({0, 34}, 11, 7), white);

  both_sides(pen, [&](const Pen& side) {
    const Shape eye = ellipse({-25, -8}, 12.5, 13.5);
    side.inked(eye, radial_gradient({-25, -6}, 13, lighter(iris, 0.35), darker(iris, 0.15)), kInk,
               3);
    side.fill(ellipse({-25, -7}, 3.6, 10.5), kEye);
    side.fill(circle({-21, -12}, 3.2), kShine);
  });

  pen.fill(grown(triangle({-8, 11}, {8, 11}, {0, 19}), 2.5), nose);
  pen.line({{0, 20}, {0, 26}}, 3, kInk);
  pen.fill(Path().move_to({0, 26}).quad_to({-5, 32}, {-12, 27}).stroke(3), kInk);
  pen.fill(Path().move_to({0, 26}).quad_to({5, 32}, {12, 27}).stroke(3), kInk);

  both_sides(pen, [&](const Pen& side) {
    // Each row is the start, control point and end of one curve. The tips reach x -96, well past
    // the head's edge at -68.
    const std::array<std::array<Vec, 3>, 3> whiskers{{
        {Vec{-22, 17}, Vec{-55, 8}, Vec{-94, 6}},
        {Vec{-22, 22}, Vec{-58, 21}, Vec{-96, 24}},
        {Vec{-21, 27}, Vec{-54, 33}, Vec{-90, 42}},
    }};
    for (const auto& w : whiskers) {
      side.fill(Path().move_to(w[0]).quad_to(w[1], w[2]).stroke(2.4), whisker);
    }
  });
}

void draw_dog_icon(const Pen& pen, Rgba body, Rgba detail) {
  // United before inking so that one outline runs round the whole silhouette; inked separately,
  // each part would show its border across the other.
  const Shape head = unite(circle({0, -6}, 27), ellipse({0, 12}, 19, 15));
  pen.inked(head, body, detail, 5);
  both_sides(pen, [&](const Pen& side) {
    side.inked(ellipse({-30, 4}, 11, 25, radians(18)), detail, detail, 4);
    side.fill(circle({-10, -9}, 4.5), detail);
  });
  pen.fill(ellipse({0, 8}, 8, 5.5), detail);
  pen.line({{0, 12}, {0, 19}}, 3.5, detail);
}

void draw_cat_icon(const Pen& pen, Rgba body, Rgba detail) {
  // Both ears are written out here instead of going through both_sides, because they must be
  // united with the head to share its single outline.
  std::vector<Shape> parts{
      ellipse({0, 4}, 33, 27),
      grown(triangle({-31, -6}, {-27, -42}, {-7, -20}), 2.5),
      grown(triangle({31, -6}, {27, -42}, {7, -20}), 2.5),
  };
  pen.inked(unite(parts), body, detail, 5);
  both_sides(pen, [&](const Pen& side) {
    side.fill(ellipse({-12, 0}, 4, 6.5), detail);
    side.line({{-24, 13}, {-46, 8}}, 3.2, detail);
    side.line({{-24, 19}, {-45, 22}}, 3.2, detail);
  });
  pen.fill(grown(triangle({-4, 9}, {4, 9}, {0, 13}), 1.5), detail);
}

}  // namespace vorlin::art
