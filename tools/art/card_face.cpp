#include "tools/art/card_face.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tools/art/face_animals.hpp"
#include "tools/art/palette.hpp"
#include "tools/art/pen.hpp"

namespace vorlin::art {
namespace {

constexpr double kW = kCardWidth;
constexpr double kH = kCardHeight;
constexpr Vec kMedallion{kW / 2, 156};
constexpr double kMedallionRadius = 76;

// 6 and 9 look alike upside down, so both carry a bar under the figure.
bool needs_underline(int value) {
  return value == 6 || value == 9;
}

// The numeral with its outline and, for 6 and 9, the bar beneath it.
Shape numeral(const Font& font, int value, double height, Vec centre) {
  const double em = font.em_for_height("8", height);
  Shape digit = font.text_centred(std::to_string(value), em, centre);
  if (!needs_underline(value)) return digit;
  const double y = centre.y + height * 0.5 + height * 0.13;
  const double half = height * 0.27;
  return unite(digit, capsule({centre.x - half, y}, {centre.x + half, y}, height * 0.055));
}

void draw_card_body(Canvas& c, const SuitColours& suit, bool tinted) {
  c.fill(rounded_rect({0, 0, kW, kH}, 0),
         linear_gradient({0, 0}, lighter(suit.main, 0.12), {0, kH}, darker(suit.main, 0.12)));
  const Shape panel = rounded_rect({9, 9, kW - 9, kH - 9}, 17);
  // A tinted panel carries the colour over the whole face, not only along its border.
  const Rgba inner = tinted ? lighter(suit.pale, 0.55) : Rgba::hex("fffdf8");
  const Rgba outer = tinted ? suit.pale : Rgba::hex("f6ecd8");
  c.fill(panel, radial_gradient({kW / 2, kH * 0.42}, kH * 0.62, inner, outer));
  c.fill(outline(rounded_rect({16, 16, kW - 16, kH - 16}, 12), 2.0), suit.main.with_alpha(0.55));
}

// The corner value is read on cards fanned over each other and on small cards across the
// table, so it is as large as the corner allows.
constexpr double kCornerDigitHeight = 62;
constexpr Vec kCornerDigit{42, 54};
constexpr Vec kCornerMark{214, 46};
constexpr double kCornerMarkSize = 46;

// The top-left index (value and animal) and the colour's mark in the other top corner; the
// bottom corners hold the same layer turned half a turn.
Canvas corner_index(const FaceIdentity& card, const Font& font, const SuitColours& suit) {
  Canvas layer(kCardWidth, kCardHeight);
  const Shape mark = colour_mark(card.colour, kCornerMark, kCornerMarkSize);
  layer.fill(outline(mark, 5), suit.deep);
  layer.fill(mark, suit.main);
  const Shape digit = numeral(font, card.value, kCornerDigitHeight, kCornerDigit);
  layer.fill(outline(digit, 5.5), suit.deep);
  layer.fill(digit, suit.main);
  const double icon_y = kCornerDigit.y + kCornerDigitHeight * 0.5 +
                        (needs_underline(card.value) ? 40.0 : 30.0);
  const Pen icon(layer, Frame({36, icon_y}, 0.46));
  if (card.cat) {
    draw_cat_icon(icon, suit.main, suit.deep);
  } else {
    draw_dog_icon(icon, suit.main, suit.deep);
  }
  return layer;
}

void draw_medallion(Canvas& c, const FaceIdentity& card, const SuitColours& suit) {
  c.fill(grown(circle(kMedallion + Vec{0, 4}, kMedallionRadius), 1), Rgba{0, 0, 0, 0.18}, 6);
  c.fill(circle(kMedallion, kMedallionRadius),
         radial_gradient(kMedallion + Vec{-10, -16}, kMedallionRadius * 1.1,
                         lighter(suit.pale, 0.6), suit.pale));
  c.fill(outline(circle(kMedallion, kMedallionRadius), 6), suit.main);
  c.fill(outline(circle(kMedallion, kMedallionRadius - 7), 1.5), suit.main.with_alpha(0.5));
  const Pen pen(c, Frame(kMedallion + Vec{0, 6}, 0.66));
  if (card.cat) {
    draw_cat_head(pen);
  } else {
    draw_dog_head(pen);
  }
}

void draw_centre_value(Canvas& c, const FaceIdentity& card, const Font& font,
                       const SuitColours& suit) {
  const Shape digit = numeral(font, card.value, 86, {kW / 2, 294});
  c.fill(translated(grown(digit, 3), {3, 4}), Rgba{0, 0, 0, 0.22}, 5);
  c.fill(outline(digit, 7.0), suit.deep);
  c.fill(digit, linear_gradient({0, 250}, lighter(suit.main, 0.18), {0, 340}, suit.main));
  c.fill(outline(grown(digit, -4.5), 1.6), Rgba{1, 1, 1, 0.35});
}

}  // namespace

Shape colour_mark(int colour, Vec centre, double size) {
  const double r = size / 2;
  switch (colour) {
    case 0:
      return circle(centre, r * 0.92);
    case 1:
      return grown(polygon(Contour{centre + Vec{0, -r * 0.92},
                                   centre + Vec{r * 0.95, r * 0.72},
                                   centre + Vec{-r * 0.95, r * 0.72}}),
                   1.5);
    case 2:
      return grown(polygon(Contour{centre + Vec{0, -r}, centre + Vec{r, 0}, centre + Vec{0, r},
                                   centre + Vec{-r, 0}}),
                   1.0);
    default: {
      Contour star;
      for (int i = 0; i < 10; ++i) {
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double radius = i % 2 == 0 ? r * 1.05 : r * 0.45;
        star.push_back(centre + Vec{radius * std::cos(angle), radius * std::sin(angle)});
      }
      return polygon(star);
    }
  }
}

Canvas draw_card_face(const FaceIdentity& card, const Font& font, const SuitPalette& palette) {
  const SuitColours& suit = palette[card.colour];
  // The high-contrast faces tint their whole panel.
  const bool tinted = &palette == &kSuitsHighContrast;
  Canvas c(kCardWidth, kCardHeight);
  draw_card_body(c, suit, tinted);
  draw_medallion(c, card, suit);
  draw_centre_value(c, card, font, suit);
  const Canvas index = corner_index(card, font, suit);
  c.draw(index);
  c.draw(index, true);
  return c;
}

}  // namespace vorlin::art
