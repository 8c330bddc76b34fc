#include "tools/art/card_face.hpp"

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

void draw_card_body(Canvas& c, const SuitColours& suit) {
  c.fill(rounded_rect({0, 0, kW, kH}, 0),
         linear_gradient({0, 0}, lighter(suit.main, 0.12), {0, kH}, darker(suit.main, 0.12)));
  const Shape panel = rounded_rect({9, 9, kW - 9, kH - 9}, 17);
  c.fill(panel,
         radial_gradient({kW / 2, kH * 0.42}, kH * 0.62, Rgba::hex("fffdf8"), Rgba::hex("f6ecd8")));
  c.fill(outline(rounded_rect({16, 16, kW - 16, kH - 16}, 12), 2.0), suit.main.with_alpha(0.55));
}

// A paw print, about 30 units across, toes up.
Shape paw() {
  std::vector<Shape> parts{
      grown(polygon(Contour{{-10, 4}, {10, 4}, {14, 16}, {0, 20}, {-14, 16}}), 5),
      ellipse({-15, -7}, 5, 6.5, radians(-25)),
      ellipse({-5, -14}, 5, 7),
      ellipse({5, -14}, 5, 7),
      ellipse({15, -7}, 5, 6.5, radians(25)),
  };
  return unite(parts);
}

// The top-left index and a trail of paw prints; the bottom-right one is the same layer
// turned half a turn.
Canvas corner_index(const FaceIdentity& card, const Font& font) {
  const SuitColours& suit = kSuits[card.colour];
  Canvas layer(kCardWidth, kCardHeight);
  for (auto [at, turn] : {std::pair{Vec{216, 36}, 30.0}, std::pair{Vec{188, 52}, 18.0}}) {
    Pen(layer, Frame(at, 0.5, radians(turn))).fill(paw(), suit.main.with_alpha(0.2));
  }
  const Shape digit = numeral(font, card.value, 46, {40, 50});
  layer.fill(outline(digit, 4.5), suit.deep);
  layer.fill(digit, suit.main);
  const Pen icon(layer, Frame({40, needs_underline(card.value) ? 110.0 : 104.0}, 0.52));
  if (card.cat) {
    draw_cat_icon(icon, suit.main, suit.deep);
  } else {
    draw_dog_icon(icon, suit.main, suit.deep);
  }
  return layer;
}

void draw_medallion(Canvas& c, const FaceIdentity& card) {
  const SuitColours& suit = kSuits[card.colour];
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

void draw_centre_value(Canvas& c, const FaceIdentity& card, const Font& font) {
  const SuitColours& suit = kSuits[card.colour];
  const Shape digit = numeral(font, card.value, 86, {kW / 2, 294});
  c.fill(translated(grown(digit, 3), {3, 4}), Rgba{0, 0, 0, 0.22}, 5);
  c.fill(outline(digit, 7.0), suit.deep);
  c.fill(digit, linear_gradient({0, 250}, lighter(suit.main, 0.18), {0, 340}, suit.main));
  c.fill(outline(grown(digit, -4.5), 1.6), Rgba{1, 1, 1, 0.35});
}

}  // namespace

Canvas draw_card_face(const FaceIdentity& card, const Font& font) {
  Canvas c(kCardWidth, kCardHeight);
  draw_card_body(c, kSuits[card.colour]);
  draw_medallion(c, card);
  draw_centre_value(c, card, font);
  const Canvas index = corner_index(card, font);
  c.draw(index);
  c.draw(index, true);
  return c;
}

}  // namespace vorlin::art
