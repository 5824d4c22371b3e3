/*
 * Turns a flow code into the triangle that heads a flow arrow. Both functions check the code
 * before they index the shared offset table; one returns integer segments, the other draws on a
 * Canvas.
 */
#include "display/arrow_shape.h"

#include "raster/flow_direction.h"

namespace rillview {

const std::array<ArrowOffsets, 10>& arrowShape() {
  static const std::array<ArrowOffsets, 10> shape = {{
      {0, 0, 0, 0},
      {1, 0, 0, 1},     // 1: up-left
      {1, 1, -1, 1},    // 2: up
      {-1, 0, 0, 1},    // 3: up-right
      {1, -1, 1, 1},    // 4: left
      {0, 0, 0, 0},     // 5: drains nowhere
      {-1, 1, -1, -1},  // 6: right
      {0, -1, 1, 0},    // 7: down-left
      {1, -1, -1, -1},  // 8: down
      {0, -1, -1, 0},   // 9: down-right
  }};
  return shape;
}

std::array<Segment, kArrowSegments> arrowHead(int code, int x, int y) {
  std::array<Segment, kArrowSegments> out{};
  if (code < kFirstFlowCode || code > kLastFlowCode) return out;
  const ArrowOffsets& a = arrowShape()[code];
  // Code 2 with its tip at (10, 10) gives (11, 11)-(9, 11) at t = 1 and (16, 16)-(4, 16) at t = 6.
  for (int t = 1; t <= kArrowSegments; ++t)
    out[t - 1] = {x + t * a.a1, y + t * a.a2, x + t * a.a3, y + t * a.a4};
  return out;
}

void drawArrowHead(Canvas& canvas, int code, double x, double y, int segments,
                   const QColor& colour) {
  // Code 5 has to stop here: zero offsets would still mark the tip pixel, as Canvas::line draws
  // its end point.
  if (code < kFirstFlowCode || code > kLastFlowCode || code == kNoFlowCode) return;
  const ArrowOffsets& a = arrowShape()[code];
  for (int t = 1; t <= segments; ++t)
    canvas.line(x + t * a.a1, y + t * a.a2, x + t * a.a3, y + t * a.a4, colour);
}

}  // namespace rillview
