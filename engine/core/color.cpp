/*
 * Converts colours to and from hexadecimal text, two digits for each component.
 */
#include "engine/core/color.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace vorlin {

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> Color::from_hex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Six digits leave the last entry, alpha, at 1.
  double parts[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < text.size() / 2; ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "80" this is (8 * 16 + 0) / 255, about 0.502.
    parts[i] = (hi * 16 + lo) / 255.0;
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

Color Color::hex(std::string_view text) {
  auto c = from_hex(text);
  assert(c && "invalid colour literal");
  // Where assertions are compiled out, an invalid text gives the default colour, opaque white.
  return c.value_or(Color{});
}

std::string Color::to_hex(bool with_alpha) const {
  // Clamping keeps each component to two digits, so eight digits and the closing zero fill `buf`
  // exactly. A value of 0.5 gives 127.5, rounded to 128, or "80".
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char buf[9];
  if (with_alpha)
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
  else
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", byte(r), byte(g), byte(b));
  return buf;
}

}  // namespace vorlin
