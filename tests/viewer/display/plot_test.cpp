#include "display/plot.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "gui_test_app.h"
#include "plot_fixtures.h"

namespace rillview {
namespace {

using testing::gridOf;
using testing::palette;
using testing::rulesFor;

QColor entry(int i) {
  return palette().color(i);
}

TEST(PlotRulesByName, FramesAndRulesFollowTheFileAndTheChoices) {
  using S = SubwatershedColours;
  struct Case {
    const char* name;
    const char* file;
    PlotChoices choices;
    PlotFrame frame;
    int border_mode;
    bool boundary_border, subwatershed_border;
    S subwatershed;
    bool cell_numbers, log_scale, net_colour;
  };
  const PlotChoices none;
  const PlotChoices all{true, true, true, true, true};
  const PlotChoices combined{false, false, false, true, false};
  const Case cases[] = {
      {"plain raster", "/p/relief.out", all, PlotFrame::none, 0, false, false, S::none, false,
       false, false},
      {"network in its colour", "/p/NETW.OUT", all, PlotFrame::network, 0, false, false, S::none,
       false, false, true},
      {"network by order", "/p/netw.dat", none, PlotFrame::network, 0, false, false, S::none, false,
       false, false},
      {"boundary border", "/p/bound.dat", all, PlotFrame::boundary, 1, true, false, S::none, false,
       false, false},
      {"whole boundary", "/p/bound.out", none, PlotFrame::boundary, 0, false, false, S::none, false,
       false, false},
      {"subwatershed borders", "/p/subwta.out", all, PlotFrame::subwatershed, 1, false, true,
       S::border_only, false, false, false},
      {"subwatersheds combined", "/p/subwta.out", combined, PlotFrame::subwatershed, 0, false,
       false, S::combined, false, false, false},
      {"subwatersheds apart", "/p/subwta.dat", none, PlotFrame::subwatershed, 0, false, false,
       S::separate, false, false, false},
      // Elsewhere a subwatershed raster keeps its colours but asks in no frame.
      {"subwatershed elsewhere", "/q/subwta.out", all, PlotFrame::none, 0, false, false,
       S::border_only, false, false, false},
      {"cell numbers", "/p/cell.out", none, PlotFrame::none, 0, false, false, S::none, true, false,
       false},
      {"cell numbers elsewhere", "/q/cell.out", none, PlotFrame::none, 0, false, false, S::none,
       false, false, false},
      {"log area", "/q/uparea.out", all, PlotFrame::none, 0, false, false, S::none, false, true,
       false},
      {"linear area", "/p/uparea.out", none, PlotFrame::none, 0, false, false, S::none, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plotFrameFor(c.file, "/p/"), c.frame);
    const PlotRules rules = plotRulesFor(c.file, "/p/", 10, 137, c.choices, 42);
    EXPECT_EQ(rules.border_mode, c.border_mode);
    // A border-only plot maps 0..2 onto the ramp; any other keeps the read's range.
    EXPECT_EQ(rules.range, c.border_mode ? 2 : 127);
    EXPECT_EQ(rules.scale, c.border_mode ? 127 : 2);
    EXPECT_EQ(rules.boundary_border, c.boundary_border);
    EXPECT_EQ(rules.subwatershed_border, c.subwatershed_border);
    EXPECT_EQ(rules.subwatershed, c.subwatershed);
    EXPECT_EQ(rules.cell_numbers, c.cell_numbers);
    EXPECT_EQ(rules.log_scale, c.log_scale);
    EXPECT_EQ(rules.net_colour, c.net_colour ? std::optional<double>(42) : std::nullopt);
    EXPECT_EQ(rules.raster_min, 10);
    EXPECT_EQ(rules.raster_max, 137);
  }
}

TEST(PlotColours, RampSubwatershedAndCellNumberIndices) {
  struct Case {
    const char* name;
    double min, max;
    float v;
    SubwatershedColours sub;
    bool cell_numbers;
    double index;
  };
  using S = SubwatershedColours;
  const Case cases[] = {
      {"ramp bottom", 10, 137, 10, S::none, false, 2},
      {"ramp top clamps 256 to 255", 10, 137, 137, S::none, false, 255},
      {"ramp middle", 10, 137, 73, S::none, false, 128},
      {"all equal: entry 2", 7, 7, 7, S::none, false, 2},
      {"below the minimum: entry 1", 10, 137, -5, S::none, false, 1},
      {"combined 23", 11, 95, 23, S::combined, false, 34},
      {"combined channel cell 24", 11, 95, 24, S::combined, false, 0},
      {"separate 23", 11, 95, 23, S::separate, false, 114},
      {"separate 0", 11, 95, 0, S::separate, false, 0},
      {"cell numbers", 1, 400, 18, S::none, true, 16 * 1},
      {"cell numbers wrap", 1, 400, 1, S::none, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotRules rules = rulesFor(c.min, c.max);
    rules.subwatershed = c.sub;
    rules.cell_numbers = c.cell_numbers;
    const FloatGrid g = gridOf(1, 1, {c.v});
    const CellColour cell = cellColour(rules, palette(), g, 1, 1, 1, 1);
    EXPECT_EQ(cell.color_index, c.index);
  }
  EXPECT_EQ(rulesFor(10, 137).range, 127);
  EXPECT_EQ(rulesFor(10, 137).scale, 2);
  EXPECT_EQ(rulesFor(7, 7).scale, 254);
}

// A 2 x 6 raster with min 10 and max 137 at magnification 1 and 3: raster (c, r) covers the pixels
// m(c - 1) + 1 .. mc across and m(r - 1) + 1 .. mr down; 0 is not drawn.
TEST(PlotRaster, CellsCoverTheirBoxesAndZerosAreNotDrawn) {
  const FloatGrid g = gridOf(2, 6,
                             {10, 0, 73, 137, 10, 10,  //
                              10, 10, 10, 10, 73, 10});
  const PlotRules rules = rulesFor(10, 137);
  for (int m : {1, 3}) {
    SCOPED_TRACE(m);
    Canvas canvas(QSize(30, 10), Qt::black);
    canvas.box(0, 0, 29, 9, Qt::darkGray);  // what the canvas showed before
    std::vector<int> rows;
    const PlotResult result = plotRaster(canvas, g, 2, 6, palette(), rules, m, [&](int r) {
      rows.push_back(r);
      return true;
    });
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.color_index, 2);  // the last cell's
    // Row 2, column 5 (value 73, entry 128): x 4m+1 .. 5m, y m+1 .. 2m.
    EXPECT_EQ(canvas.pixelAt(4 * m + 1, m + 1), entry(128));
    EXPECT_EQ(canvas.pixelAt(5 * m, 2 * m), entry(128));
    EXPECT_EQ(canvas.pixelAt(5 * m + 1, 2 * m), entry(2));
    EXPECT_EQ(canvas.pixelAt(4 * m, 2 * m), entry(2));
    EXPECT_EQ(canvas.pixelAt(3 * m + 1, 1), entry(255));        // row 1, column 4: 137
    EXPECT_EQ(canvas.pixelAt(m + 1, 1), QColor(Qt::darkGray));  // row 1, column 2: 0
    EXPECT_EQ(canvas.pixelAt(0, 0), QColor(Qt::darkGray));      // pixel row and column 0 stay
  }
  Canvas canvas(QSize(30, 10), Qt::black);
  plotRaster(canvas, g, 2, 6, palette(), rules, 3);
  EXPECT_EQ(canvas.pixelAt(13, 4), entry(128));
  EXPECT_EQ(canvas.pixelAt(15, 6), entry(128));
  EXPECT_EQ(canvas.pixelAt(16, 6), entry(2));
}

// Boundary raster 0 / 1 (two tones). Border only: the outside white, inside cells touching the
// outside black, the rest untouched; all points: the outside black, the inside untouched.
TEST(PlotRaster, BoundaryTwoToneAndBorderOnly) {
  const FloatGrid g = gridOf(4, 5, {0, 0, 0, 0, 0,  //
                                    0, 1, 1, 1, 1,  //
                                    0, 1, 1, 1, 1,  //
                                    0, 1, 1, 1, 1});
  const QColor before(10, 20, 30);
  for (bool border : {true, false}) {
    SCOPED_TRACE(border ? "border only" : "all points");
    PlotRules rules = rulesFor(1, 1);
    if (border) {
      rules.border_mode = 1;
      rules.boundary_border = true;
    }
    Canvas canvas(QSize(8, 8), before);
    plotRaster(canvas, g, 4, 5, palette(), rules, 1);
    EXPECT_EQ(canvas.pixelAt(1, 1), border ? QColor(Qt::white) : QColor(Qt::black));  // outside
    EXPECT_EQ(canvas.pixelAt(2, 2), border ? QColor(Qt::black) : before);  // touches outside
    EXPECT_EQ(canvas.pixelAt(2, 4), border ? QColor(Qt::black) : before);  // touches outside
    EXPECT_EQ(canvas.pixelAt(3, 3), before);                               // inside
    EXPECT_EQ(canvas.pixelAt(5, 4), before);  // on the raster edge: outside the grid is no outside
  }
}

TEST(PlotRaster, SubwatershedBorderOnlyDrawsTheEdgesBetweenCodes) {
  const FloatGrid g = gridOf(3, 4,
                             {21, 21, 32, 32,  //
                              21, 21, 32, 32,  //
                              21, 21, 32, 32});
  PlotRules rules = rulesFor(21, 32);
  rules.border_mode = 1;
  rules.range = 2;
  rules.scale = 127;
  rules.subwatershed_border = true;
  rules.subwatershed = SubwatershedColours::border_only;
  const QColor before(10, 20, 30);
  Canvas canvas(QSize(6, 5), before);
  plotRaster(canvas, g, 3, 4, palette(), rules, 1);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(canvas.pixelAt(1, r), before) << r;
    EXPECT_EQ(canvas.pixelAt(2, r), QColor(Qt::black)) << r;
    EXPECT_EQ(canvas.pixelAt(3, r), QColor(Qt::black)) << r;
    EXPECT_EQ(canvas.pixelAt(4, r), before) << r;
  }
}

TEST(PlotRaster, OddRastersDrawSafely) {
  const QColor before(10, 20, 30);
  struct Case {
    const char* name;
    std::vector<float> values;
    double min, max;
    QColor at_1_1;
  };
  const Case cases[] = {
      {"one value", {5, 5, 5, 5}, 5, 5, entry(2)},
      {"all zeros", {0, 0, 0, 0}, 99999999, 0, before},
      // A range of 1 but two whole units apart reaches past the ramp: drawn black, no read
      // outside the palette.
      {"beyond the ramp", {3.4f, 1.5f, 1.5f, 1.5f}, 1.5, 3.4, QColor(0, 0, 0)},
      {"huge", {3e38f, 1, 1, 2}, 1, 3e38, entry(255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(QSize(4, 4), before);
    plotRaster(canvas, gridOf(2, 2, c.values), 2, 2, palette(), rulesFor(c.min, c.max), 1);
    EXPECT_EQ(canvas.pixelAt(1, 1), c.at_1_1);
  }
}

// The plain ramp takes its colours from a table of whole values and computes those beyond it;
// every pixel must be the colour cellColour gives, across bands of rows and at the table's ends.
TEST(PlotRaster, PlainRampMatchesCellColourEverywhere) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> odd = {0,  -0.0f, 9,     9.99f, 10,    10.5f, 137,   137.9f, 138,
                                  -1, -0.5f, 0.25f, 1e7f,  -1e7f, 3e9f,  -3e9f, nan,    255};
  struct Case {
    const char* name;
    double min, max;
  };
  const Case cases[] = {{"10 to 137", 10, 137},
                        {"0.5 to 0.5", 0.5, 0.5},
                        {"negative", -20, -3},
                        {"beyond the table's reach", 2e9, 2.5e9}};
  constexpr int kRows = 300, kCols = 7;  // more rows than are prepared at once
  std::vector<float> values;
  for (int i = 0; i < kRows * kCols; ++i)
    values.push_back(i % 5 == 0 ? odd[static_cast<std::size_t>(i / 5) % odd.size()]
                                : static_cast<float>(i % 160) - 12.5f * static_cast<float>(i % 3));
  const FloatGrid g = gridOf(kRows, kCols, values);
  const QColor before(10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlotRules rules = rulesFor(c.min, c.max);
    Canvas canvas(QSize(kCols + 1, kRows + 1), before);
    const PlotResult result = plotRaster(canvas, g, kRows, kCols, palette(), rules, 1);
    EXPECT_EQ(result.color_index,
              cellColour(rules, palette(), g, kCols, kRows, kRows, kCols).color_index);
    int wrong = 0;
    for (int r = 1; r <= kRows; ++r)
      for (int col = 1; col <= kCols; ++col) {
        const CellColour cell = cellColour(rules, palette(), g, col, r, kRows, kCols);
        const QColor want = cell.drawn ? QColor(cell.rgb) : before;
        if (canvas.pixelAt(col, r) != want && ++wrong <= 3)
          ADD_FAILURE() << "cell (" << col << ", " << r << ") value " << g(col, r);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PlotRaster, StopsBeforeTheRowItsCallbackRefuses) {
  const FloatGrid g = gridOf(3, 2, {1, 2, 3, 4, 5, 6});
  Canvas canvas(QSize(4, 5), Qt::black);
  const PlotResult result =
      plotRaster(canvas, g, 3, 2, palette(), rulesFor(1, 6), 1, [](int row) { return row < 2; });
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.rows_drawn, 1);
  EXPECT_NE(canvas.pixelAt(1, 1), QColor(Qt::black));
  EXPECT_EQ(canvas.pixelAt(1, 2), QColor(Qt::black));
  // A grid re-dimensioned during a yield is not read past its end.
  FloatGrid small = gridOf(1, 1, {1});
  EXPECT_TRUE(plotRaster(canvas, small, 3, 2, palette(), rulesFor(1, 6), 1).stopped);
}

}  // namespace
}  // namespace rillview
