#include "display/palette.h"

#include <gtest/gtest.h>

#include "display/arrow_shape.h"

namespace rillview {
namespace {

TEST(Palette, SampleEntriesAcrossEverySegment) {
  struct Case {
    int index, r, g, b;
  };
  const Case cases[] = {
      {0, 0, 0, 0},         {1, 0, 0, 0},       {2, 250, 0, 255}, {54, 0, 5, 255},
      {106, 0, 255, 245},   {125, 0, 250, 55},  {157, 0, 120, 0}, {183, 130, 121, 0},
      {208, 255, 146, 0},   {209, 226, 135, 0}, {237, 227, 0, 0}, {255, 245, 0, 0},
      {256, 255, 255, 255}, {260, 250, 0, 0},   {261, 0, 0, 0},   {270, 0, 0, 0},
  };
  const Palette p = buildPalette();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(p.red[c.index], c.r);
    EXPECT_EQ(p.green[c.index], c.g);
    EXPECT_EQ(p.blue[c.index], c.b);
  }
  EXPECT_EQ(p.color(-1), QColor(0, 0, 0));
  EXPECT_EQ(p.color(kPaletteSize), QColor(0, 0, 0));
}

TEST(ArrowShape, HeadSegmentsGrowFromTheTip) {
  // Code 2 (draining up): segment t runs from (x + t, y + t) to (x - t, y + t),
  // a triangle opening downward below the tip.
  auto head = arrowHead(2, 100, 50);
  EXPECT_EQ(head[0].x1, 101);
  EXPECT_EQ(head[0].y1, 51);
  EXPECT_EQ(head[0].x2, 99);
  EXPECT_EQ(head[0].y2, 51);
  EXPECT_EQ(head[5].x1, 106);
  EXPECT_EQ(head[5].x2, 94);
  EXPECT_EQ(head[5].y2, 56);
  // No flow and unknown codes draw nothing but points at the origin.
  for (int code : {5, 0, 10}) {
    for (const Segment& s : arrowHead(code, 7, 7)) {
      EXPECT_EQ(s.x1, code == 5 ? 7 : 0);
      EXPECT_EQ(s.x1, s.x2);
      EXPECT_EQ(s.y1, s.y2);
    }
  }
}

}  // namespace
}  // namespace rillview
