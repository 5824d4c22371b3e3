/*
 * Checks how a clicked raster leads to a subarea, its channel ends, its information text and its
 * flow arrows. The fixture writes four small tables for a 3 x 3 raster before each test, so a test
 * may overwrite or remove a file without affecting the next. lookup_subarea and amorph_arrows work
 * from the RasterState, while subarea_information takes the directory and a subarea number. The
 * AmorphPlot case needs no files, since it checks only scale and layout numbers.
 */
#include "grid/subarea.h"

#include <gtest/gtest.h>

#include "../flow_fixture.h"
#include "../raster/scratch_dir.h"
#include "kalvor_fixture.h"

namespace rillview {
namespace {

using testing::fixed_line;
using testing::kalvor_table;
using testing::netw_table;

// A 3 x 3 raster: subarea 23 (source 231, right 232, left 233, channel 234) and a corner of 24.
class Subarea : public testing::ScratchDir {
 protected:
  void SetUp() override {
    // The base class goes first because dir() and write(), used below, come from it.
    ScratchDir::SetUp();
    state = testing::flow_state({"68.", "665", "..."}, dir());
    // The inner lists are columns, so row 1 reads 231, 234, 241 and row 2 reads 232, 233, 234. The
    // last digit is the kind of area and the digits before it are the subarea; 0 lies outside the
    // watershed.
    write("subwta.out", binary_raster({{231, 232, 0}, {234, 233, 0}, {241, 234, 0}}, 4));
    // Channel 24 stands first so that a lookup of 23 has to pass over another record.
    write("netw.tab", netw_table({{24, 1, 3, 1, 3}, {23, 1, 2, 2, 3}}));
    write("Kalvor_Reach.dat",
          kalvor_table("", {fixed_line({"24", "23", "1.00", "610.00", "90.0", "0.0500"}),
                            fixed_line({"23", "0", "68.85", "524.00", "974.6", "0.0120"})}));
    // There is deliberately no line for 233, the left area, and the closing average line is not a
    // cell record.
    write("Kalvor_Cell.dat",
          kalvor_table("", {fixed_line({"241", "1.00", "611.0", "10"}),
                            fixed_line({"231", "12.20", "301.99", "184.6"}),
                            fixed_line({"232", "0.05", "290.5", "90"}), "ws avg.:   1.0\r\n"}));
  }
  RasterState state;
};

TEST_F(Subarea, LookupGivesTheChannelsEnds) {
  // Raster (2, 2) holds 233, a left area, and 233 / 10 = 23 names the channel.
  const SubareaLookup found = lookup_subarea(state, 2, 2);
  ASSERT_TRUE(found.ok);
  EXPECT_EQ(found.chindex, 23);
  EXPECT_EQ(found.chusr, 1);
  EXPECT_EQ(found.chusc, 2);
  EXPECT_EQ(found.chdsr, 2);
  EXPECT_EQ(found.chdsc, 3);

  struct Case {
    const char* name;
    int col, row;
    std::vector<std::string> messages;
  };
  // A raster holding 0 reports both messages, whereas a position off the raster reports only the
  // read error.
  const Case cases[] = {
      {"outside the watershed", 1, 3, {kMsgChannelNotFound, kMsgNetwReadError}},
      {"beyond the last column", 4, 1, {kMsgNetwReadError}},
      {"above the first row", 1, 0, {kMsgNetwReadError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SubareaLookup failed = lookup_subarea(state, c.col, c.row);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.messages, c.messages);
  }
  std::filesystem::remove(path("netw.tab"));
  EXPECT_EQ(lookup_subarea(state, 2, 2).messages, std::vector<std::string>{kMsgNetwReadError});
  std::filesystem::remove(path("subwta.out"));
  // With both files gone only subwta.out is named, so its failure ends the lookup before netw.tab
  // matters.
  EXPECT_EQ(lookup_subarea(state, 2, 2).messages,
            std::vector<std::string>{"Error --- " + path("subwta.out") + " could not be read!"});
}

TEST_F(Subarea, LookupRejectsChannelEndsNoRasterCanHave) {
  // The record for channel 23 is present, but a downstream row of 40000 exceeds a signed 16-bit
  // number and the fixture's 3 rows. The lookup then fails with the same message as for an
  // unreadable file.
  write("netw.tab", netw_table({{23, 1, 2, 40000, 3}}));
  EXPECT_EQ(lookup_subarea(state, 2, 2).messages, std::vector<std::string>{kMsgNetwReadError});
}

// Both callers end their text with these lines, so the two tests below share them.
const std::vector<std::string> kReachLines = {
    "  Reach ID: 23",
    "             Receiving Reach ID: 0",
    "             Channel Length(m): 974.6",
    "             Channel Slope(m/m) : 0.012",
    "             Reach 23 Outlet Elevation(m): 524.00",
};

TEST_F(Subarea, InformationOfAClick) {
  // The missing left area does not make the information incomplete: it adds nothing to the local
  // area, 12.20 + 0.05 = 12.25, and its own lines show blanks and a 0.
  const SubareaInformation info = subarea_information(dir(), 23, SubareaCaller::click, 0);
  ASSERT_TRUE(info.complete) << info.message;
  std::vector<std::string> want = {
      "  Kalvor Amorphous Subarea Information:",
      " ",
      "  Sub Area: 23",
      "  Local Drainage Area(h): 12.3",  // 12.25, halves up
      "  Total Drainage Area(h): 68.85",
      " ",
      "  Cell 231 Drainage Area(h): 12.20",
      "             Average Elevation(m): 301.9",  // cut, not rounded
      "             Cell Aspect(deg): 184.6",
      " ",
      "  Cell 232 Drainage Area(h): 0.05",
      "             Average Elevation(m): 290.5",
      "             Cell Aspect(deg): 90",
      " ",
      "  Cell 233 Drainage Area(h): ",  // no left area
      "             Average Elevation(m): 0",
      "             Cell Aspect(deg): ",
      " ",
  };
  want.insert(want.end(), kReachLines.begin(), kReachLines.end());
  EXPECT_EQ(info.lines, want);
  EXPECT_EQ(info.caption, "Local Area (h) = 12.3");
}

TEST_F(Subarea, InformationAboveTheDrawing) {
  const SubareaInformation info = subarea_information(dir(), 23, SubareaCaller::amorphplot, 0);
  ASSERT_TRUE(info.complete);
  ASSERT_EQ(info.lines.size(), 4u + 15u + kReachLines.size());
  EXPECT_EQ(std::vector<std::string>(info.lines.begin(), info.lines.begin() + 4),
            (std::vector<std::string>{"  Kalvor Amorphous Cell Information:", "  ",
                                      "  Sub Area: 23", "  "}));
  // These two lines belong to area 231. The click shows 301.9 and 184.6 for the same table values.
  EXPECT_EQ(info.lines[8], "             Average Elevation(m): 301");  // integer parts
  EXPECT_EQ(info.lines[9], "             Cell Aspect(deg): 184");
  EXPECT_EQ(info.caption, "");
}

TEST_F(Subarea, InformationStopsAfterTheSubAreaLine) {
  struct Case {
    const char* name;
    long long chindex;
    int grid_mode;
    std::string message;
  };
  // These stops are silent, with an empty message; a table that cannot be read does give one, as
  // the last check shows.
  const Case cases[] = {
      {"square-cell mode", 23, 1, ""},
      {"no reach record", 99, 0, ""},
      {"no cell lines", 25, 0, ""},
  };
  // Subarea 25 gains a reach but has no lines in Kalvor_Cell.dat, and 99 is in neither table, so
  // the two cases stop for different reasons.
  write("Kalvor_Reach.dat",
        kalvor_table("", {fixed_line({"23", "0", "68.85", "524.00", "974.6", "0.0120"}),
                          fixed_line({"25", "23", "1.00", "610.00", "90.0", "0.0500"})}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SubareaInformation info =
        subarea_information(dir(), c.chindex, SubareaCaller::click, c.grid_mode);
    EXPECT_FALSE(info.complete);
    EXPECT_EQ(info.lines.size(), 3u);
    EXPECT_EQ(info.message, c.message);
    EXPECT_EQ(info.caption, "");
  }
  std::filesystem::remove(path("Kalvor_Cell.dat"));
  EXPECT_EQ(subarea_information(dir(), 23, SubareaCaller::click, 0).message,
            "Error --- " + path("Kalvor_Cell.dat") + " could not be read!");
}

TEST(AmorphPlot, ScaleAndLayout) {
  struct Case {
    int nrows, ncols, scale;
  };
  // The expected scale is the largest whole number up to 15 whose product with the longer side
  // stays below 1500. For 100 rasters 15 would give exactly 1500, so the result is 14; for 99 it
  // gives 1485 and is kept. A side of 1500 leaves 0.
  const Case cases[] = {{40, 120, 12}, {100, 100, 14}, {99, 3, 15}, {1, 1, 15},
                        {1499, 2, 1},  {1500, 1, 0},   {1, 1500, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(amorph_scale(c.nrows, c.ncols), c.scale) << c.nrows << " x " << c.ncols;
  }
  // The bounds are inclusive, rows 11 to 50 and columns 101 to 220. The width needed is 13 * 120 =
  // 1560, more than 900, but 13 * 40 = 520 fits within 615, so only the width grows.
  const AmorphLayout layout = amorph_layout(11, 50, 101, 220, 900, 615);  // 40 x 120
  EXPECT_EQ(layout.scale, 12);
  EXPECT_TRUE(layout.widened);
  EXPECT_EQ(layout.width, 13 * 120);
  EXPECT_FALSE(layout.heightened);
  EXPECT_EQ(layout.height, 615);
  // Vertical lines come first, one more than the columns, then the horizontal ones. They span x =
  // 10 to 10 + 12 * 120 = 1450 and y = 35 to 35 + 12 * 40 = 515.
  ASSERT_EQ(layout.grid.size(), 121u + 41u);
  EXPECT_EQ(layout.grid.front(), (Line{10, 35, 10, 515}));
  EXPECT_EQ(layout.grid[120], (Line{1450, 35, 1450, 515}));
  EXPECT_EQ(layout.grid.back(), (Line{10, 515, 1450, 515}));
  // At scale 0 there is no grid to draw.
  EXPECT_TRUE(amorph_layout(1, 1500, 1, 1, 900, 615).grid.empty());
}

TEST_F(Subarea, ArrowsOfTheSubareasRasters) {
  // The widened rectangle of the whole raster: rows and columns 0..4, the outer ring outside.
  std::vector<std::vector<Arrow>> rows;
  // The callback runs once per row of the rectangle, even for a row without arrows. It copies the
  // arrows because a span does not own what it points to.
  ASSERT_TRUE(
      amorph_arrows(state, 23, 0, 4, 0, 4, 15, [&](int, int col, std::span<const Arrow> arrows) {
        EXPECT_EQ(col, 4);
        rows.emplace_back(arrows.begin(), arrows.end());
      }));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].size(), 0u);
  ASSERT_EQ(rows[1].size(), 2u);  // (3, 1) is subarea 24
  ASSERT_EQ(rows[2].size(), 3u);
  EXPECT_EQ(rows[3].size(), 0u);  // outside the watershed
  // (1, 1): source area, code 6, draws right from the centre of rectangle raster (2, 2).
  const Arrow& source = rows[1][0];
  // The centre is x = 10 + 1.5 * 15 = 32.5 and y = 35 + 1.5 * 15 = 57.5. The line runs one raster
  // side to the right, and the head sits at its middle.
  EXPECT_EQ(source.line, (Line{32.5, 57.5, 47.5, 57.5}));
  EXPECT_EQ(source.head.code, 6);
  EXPECT_EQ(source.head.x, 40);
  EXPECT_EQ(source.head.y, 57.5);
  EXPECT_EQ(source.head.segments, 4);  // i <= 15 / 5 + 1
  EXPECT_EQ(source.colour, kSourceAreaColour);
  EXPECT_EQ(rows[1][1].colour, kChannelColour);
  EXPECT_EQ(rows[2][0].colour, kRightAreaColour);
  EXPECT_EQ(rows[2][1].colour, kLeftAreaColour);
  // (3, 2) drains nowhere: a line of no length and a head of code 5.
  EXPECT_EQ(rows[2][2].line.x1, rows[2][2].line.x2);
  EXPECT_EQ(rows[2][2].head.code, 5);

  std::filesystem::remove(path("subwta.out"));
  // Without subwta.out no raster can be assigned to a subarea, so the call returns false.
  EXPECT_FALSE(amorph_arrows(state, 23, 0, 4, 0, 4, 15, {}));
}

}  // namespace
}  // namespace rillview
