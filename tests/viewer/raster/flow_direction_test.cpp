#include "raster/flow_direction.h"

#include <gtest/gtest.h>

#include <optional>

namespace rillview {
namespace {

TEST(FlowDirection, EachCodeDrainsToItsNeighbour) {
  // From (col 5, row 5) of a 9 x 9 grid: 1 up-left, 2 up, 3 up-right, 4 left, 5 nowhere,
  // 6 right, 7 down-left, 8 down, 9 down-right.
  const std::optional<RasterCell> expected[] = {
      std::nullopt, RasterCell{4, 4}, RasterCell{5, 4}, RasterCell{6, 4}, RasterCell{4, 5},
      std::nullopt, RasterCell{6, 5}, RasterCell{4, 6}, RasterCell{5, 6}, RasterCell{6, 6},
  };
  for (int code = 0; code <= 9; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(drains_to(5, 5, code, 9, 9), expected[code]);
    // The inverse reading: the neighbour at (c + dc, r + dr) with code k drains into (c, r).
    if (expected[code]) {
      EXPECT_EQ(drains_to(5 + kDirColOffset[code], 5 + kDirRowOffset[code], code, 9, 9),
                (RasterCell{5, 5}));
    }
  }
  EXPECT_EQ(drains_to(5, 5, 10, 9, 9), std::nullopt);
  EXPECT_EQ(drains_to(5, 5, -1, 9, 9), std::nullopt);
}

TEST(FlowDirection, WaterLeavesTheGridAtItsEdges) {
  // Top-left corner: every code pointing up or left leaves the grid.
  for (int code : {1, 2, 3, 4, 7}) EXPECT_EQ(drains_to(1, 1, code, 3, 2), std::nullopt) << code;
  EXPECT_EQ(drains_to(1, 1, 9, 3, 2), (RasterCell{2, 2}));
  // Bottom-right corner of a 3-column, 2-row grid.
  for (int code : {3, 6, 7, 8, 9}) EXPECT_EQ(drains_to(3, 2, code, 3, 2), std::nullopt) << code;
  EXPECT_EQ(drains_to(3, 2, 1, 3, 2), (RasterCell{2, 1}));
  // An edge cell still drains along the edge.
  EXPECT_EQ(drains_to(2, 1, 4, 3, 2), (RasterCell{1, 1}));
}

}  // namespace
}  // namespace rillview
