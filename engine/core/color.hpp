// An RGBA colour with components in 0..1, and its hexadecimal text form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlin {

struct Color {
  double r = 1.0, g = 1.0, b = 1.0, a = 1.0;

  // "rrggbb" or "rrggbbaa", with or without a leading '#'.
  static std::optional<Color> from_hex(std::string_view text);
  // Like from_hex, for colours written in code; an invalid text is a programming error.
  static Color hex(std::string_view text);
  // "rrggbb", or "rrggbbaa" when with_alpha is set.
  std::string to_hex(bool with_alpha = false) const;

  Color lerp(const Color& to, double t) const {
    return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
  }
  bool operator==(const Color&) const = default;
};

}  // namespace vorlin
