#pragma once
// What the grid pictures draw, as data: the display layer turns these into pixels.

namespace rillview {

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};
struct Line {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  bool operator==(const Line&) const = default;
};

// An arrow head: `segments` segments across the flow, segment i from (x + i*A1, y + i*A2) to
// (x + i*A3, y + i*A4) with the arrow_shape offsets of `code`. Code 5 (or none) has no head.
struct ArrowHead {
  int code = 0;
  double x = 0;
  double y = 0;
  int segments = 0;
};

// A flow arrow: its line, then its head, in its colour.
struct Arrow {
  Line line;
  ArrowHead head;
  Rgb colour;
};

}  // namespace rillview
