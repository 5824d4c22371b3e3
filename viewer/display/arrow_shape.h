#pragma once
// Arrow heads of the flow-vector close-up. For each flow code 1..9 four
// offsets A1..A4: segment t (t = 1..6) of a head with its tip at (x, y) runs
// from (x + t*A1, y + t*A2) to (x + t*A3, y + t*A4), and the six segments fill
// a small triangle pointing the way the code drains.

#include <QColor>
#include <array>

#include "display/canvas.h"

namespace rillview {

inline constexpr int kArrowSegments = 6;

struct ArrowOffsets {
  int a1, a2, a3, a4;
};

// Indexed by flow code; entry 0 is unused and code 5 (no flow) draws nothing.
const std::array<ArrowOffsets, 10>& arrowShape();

struct Segment {
  int x1, y1, x2, y2;
};

// The six segments of the head for code with its tip at (x, y); all points at
// (0, 0) for a code outside 1..9.
std::array<Segment, kArrowSegments> arrowHead(int code, int x, int y);

// Draws a head of `segments` segments (t = 1..segments) with its tip at (x, y) in colour: the
// heads of the grid pictures grow with their scale. Nothing for a code outside 1..9 or code 5.
void drawArrowHead(Canvas& canvas, int code, double x, double y, int segments,
                   const QColor& colour);

}  // namespace rillview
