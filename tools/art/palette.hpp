// The colours the pictures share: the four card colours and the seat colours that the table
// paints portrait backgrounds with (used here only to preview portraits).
#pragma once

#include <array>

#include "tools/art/colour.hpp"

namespace vorlin::art {

struct SuitColours {
  Rgba main;  // borders, numerals, icons
  Rgba deep;  // outlines of numerals
  Rgba pale;  // the medallion behind the animal
};

// Index: 0 blue, 1 green, 2 red, 3 yellow.
inline constexpr std::array<SuitColours, 4> kSuits{{
    {Rgba::hex("1e66d0"), Rgba::hex("0b2a5e"), Rgba::hex("cfe0fb")},
    {Rgba::hex("23a03c"), Rgba::hex("0c4a1b"), Rgba::hex("d3f1d6")},
    {Rgba::hex("dc2433"), Rgba::hex("660d16"), Rgba::hex("fbd5d8")},
    {Rgba::hex("f5c000"), Rgba::hex("6e4d00"), Rgba::hex("fdf0b8")},
}};

using SuitPalette = std::array<SuitColours, 4>;

// The same four colours pulled apart for colour-vision deficiencies and dim screens: a strong
// blue, a bluish green, a vermilion and a clear yellow, which differ in lightness as well as in
// hue, with near-black outlines.
inline constexpr SuitPalette kSuitsHighContrast{{
    {Rgba::hex("0050b5"), Rgba::hex("000c24"), Rgba::hex("bcd6f8")},
    {Rgba::hex("00936b"), Rgba::hex("001f16"), Rgba::hex("b9ecdc")},
    {Rgba::hex("d24c00"), Rgba::hex("2a0c00"), Rgba::hex("f8cdb3")},
    {Rgba::hex("f2d000"), Rgba::hex("221a00"), Rgba::hex("fff3a6")},
}};

// Seat n uses entry n - 1.
inline constexpr std::array<Rgba, 4> kSeatColours{Rgba::hex("5ef080"), Rgba::hex("d93945"),
                                                  Rgba::hex("3fbcef"), Rgba::hex("ffde00")};

}  // namespace vorlin::art
