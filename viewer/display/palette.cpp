#include "display/palette.h"

#include <algorithm>

namespace rillview {

namespace {

constexpr int kSegmentEntries = 52;  // c = 0, 5, ..., 255
constexpr int kStep = 5;             // colour step between entries of a segment

// How many of the values 0, 5, ..., c exceed threshold: the slow rise of a
// component once c passes it.
int countAbove(int c, int threshold) {
  int n = 0;
  for (int v = 0; v <= c; v += kStep)
    if (v > threshold) ++n;
  return n;
}

}  // namespace

QColor Palette::color(int index) const {
  if (index < 0 || index >= kPaletteSize) return QColor(0, 0, 0);
  return QColor(red[index], green[index], blue[index]);
}

Palette buildPalette() {
  Palette p;
  auto set = [&p](int i, int r, int g, int b) {
    p.red[i] = static_cast<std::uint8_t>(r);
    p.green[i] = static_cast<std::uint8_t>(g);
    p.blue[i] = static_cast<std::uint8_t>(b);
  };
  for (int k = 0; k < kSegmentEntries; ++k) {
    const int c = kStep * k;
    set(1 + k, 255 - c, 0, 255);                                         // violet to blue
    set(53 + k, 0, c, 255);                                              // blue to cyan
    set(105 + k, 0, std::min(350 - c, 255), std::max(255 - 10 * k, 0));  // cyan to green
    set(157 + k, c, 120 + countAbove(c, 128), 0);                        // green to yellow
    set(209 + k, 226 + countAbove(c, 135), std::max(135 - c, 0), 0);     // orange to red
  }
  set(kPaletteBlack, 0, 0, 0);
  set(kPaletteWhite, 255, 255, 255);
  return p;
}

}  // namespace rillview
