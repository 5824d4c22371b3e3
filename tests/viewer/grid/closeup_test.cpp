#include "grid/closeup.h"

#include <gtest/gtest.h>

#include "../raster/scratch_dir.h"
#include "kalvor_fixture.h"

namespace rillview {
namespace {

using testing::fixed_line;
using testing::kalvor_table;

GridOrigin origin(double row, double col) {
  GridOrigin o;
  o.row = row;
  o.col = col;
  return o;
}

// A 4 x 4 raster (flovec.out) under a grid of 2 x 2 cells from raster (2, 2); cell 1 covers rows
// and columns 2..3.
class Closeup : public testing::ScratchDir {
 protected:
  // flovec.out from rows of codes, one digit per column.
  void flovec(const std::vector<std::string>& rows) {
    std::vector<std::vector<std::uint32_t>> columns(rows[0].size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      for (const std::string& row : rows) columns[c].push_back(row[c] - '0');
    }
    write("flovec.out", binary_raster(columns, 1));
  }
  void outlet(int row, int col) {
    write("flowgraf.rpt", "2 2\n1 1 1 " + std::to_string(row) + " " + std::to_string(col) + "\n");
  }
  CellPlot plot() { return cellplot(dir(), 4, 4, origin(2, 2), "2", "30", {1, 1}, 1024); }
};

TEST_F(Closeup, GridOfTheCloseup) {
  outlet(3, 3);
  flovec({"0000", "0000", "0000", "0000"});
  const CellPlot p = cellplot(dir(), 100, 100, origin(2, 2), "10", "30", {1, 1}, 1024);
  ASSERT_TRUE(p.drawn);
  EXPECT_EQ(p.raster_side, 58);
  ASSERT_EQ(p.grid.size(), 22u);  // 11 vertical lines at x = 200, 258, ... 780, 11 horizontal
  EXPECT_EQ(p.grid[0], (Line{200, 20, 200, 600}));
  EXPECT_EQ(p.grid[10], (Line{780, 20, 780, 600}));
  EXPECT_EQ(p.grid[11], (Line{200, 20, 780, 20}));
  EXPECT_EQ(p.rasters, (RasterRange{2, 11, 2, 11}));
  EXPECT_TRUE(p.info.empty());  // no Kalvor tables: no information, the rest still drawn
  // 210 rasters a side would draw a line every 2.76 pixels and paint the close-up white: only the
  // frame is drawn.
  const CellPlot wide = cellplot(dir(), 100, 100, origin(2, 2), "210", "30", {1, 1}, 1024);
  ASSERT_EQ(wide.grid.size(), 4u);
  EXPECT_EQ(wide.grid[1], (Line{780, 20, 780, 600}));
  EXPECT_EQ(closeup_layout(800).left, 225);
  EXPECT_EQ(closeup_layout(640).size, 300);
}

TEST_F(Closeup, FlowPathLeavesTheCellAndTakesOneStepMore) {
  // (3, 3) drains right to (3, 4), outside the cell, then down to (4, 4), then right off the
  // raster: the path stops after the step beyond the first raster outside.
  outlet(3, 3);
  flovec({"5555", "5555", "5566", "5556"});
  const CellPlot p = plot();
  ASSERT_EQ(p.flow_path.size(), 2u);
  // d = 290, h = 145; raster (3, 3) is the close-up's second raster each way.
  EXPECT_EQ(p.flow_path[0].line, (Line{635, 455, 925, 455}));
  EXPECT_EQ(p.flow_path[0].head.code, 6);
  EXPECT_EQ(p.flow_path[0].head.x, 925 - 145 - 2);  // on the border, set back by 2
  EXPECT_EQ(p.flow_path[0].head.y, 455);
  EXPECT_EQ(p.flow_path[0].head.segments, 6);
  EXPECT_EQ(p.flow_path[1].line, (Line{925, 455, 1215, 455}));
}

TEST_F(Closeup, FlowPathStopsWhereItWouldNeverEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> codes;
    std::size_t steps;
  };
  const Case cases[] = {
      {"outlet drains nowhere (5)", {"5555", "5555", "5555", "5555"}, 0},
      {"outlet holds no data (0)", {"0000", "0000", "0000", "0000"}, 0},
      {"code outside 1..9", {"5555", "5555", "55:5", "5555"}, 0},
      {"a pit inside the cell", {"5555", "5555", "5545", "5555"}, 1},
      {"a loop inside the cell", {"5555", "5555", "5645", "5555"}, 2},
      {"a loop across the cell's border", {"5555", "5555", "5564", "5555"}, 2},
  };
  outlet(3, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flovec(c.codes);
    EXPECT_EQ(plot().flow_path.size(), c.steps);
  }
  // An outlet outside the raster, and a missing flovec.out.
  outlet(9, 9);
  EXPECT_TRUE(plot().flow_path.empty());
  outlet(3, 3);
  std::filesystem::remove(path("flovec.out"));
  EXPECT_TRUE(plot().flow_path.empty());
}

TEST_F(Closeup, InformationAndMessages) {
  outlet(3, 3);
  flovec({"5555", "5555", "5555", "5555"});
  write("Kalvor_Reach.dat",
        kalvor_table("1", {fixed_line({"1", "0", "68.85", "524.00", "974.6", "0.0120"})}));
  write("Kalvor_Cell.dat", kalvor_table("", {fixed_line({"1", "1.62", "601.75", "184.6"})}));
  const CellPlot p = plot();
  ASSERT_EQ(p.info.size(), 12u);
  EXPECT_EQ(p.info[0], "Kalvor Grid Cell Information");
  EXPECT_EQ(p.info[5], "Cell Elevation(m): 601.75");  // the table's text
  EXPECT_EQ(p.info[10], "Reach Slope(m/m) : 0.0120");
  EXPECT_EQ(p.info[11], "Reach Outlet Elevation(m): 524.00");

  EXPECT_EQ(cellplot(dir(), 4, 4, origin(2, 2), "", "30", {1, 1}, 1024).message,
            kMsgNeedPixelsPerCell);
  EXPECT_EQ(cellplot(dir(), 4, 4, origin(2, 2), "2", " ", {1, 1}, 1024).message, kMsgNeedPixelSize);
  EXPECT_FALSE(cellplot(dir(), 4, 4, origin(2, 2), "0", "30", {1, 1}, 1024).drawn);
  // A cell beyond the grid: no information and no path, the grid and rasters still drawn.
  const CellPlot beyond = cellplot(dir(), 4, 4, origin(2, 2), "2", "30", {5, 5}, 1024);
  EXPECT_TRUE(beyond.drawn);
  EXPECT_TRUE(beyond.info.empty());
  EXPECT_TRUE(beyond.flow_path.empty());
  EXPECT_FALSE(beyond.grid.empty());
}

TEST_F(Closeup, ReachNetwork) {
  write("flowgraf.rpt", "2 2\n1 1 1 3 3\n2 1 2 3 5\n3 2 2 5 5\n4 4 4 9 9\n");
  write("Kalvor_Reach.dat",
        kalvor_table("4", {fixed_line({"1", "2"}), fixed_line({"2", "3"}), fixed_line({"3", "0"}),
                           fixed_line({"4", "1"}), fixed_line({"9", "1"})}));
  const ReachPlot p = reachplot(dir(), "2", 1, origin(2, 2));
  ASSERT_TRUE(p.drawn) << p.message;
  ASSERT_EQ(p.arrows.size(), 4u);  // reach 9 lies above the highest cell ID 4
  // Cell 1 to cell 2, one grid column to the right: code 6, magnify + 1 segments.
  EXPECT_EQ(p.arrows[0].line, (Line{2, 2, 4, 2}));
  EXPECT_EQ(p.arrows[0].head.code, 6);
  EXPECT_EQ(p.arrows[0].head.x, 3);
  EXPECT_EQ(p.arrows[0].head.segments, 2);
  EXPECT_EQ(p.arrows[1].head.code, 8);  // cell 2 to cell 3, one grid row down
  // The outlet: a line of no length, code 5.
  EXPECT_EQ(p.arrows[2].line, (Line{4, 4, 4, 4}));
  EXPECT_EQ(p.arrows[2].head.code, 5);
  // A receiving cell that is no neighbour gets no head.
  EXPECT_EQ(p.arrows[3].head.code, 5);
  EXPECT_EQ(p.grid_rows, (std::vector<double>{1, 1, 2, 4}));
  EXPECT_EQ(reachplot(dir(), "2", 4, origin(2, 2)).arrows[0].head.segments, 5);

  EXPECT_EQ(reachplot(dir(), "", 1, origin(2, 2)).message, kMsgNeedPixelsPerCell);
  EXPECT_EQ(reachplot(dir() + "none/", "2", 1, origin(2, 2)).message,
            "Error --- " + dir() + "none/Kalvor_Reach.dat could not be read!");
}

}  // namespace
}  // namespace rillview
