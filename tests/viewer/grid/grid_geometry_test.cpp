/*
 * Checks the arithmetic that turns raster positions into grid cells and back, and the text built
 * for one grid cell. The plain TEST cases call free functions with literal numbers and need no
 * files. The GridInfo case writes three small tables into a scratch directory and rewrites the
 * reach table between calls, so its steps depend on their order. Cells and rasters are given
 * column first, whereas origins and RasterRange put the row first.
 */
#include "grid/grid_geometry.h"

#include <gtest/gtest.h>

#include "../raster/scratch_dir.h"
#include "kalvor_fixture.h"

namespace rillview {
namespace {

using testing::fixed_line;
using testing::kalvor_table;
using GridInfo = testing::ScratchDir;

GridOrigin origin(double row, double col) {
  GridOrigin o;
  o.row = row;
  o.col = col;
  return o;
}

TEST(GridGeometry, RasterToCellAndCellToRasters) {
  // P = 3 from column 2: columns 2 and 3 select cell 1, column 4 cell 2, while the close-up of
  // cell 1 covers columns 2 to 4.
  const GridOrigin o = origin(2, 2);
  // The expected values fit (column - origin + 1) / P + 1 in whole numbers: column 3 gives 2 / 3 +
  // 1 = 1, column 4 gives 3 / 3 + 1 = 2.
  EXPECT_EQ(grid_cell_of_raster({2, 2}, o, 3)->x, 1);
  EXPECT_EQ(grid_cell_of_raster({3, 2}, o, 3)->x, 1);
  EXPECT_EQ(grid_cell_of_raster({4, 2}, o, 3)->x, 2);
  EXPECT_EQ(rasters_of_grid_cell({1, 1}, o, 3, 100, 100), (RasterRange{2, 4, 2, 4}));
  // P = 1 from column 2: column 2 selects cell 2.
  EXPECT_EQ(*grid_cell_of_raster({2, 7}, o, 1), (GridCell{2, 7}));
  // The last cell is cut at the raster's edge.
  EXPECT_EQ(rasters_of_grid_cell({4, 2}, o, 3, 6, 12), (RasterRange{5, 6, 11, 12}));
  // A side of zero or less yields an empty result, so a caller with unchecked input must test it
  // before dereferencing.
  EXPECT_FALSE(grid_cell_of_raster({2, 2}, o, 0));
  EXPECT_FALSE(grid_cell_of_raster({2, 2}, o, -3));
}

TEST(GridGeometry, CellSizeAndPixelCheck) {
  // The cell is 300 m a side, and 9 hectares times 2.471 acres per hectare make 22.239.
  EXPECT_DOUBLE_EQ(grid_cell_acres(10, 30), 22.239);  // 9 hectares
  PixelCheck same = check_pixels_per_side("10", 10, "30");
  EXPECT_TRUE(same.warnings.empty());
  EXPECT_EQ(same.cell_size_text, "22.239");
  // Differs from the project: warned, still computed.
  PixelCheck differs = check_pixels_per_side("2", 1, "30");
  EXPECT_EQ(differs.warnings, std::vector<std::string>{kMsgPixelSizeDiffers});
  EXPECT_FALSE(differs.restore);
  EXPECT_EQ(differs.cell_size_text, "0.88956");
  // "3x" is here because a leading number is not enough: the whole text has to be numeric. The
  // restore flag separates these entries from a valid one that merely differs from the project.
  for (const char* bad : {"", "abc", "3x"}) {
    PixelCheck c = check_pixels_per_side(bad, 1, "30");
    EXPECT_EQ(c.warnings, std::vector<std::string>{kMsgInvalidEntry}) << bad;
    EXPECT_TRUE(c.restore);
  }
}

TEST(GridGeometry, PadMoves) {
  struct Case {
    const char* name;
    int box;
    double x, y;
    double want_x, want_y;
    bool row_bar, col_bar;
  };
  // The boxes lie like a keypad read from the top left, 1 to 3 above, 4 to 6 in the middle, 7 to 9
  // below. A bar flag follows the box's direction, not the result, so it is set even where the
  // limit holds the position still. The limit is tested before the step: 399.5 is below 400 and so
  // moves on to 400.5.
  const Case cases[] = {
      {"Check1 at (1, 1) stays", 1, 1, 1, 1, 1, true, true},
      {"Check3 on (1, 5)", 3, 1, 5, 2, 4, true, true},
      {"Check2 up", 2, 4, 4, 4, 3, true, false},
      {"Check4 left", 4, 4, 4, 3, 4, false, true},
      {"Check6 right", 6, 4, 4, 5, 4, false, true},
      {"Check7 down-left", 7, 4, 4, 3, 5, true, true},
      {"Check8 down", 8, 4, 4, 4, 5, true, false},
      {"Check9 down-right", 9, 4, 4, 5, 5, true, true},
      {"Check9 at the maxima", 9, 400, 300, 400, 300, true, true},
      {"Check6 below the maximum by a fraction", 6, 399.5, 1, 400.5, 1, false, true},
      {"Check5 moves nothing", 5, 4, 4, 4, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PadMove m = pad_move(c.box, c.x, c.y, 400, 300);
    EXPECT_EQ(m.x, c.want_x);
    EXPECT_EQ(m.y, c.want_y);
    EXPECT_EQ(m.set_row_bar, c.row_bar);
    EXPECT_EQ(m.set_col_bar, c.col_bar);
  }
}

TEST(GridGeometry, SelectionAndCloseupRange) {
  const GridSelection empty = select_grid_cell({5, 5}, origin(2, 2), "", 100, 100);
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.message, kMsgNeedPixelsPerSide);
  // Column 25 gives (25 - 2 + 1) / 10 + 1 = 3 and row 12 gives 11 / 10 + 1 = 2.
  const GridSelection cell = select_grid_cell({25, 12}, origin(2, 2), "10", 100, 100);
  ASSERT_TRUE(cell.ok);
  EXPECT_EQ(cell.cell, (GridCell{3, 2}));
  // A grid that starts before raster 1 would name a cell past the scroll bars' maximum.
  EXPECT_EQ(select_grid_cell({50, 50}, origin(-200, -200), "1", 50, 60).cell, (GridCell{60, 50}));
  // Zero is a number but no usable side, so it gets the invalid-entry message rather than the one
  // for an empty box.
  EXPECT_EQ(select_grid_cell({5, 5}, origin(2, 2), "0", 100, 100).message, kMsgInvalidEntry);

  // With 100 rasters and 10 a side, 11 is still accepted. A value outside the range falls back to
  // 1, not to the nearest limit, and x and y are treated separately.
  EXPECT_EQ(closeup_cell_in_range({11, 0}, 10, 100, 100), (GridCell{11, 1}));
  EXPECT_EQ(closeup_cell_in_range({12, 11}, 10, 100, 100), (GridCell{1, 11}));
}

TEST_F(GridInfo, InformationBoxTexts) {
  // The second record places cell 7 at grid row 2, column 3, which the call below names as x = 3,
  // y = 2.
  write("flowgraf.rpt", "2 2\n1 1 1 5 6\n7 2 3 14 16\n");
  write("Kalvor_Reach.dat",
        kalvor_table("7", {fixed_line({"1", "7", "3.21", "595.00", "524.6", "0.2650"}),
                           fixed_line({"7", "0", "68.85", "524.00", "974.6", "0.0120"})}));
  write("Kalvor_Cell.dat",
        kalvor_table("", {fixed_line({"7", "1.62", "601.75", "184.6"}), "ws avg.:\r\n"}));
  const GridCellInformation info = grid_cell_information(dir(), 3, 2);
  ASSERT_TRUE(info.shown) << info.message;
  // Elevation and aspect are cut to integers (601.75 to 601, 184.6 to 184) and the slope loses its
  // trailing zero, while areas, length and outlet elevation keep the table's text.
  EXPECT_EQ(info.lines, (std::vector<std::string>{
                            "   Kalvor Grid Cell Information",
                            "   -----------------------------------------",
                            "   Cell ID: 7",
                            "      Local Drainage Area(h): 1.62",
                            "      Total Drainage Area(h): 68.85",
                            "      Cell Elevation(m): 601",
                            "      Cell Aspect(deg): 184",
                            " ",
                            "      Receiving Cell ID: 0",
                            "      Reach Length(m): 974.6",
                            "      Reach Slope(m/m) : 0.012",
                            "      Reach Outlet Elevation(m): 524.00",
                        }));
  EXPECT_EQ(info.caption, "Cont. Area (h) = 68.85");

  struct Case {
    const char* name;
    double x, y;
    const char* message;
  };
  const Case cases[] = {
      {"no grid-cell record", 9, 9, kMsgInvalidTorvaCell},
      {"no reach record", 1, 1, kMsgInvalidTorvaCell},
  };
  // Cell 1 keeps its flowgraf.rpt record but loses its reach, which sets up the second case.
  write("Kalvor_Reach.dat",
        kalvor_table("7", {fixed_line({"7", "0", "68.85", "524.00", "974.6", "0.0120"})}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridCellInformation none = grid_cell_information(dir(), c.x, c.y);
    EXPECT_FALSE(none.shown);
    EXPECT_EQ(none.message, c.message);
    EXPECT_TRUE(none.lines.empty());
  }
  // No cell record: nothing shown, no message.
  write("Kalvor_Reach.dat",
        kalvor_table("7", {fixed_line({"1", "7", "3.21", "595.00", "524.6", "0.2650"})}));
  // Cell 1 has a reach again, but Kalvor_Cell.dat still lists only cell 7.
  const GridCellInformation silent = grid_cell_information(dir(), 1, 1);
  EXPECT_FALSE(silent.shown);
  EXPECT_EQ(silent.message, "");
  // Missing tables are named.
  const GridCellInformation missing = grid_cell_information(dir() + "none/", 1, 1);
  // The whole directory is absent, so the message also shows that flowgraf.rpt is the first table
  // to be missed.
  EXPECT_EQ(missing.message, "Error --- " + dir() + "none/flowgraf.rpt could not be read!");
}

}  // namespace
}  // namespace rillview
