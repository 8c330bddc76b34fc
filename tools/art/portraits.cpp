/*
 * Paints four CPU characters and a plain player figure from simple shapes, then flattens the
 * result onto the key background colour. Later fills cover earlier ones, so the order of calls
 * within a drawing decides what hides what: a neck, for instance, is painted before the head that
 * covers its upper end. The helpers for torso, neck, face, eyes and smile share coordinates around
 * the centre line, which is why the characters can mix them with parts of their own. A figure is
 * drawn on its own canvas first, because the last step needs its alpha to tell it from the
 * background.
 */
#include "tools/art/portraits.hpp"

#include <array>
#include <cmath>

#include "tools/art/path.hpp"
#include "tools/art/pen.hpp"

namespace vorlin::art {
namespace {

constexpr Rgba kInk = Rgba::hex("2b2230");
constexpr Rgba kWhite = Rgba::hex("ffffff");
constexpr Rgba kEyeWhite = Rgba::hex("fbfbfd");
constexpr Rgba kBlush = Rgba::hex("ff7a8a");

// Head and shoulders stand with their centre line on x = 0; y runs down the picture.
Pen centred_pen(Canvas& c) {
  // The origin goes to the middle of the top edge at scale 1, so x runs from -128 to 128 and y
  // from 0 to 256, one unit per pixel.
  return Pen(c, Frame({kPortraitSize / 2.0, 0}, 1.0));
}

// Calls `draw` twice, the second time with a mirrored pen, so callers give coordinates for the
// negative x side only. What `draw` paints must go through the pen it is handed; using the outer
// pen would paint the same side twice.
template <typename Draw>
void both_sides(const Pen& pen, Draw draw) {
  draw(pen);
  draw(pen.mirrored());
}

// Shoulders that run off the bottom edge but leave the lower corners free, so the picture
// keeps its background colour in all four corners.
Shape shoulders(double half_width, double top) {
  // The outline ends at y = 262, below the picture's 256, so the ink along its bottom edge (4
  // wide, from 260 to 264) never shows. With a half width of 98 the body and its ink reach x = 100
  // of 128, which leaves 28 pixels of background on either side.
  return Path()
      .move_to({-half_width, 262})
      .line_to({-half_width, top + 44})
      .quad_to({-half_width + 4, top + 6}, {-half_width * 0.48, top})
      .line_to({half_width * 0.48, top})
      .quad_to({half_width - 4, top + 6}, {half_width, top + 44})
      .line_to({half_width, 262})
      .fill();
}

void draw_torso(const Pen& pen, Rgba cloth, double top = 188) {
  const Shape body = shoulders(98, top);
  pen.inked(body, linear_gradient({0, top}, lighter(cloth, 0.12), {0, 256}, darker(cloth, 0.15)),
            kInk, 4);
}

void draw_neck(const Pen& pen, Rgba skin) {
  pen.inked(rounded_rect({-19, 150, 19, 200}, 8), darker(skin, 0.12), kInk, 4);
}

// Ears go first so that the head covers their inner part: with rx = 52 an ear spans x = -60 to
// -40, and about 8 units of it stick out past the head. The ears follow rx, so a narrower face
// keeps them attached.
void draw_face_base(const Pen& pen, Rgba skin, double rx = 52, double ry = 60) {
  both_sides(pen, [&](const Pen& side) {
    side.inked(ellipse({-rx + 2, 116}, 10, 14), skin, kInk, 4);
    side.fill(ellipse({-rx + 3, 117}, 4.5, 7), darker(skin, 0.15));
  });
  // The light centre sits up and to the left of the face's middle, which shades the lower right.
  pen.inked(ellipse({0, 112}, rx, ry),
            radial_gradient({-14, 92}, ry * 1.4, lighter(skin, 0.18), darker(skin, 0.06)), kInk, 4);
}

// White, iris, pupil and glint are stacked in that order. The iris is shifted 1.5 towards the
// nose, and the mirrored pen shifts the other one inwards too, so the eyes look straight ahead. At
// the default spread its inner edge is at x = -11, still within the white, which ends at -9.
void draw_eyes(const Pen& pen, Rgba iris, double y = 110, double spread = 19) {
  both_sides(pen, [&](const Pen& side) {
    side.inked(ellipse({-spread, y}, 10, 11.5), kEyeWhite, kInk, 3);
    side.fill(circle({-spread + 1.5, y + 1}, 6.5), iris);
    side.fill(circle({-spread + 1.5, y + 1}, 3.6), kInk);
    side.fill(circle({-spread + 3.5, y - 2}, 2.0), kWhite);
  });
}

void draw_brows(const Pen& pen, Rgba hair, double y = 92) {
  both_sides(pen, [&](const Pen& side) {
    side.fill(Path().move_to({-30, y + 3}).quad_to({-20, y - 4}, {-9, y + 1}).stroke(5), hair);
  });
}

void draw_nose_and_smile(const Pen& pen, Rgba skin) {
  pen.fill(Path().move_to({-2, 114}).quad_to({-7, 128}, {2, 130}).stroke(3.2), darker(skin, 0.35));
  // A quadratic curve reaches only halfway to its control point: the lip's lowest point is at y =
  // 153, not 166.
  const Shape mouth = Path().move_to({-20, 140}).quad_to({0, 166}, {20, 140}).close().fill();
  pen.inked(mouth, Rgba::hex("8e2f3c"), kInk, 3.5);
  // The tongue reaches down to y = 162 and the teeth start at 138, both beyond the mouth, so they
  // are cut to its shape. They come after the ink and cover its inner half where they touch the
  // edge.
  pen.fill(intersect(mouth, ellipse({0, 156}, 9, 6)), Rgba::hex("f2768a"));
  pen.fill(intersect(mouth, rounded_rect({-16, 138, 16, 145}, 2)), kWhite);
  both_sides(pen, [&](const Pen& side) {
    // The wide softness of 8 fades the blush out instead of giving it an edge.
    side.fill(circle({-32, 136}, 8), kBlush.with_alpha(0.35), 8);
  });
}

// The robot shares only the torso with the other characters. Neck, antenna and side bolts are
// painted before the head, which hides their inner ends: the stalk runs down to y = 58 and the
// head starts at 56.
void draw_robot(const Pen& pen) {
  constexpr Rgba steel = Rgba::hex("b9c3cf");
  constexpr Rgba dark_steel = Rgba::hex("6c7888");
  constexpr Rgba glow = Rgba::hex("58cfff");
  constexpr Rgba orange = Rgba::hex("ff8a3d");
  constexpr Rgba body = Rgba::hex("5a6b8e");

  draw_torso(pen, body, 192);
  // Chest panel with three lamps.
  pen.inked(rounded_rect({-36, 212, 36, 256}, 8), darker(body, 0.25), kInk, 3);
  const std::array<Rgba, 3> lamps{orange, Rgba::hex("ffd23f"), glow};
  for (int i = 0; i < 3; ++i) {
    pen.inked(circle({-20.0 + i * 20.0, 230}, 6), lamps[std::size_t(i)], kInk, 2.5);
  }
  pen.inked(rounded_rect({-22, 150, 22, 198}, 4), dark_steel, kInk, 4);
  // The rings lie at y = 162, 173 and 184; the head, painted later and reaching down to 166,
  // covers the first.
  for (int i = 0; i < 3; ++i) pen.line({{-20, 162.0 + i * 11}, {20, 162.0 + i * 11}}, 2.5, kInk);

  // Antenna with its lamp.
  pen.line({{0, 58}, {0, 30}}, 5, kInk);
  pen.inked(circle({0, 25}, 9), orange, kInk, 3.5);
  pen.fill(circle({-3, 22}, 3), lighter(orange, 0.6));
  // Side bolts for ears.
  both_sides(pen, [&](const Pen& side) {
    side.inked(rounded_rect({-74, 88, -52, 132}, 6), dark_steel, kInk, 4);
    side.inked(circle({-63, 110}, 5), steel, kInk, 2.5);
  });
  const Shape head = rounded_rect({-58, 56, 58, 166}, 24);
  pen.inked(head, linear_gradient({0, 56}, lighter(steel, 0.35), {0, 166}, darker(steel, 0.12)),
            kInk, 4.5);
  pen.fill(rounded_rect({-42, 66, 42, 72}, 3), lighter(steel, 0.6));
  // Round glowing eyes and a grille smile.
  both_sides(pen, [&](const Pen& side) {
    side.inked(circle({-24, 106}, 16), Rgba::hex("1f2a3a"), kInk, 4);
    side.fill(circle({-24, 106}, 10.5), radial_gradient({-26, 103}, 11, lighter(glow, 0.6), glow));
    side.fill(circle({-20, 101}, 3.2), kWhite);
    side.fill(circle({-40, 138}, 6), orange.with_alpha(0.55), 5);
  });
  const Shape grille = Path().move_to({-26, 134}).quad_to({0, 158}, {26, 134}).close().fill();
  pen.inked(grille, Rgba::hex("2a3442"), kInk, 3.5);
  for (int i = -2; i <= 2; ++i) {
    // The bars, at x = -18 to 18 in steps of 9, run from y = 130 to 160 and are longer than the
    // grille is high, so cutting them to it makes them end exactly on its curve.
    pen.fill(intersect(grille, capsule({i * 9.0, 130}, {i * 9.0, 160}, 1.2)), glow.with_alpha(0.8));
  }
}

void draw_girl(const Pen& pen) {
  constexpr Rgba skin = Rgba::hex("f6caa6");
  constexpr Rgba hair = Rgba::hex("3e2419");
  constexpr Rgba top = Rgba::hex("2c9c8f");
  constexpr Rgba clip = Rgba::hex("ffcf3d");

  // Hair falling behind the shoulders.
  pen.inked(rounded_rect({-66, 76, 66, 196}, 30), hair, kInk, 4);
  draw_torso(pen, top);
  // The neckline dips to y = 205 in the middle. The neck is painted over it down to 200, so the
  // light cloth shows on both sides and as a thin strip below.
  pen.inked(Path().move_to({-34, 188}).quad_to({0, 222}, {34, 188}).close().fill(),
            Rgba::hex("f4f1ea"), kInk, 3.5);
  draw_neck(pen, skin);
  draw_face_base(pen, skin, 50, 58);
  // A bob with a fringe, and a bun on top.
  pen.inked(circle({0, 42}, 22), hair, kInk, 4);
  // The first two curves run over the top of the head from one temple to the other; the next four
  // come back along the forehead in scallops and end on the starting point. Painted after the bun,
  // whose circle reaches down to y = 64, the fringe hides the bun's lower part.
  const Shape fringe = Path()
                           .move_to({-58, 124})
                           .quad_to({-66, 52}, {0, 48})
                           .quad_to({66, 52}, {58, 124})
                           .quad_to({50, 92}, {30, 84})
                           .quad_to({8, 94}, {-6, 84})
                           .quad_to({-34, 96}, {-48, 90})
                           .quad_to({-54, 104}, {-58, 124})
                           .fill();
  pen.inked(fringe, linear_gradient({0, 48}, lighter(hair, 0.15), {0, 124}, hair), kInk, 4);
  pen.fill(Path().move_to({-30, 60}).quad_to({-8, 52}, {14, 58}).stroke(3), lighter(hair, 0.3));
  // Growing the triangle by 2 also rounds its corners, since points at an equal distance from a
  // corner form an arc.
  pen.inked(grown(polygon(Contour{{30, 70}, {44, 62}, {46, 78}}), 2), clip, kInk, 2.5);
  draw_brows(pen, hair, 94);
  draw_eyes(pen, Rgba::hex("6b4a2b"), 112);
  // Lashes.
  both_sides(pen, [&](const Pen& side) { side.line({{-29, 102}, {-34, 98}}, 2.6, kInk); });
  draw_nose_and_smile(pen, skin);
}

void draw_bearded(const Pen& pen) {
  constexpr Rgba skin = Rgba::hex("dba27c");
  constexpr Rgba beard = Rgba::hex("8c4a22");
  constexpr Rgba hat = Rgba::hex("f08a24");
  constexpr Rgba jacket = Rgba::hex("3d8b47");

  draw_torso(pen, jacket);
  pen.line({{0, 200}, {0, 262}}, 3, darker(jacket, 0.4));
  both_sides(pen, [&](const Pen& side) {
    // The inner corner at x = -8 lies under the neck, which spans -19 to 19 and is painted next,
    // so the collar seems to wrap around it.
    side.inked(polygon(Contour{{-52, 188}, {-8, 188}, {-26, 222}}), darker(jacket, 0.1), kInk, 3.5);
  });
  draw_neck(pen, skin);
  draw_face_base(pen, skin, 54, 60);
  // Beard and moustache framing the smile.
  const Shape beard_shape = Path()
                                .move_to({-54, 110})
                                .quad_to({-56, 180}, {0, 184})
                                .quad_to({56, 180}, {54, 110})
                                .quad_to({40, 130}, {24, 132})
                                .quad_to({0, 124}, {-24, 132})
                                .quad_to({-40, 130}, {-54, 110})
                                .fill();
  // The beard covers the place where the shared nose and smile would go, so this character paints
  // its own, smaller and after the beard. In the middle the beard's upper edge is at y = 128, just
  // where the nose ends, so the nose has to come later as well.
  pen.inked(beard_shape,
            linear_gradient({0, 110}, lighter(beard, 0.1), {0, 184}, darker(beard, 0.1)), kInk, 4);
  const Shape mouth = Path().move_to({-16, 146}).quad_to({0, 164}, {16, 146}).close().fill();
  pen.inked(mouth, Rgba::hex("8e2f3c"), kInk, 3);
  pen.fill(intersect(mouth, rounded_rect({-14, 144, 14, 150}, 2)), kWhite);
  both_sides(pen, [&](const Pen& side) {
    // Half a moustache; it starts at x = -2, so that with its mirror image it nearly meets in the
    // middle, above the mouth.
    side.inked(Path()
                   .move_to({-2, 136})
                   .quad_to({-16, 128}, {-30, 142})
                   .quad_to({-16, 136}, {-2, 142})
                   .fill(),
               beard, kInk, 2.5);
  });
  pen.fill(Path().move_to({-2, 112}).quad_to({-8, 126}, {2, 128}).stroke(3.2), darker(skin, 0.35));
  draw_eyes(pen, Rgba::hex("3f6a2a"), 106);
  draw_brows(pen, beard, 88);
  // Beanie with a folded brim and a bobble.
  pen.inked(circle({0, 40}, 14), lighter(hat, 0.4), kInk, 4);
  const Shape crown = Path()
                          .move_to({-58, 84})
                          .quad_to({-56, 40}, {0, 42})
                          .quad_to({56, 40}, {58, 84})
                          .close()
                          .fill();
  pen.inked(crown, hat, kInk, 4);
  // The brim, from y = 74 to 94, covers the crown's straight lower edge at 84, so it must follow
  // the crown.
  pen.inked(rounded_rect({-62, 74, 62, 94}, 9), darker(hat, 0.12), kInk, 4);
  for (int i = -4; i <= 4; ++i) pen.line({{i * 12.0, 78}, {i * 12.0, 90}}, 2, darker(hat, 0.3));
}

void draw_curly(const Pen& pen) {
  constexpr Rgba skin = Rgba::hex("8a5638");
  constexpr Rgba hair = Rgba::hex("231611");
  constexpr Rgba top = Rgba::hex("7a4bb0");
  constexpr Rgba gold = Rgba::hex("e0a93a");

  // A cloud of curls behind the head.
  std::vector<Shape> curls;
  for (int i = 0; i < 14; ++i) {
    // Angles run from 0.9 to 2.1 times pi. As y points down, that is the arc over the top of the
    // head, from (-57, 116) on the left to (57, 116) on the right. Dividing by 13 for 14 curls
    // puts one on each end.
    const double a = std::numbers::pi * (0.9 + 1.2 * i / 13.0);
    curls.push_back(circle({std::cos(a) * 60, 98 + std::sin(a) * 58}, 24));
  }
  // Fills the middle of the ring of curls. United before inking, the whole cloud gets one line
  // around its outer edge instead of a circle around each curl.
  curls.push_back(ellipse({0, 100}, 66, 62));
  const Shape cloud = unite(curls);
  pen.inked(cloud, radial_gradient({-20, 60}, 110, lighter(hair, 0.2), hair), kInk, 4);
  draw_torso(pen, top);
  pen.inked(Path().move_to({-30, 188}).quad_to({0, 214}, {30, 188}).close().fill(),
            darker(skin, 0.12), kInk, 3.5);
  draw_neck(pen, skin);
  draw_face_base(pen, skin, 50, 58);
  both_sides(pen, [&](const Pen& side) {
    // The outline of a circle is itself a shape, a band from radius 7.25 to 10.75, so inking it
    // draws a line along both its inner and outer edge.
    side.inked(outline(circle({-50, 140}, 9), 3.5), gold, kInk, 1.5);
  });
  // Curls across the forehead.
  for (int i = 0; i < 5; ++i) {
    // The outer curls sit lower, at y = 72, 69, 66, 69, 72, to follow the forehead. They are 18
    // apart but 28 wide, so each one overlaps the one before.
    pen.inked(circle({-36.0 + i * 18.0, 66 + std::abs(i - 2) * 3.0}, 14), hair, kInk, 3);
  }
  draw_brows(pen, hair, 92);
  draw_eyes(pen, Rgba::hex("4a2c1a"), 110);
  // Round glasses.
  both_sides(pen, [&](const Pen& side) {
    side.fill(outline(circle({-20, 110}, 17), 3.5), Rgba::hex("3a2a4a"));
    side.fill(circle({-25, 103}, 4), kWhite.with_alpha(0.35), 3);
  });
  // The lens rims come closest at x = -3 and 3, so a bridge from -4 to 4 joins them without a gap.
  pen.line({{-4, 108}, {4, 108}}, 3.5, Rgba::hex("3a2a4a"));
  draw_nose_and_smile(pen, skin);
  // Beads at the neckline.
  for (int i = -3; i <= 3; ++i) {
    pen.inked(circle({i * 9.0, 196 + i * i * 0.9}, 4), Rgba::hex("f4efe6"), kInk, 1.5);
  }
}

void draw_player_silhouette(const Pen& pen) {
  constexpr Rgba figure = Rgba::hex("7d8a9d");
  const Shape body = shoulders(92, 182);
  const Shape head = circle({0, 104}, 48);
  // Unlike the CPU characters this figure has no ink lines; only its tones separate the parts. The
  // body comes first so that the darker ring around the head cuts into the shoulders.
  pen.fill(body, linear_gradient({0, 182}, lighter(figure, 0.1), {0, 256}, darker(figure, 0.1)));
  // A gap of the figure's darker tone parts head from shoulders.
  pen.fill(grown(head, 6), darker(figure, 0.25));
  pen.fill(head, radial_gradient({-14, 86}, 64, lighter(figure, 0.15), figure));
}

// Lays the drawn figure on the key colour. The figure's outer edge is made hard (a pixel is
// figure or background, never a blend), so replacing the background leaves no fringe of
// the old colour; the renderer's texture filtering smooths the edge again. A figure pixel
// that happens to round to the key is nudged off it.
Canvas on_key_background(const Canvas& figure) {
  Canvas out(kPortraitSize, kPortraitSize, kPortraitBackground);
  const std::array<std::uint8_t, 3> key{to_byte(kPortraitBackground.r),
                                        to_byte(kPortraitBackground.g),
                                        to_byte(kPortraitBackground.b)};
  for (int y = 0; y < kPortraitSize; ++y) {
    for (int x = 0; x < kPortraitSize; ++x) {
      const Pixel& f = figure.at(x, y);
      // Besides making the edge hard, this keeps the division below away from a zero alpha.
      if (f.a < 0.5f) continue;
      // Takes the alpha weighting out of the stored colour: 0.3 at alpha 0.6 becomes 0.5, the full
      // colour of the figure.
      Rgba c{f.r / f.a, f.g / f.a, f.b / f.a, 1.0};
      // Compared as bytes, since two colours that differ as fractions can still become the same
      // 8-bit pixel.
      if (to_byte(c.r) == key[0] && to_byte(c.g) == key[1] && to_byte(c.b) == key[2]) {
        // Two byte steps are enough to change the byte however it rounds, and moving away from the
        // nearer end keeps it within 0 to 1. The key's blue is 230, so a match goes down to about
        // 228.
        c.b += (c.b > 0.5 ? -2.0 : 2.0) / 255.0;
      }
      out.at(x, y) = Pixel{float(c.r), float(c.g), float(c.b), 1.0f};
    }
  }
  return out;
}

}  // namespace

// Seats 1 to 3 have their own character; every other number gets the curly one, so no seat is
// rejected.
Canvas draw_cpu_portrait(int seat) {
  Canvas figure(kPortraitSize, kPortraitSize);
  // The pen holds only a pointer to the canvas, so the figure must outlive it.
  const Pen pen = centred_pen(figure);
  switch (seat) {
    case 1:
      draw_robot(pen);
      break;
    case 2:
      draw_girl(pen);
      break;
    case 3:
      draw_bearded(pen);
      break;
    default:
      draw_curly(pen);
      break;
  }
  return on_key_background(figure);
}

Canvas draw_default_avatar() {
  Canvas figure(kPortraitSize, kPortraitSize);
  draw_player_silhouette(centred_pen(figure));
  return on_key_background(figure);
}

}  // namespace vorlin::art
