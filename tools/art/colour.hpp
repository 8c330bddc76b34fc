// Straight-alpha RGBA colours in 0..1 for the picture generator, with the usual mixes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace vorlin::art {

struct Rgba {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 1.0;

  // "rrggbb" or "rrggbbaa"; characters that are not hex digits read as 0, which only a
  // typo in the palette can cause.
  static constexpr Rgba hex(std::string_view text) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return 0;
    };
    auto byte = [&](std::size_t i) -> double {
      if (i + 1 >= text.size()) return 1.0;
      return (nibble(text[i]) * 16 + nibble(text[i + 1])) / 255.0;
    };
    return {byte(0), byte(2), byte(4), text.size() >= 8 ? byte(6) : 1.0};
  }

  Rgba with_alpha(double alpha) const { return {r, g, b, alpha}; }
};

inline Rgba mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
inline Rgba lighter(Rgba c, double t) {
  return mix(c, Rgba{1, 1, 1, c.a}, t);
}
inline Rgba darker(Rgba c, double t) {
  return mix(c, Rgba{0, 0, 0, c.a}, t);
}

inline std::uint8_t to_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

}  // namespace vorlin::art
