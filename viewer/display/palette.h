#pragma once
// The 271-entry plotting palette. Entries 2..255 form the colour ramp of the
// plots (violet through blue, cyan, green, yellow to red); 0 and 1 are black,
// 256 white, 257..260 continue the last segment, the rest are black.

#include <QColor>
#include <array>
#include <cstdint>

namespace rillview {

inline constexpr int kPaletteSize = 271;
inline constexpr int kPaletteBlack = 1;
inline constexpr int kPaletteWhite = 256;

struct Palette {
  std::array<std::uint8_t, kPaletteSize> red{};
  std::array<std::uint8_t, kPaletteSize> green{};
  std::array<std::uint8_t, kPaletteSize> blue{};

  // The entry as a colour; an index outside the table is black.
  QColor color(int index) const;
};

Palette buildPalette();

}  // namespace rillview
