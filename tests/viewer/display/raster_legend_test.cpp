// The legend and read-out of plotted rasters: numbers in the reader's units per raster kind, the
// codes' names with the colours the plot gives them; the log scale of upslope area; hillshade.

#include "display/raster_legend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/hillshade.h"
#include "gui_test_app.h"
#include "plot_fixtures.h"

namespace rillview {
namespace {

using testing::gridOf;
using testing::palette;
using testing::rulesFor;

TEST(RasterLegend, KindsByFileName) {
  const std::pair<const char*, RasterKind> cases[] = {
      {"/p/RELIEF.OUT", RasterKind::relief},       {"/p/uparea.out", RasterKind::upslope_area},
      {"/p/flovec.dat", RasterKind::flow_vectors}, {"/p/netw.out", RasterKind::network},
      {"/p/agbound.out", RasterKind::boundary},    {"/p/subwta.dat", RasterKind::subwatershed},
      {"/p/cell.out", RasterKind::cell_numbers},   {"/p/other.out", RasterKind::values},
  };
  for (auto [name, kind] : cases) EXPECT_EQ(rasterKindOf(name), kind) << name;
}

TEST(RasterLegend, RampsCarryRoundNumbersInMetresOrHectares) {
  struct Case {
    const char* name;
    RasterKind kind;
    double min, max;
    bool log;
    const char* unit;
    double lo, hi;  // the ramp's ends in that unit
  };
  const Case cases[] = {
      {"relief", RasterKind::relief, 212, 347, false, "m", 212, 347},
      // 30 m rasters: 0.09 ha each.
      {"upslope area, linear", RasterKind::upslope_area, 1, 43730, false, "ha", 0.09, 3935.7},
      {"upslope area, log", RasterKind::upslope_area, 1, 43730, true, "ha", 0.09, 3935.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotRules rules = rulesFor(c.min, c.max);
    rules.log_scale = c.log;
    const RasterLegend L = rasterLegend(c.kind, "x", rules, palette(), 30, false);
    EXPECT_TRUE(L.ramp);
    EXPECT_EQ(L.unit, c.unit);
    EXPECT_NEAR(L.scale.lo, c.lo, 1e-9);
    EXPECT_NEAR(L.scale.hi, c.hi, 1e-6);
    EXPECT_EQ(L.scale.kind, c.log ? ColourScaleKind::log : ColourScaleKind::linear);
    ASSERT_GE(L.ticks.size(), 3u);
    for (const LegendTick& t : L.ticks) {
      EXPECT_GE(t.value, c.lo - 1e-9);
      EXPECT_LE(t.value, c.hi + 1e-6);
      // Each tick sits where the plot puts that value.
      const double expect = c.log ? std::log(t.value / c.lo) / std::log(c.hi / c.lo)
                                  : (t.value - c.lo) / (c.hi - c.lo);
      EXPECT_NEAR(t.position, expect, 1e-9) << t.value;
    }
    const QSize need = legendSize(L);
    EXPECT_GT(need.height(), 180);
    EXPECT_LE(need.width(), 170);  // the legend column beside the viewport
  }
  // Without a resolution the area stays in rasters.
  const RasterLegend bare =
      rasterLegend(RasterKind::upslope_area, "x", rulesFor(1, 100), palette(), 0, false);
  EXPECT_EQ(bare.unit, "rasters");
  EXPECT_EQ(bare.scale.hi, 100);
}

TEST(RasterLegend, CodedRastersNameTheirCodesInThePlotsColours) {
  const FloatGrid none;
  auto colour = [&](const PlotRules& rules, double v) {
    return cellColour(rules, palette(), none, 1, 1, 1, 1, static_cast<float>(v));
  };
  // Flow directions 1..9 on the ramp.
  const PlotRules flow = rulesFor(1, 9);
  const RasterLegend f = rasterLegend(RasterKind::flow_vectors, "x", flow, palette(), 30, false);
  ASSERT_EQ(f.codes.size(), 9u);
  EXPECT_EQ(f.codes[0].label, "1 drains up-left");
  EXPECT_EQ(f.codes[5].label, "6 drains right");
  EXPECT_EQ(f.codes[8].rgb, colour(flow, 9).rgb);
  EXPECT_FALSE(f.ramp);

  // Strahler orders 1..4, or one solid colour.
  PlotRules net = rulesFor(1, 4);
  const RasterLegend n = rasterLegend(RasterKind::network, "x", net, palette(), 30, false);
  ASSERT_EQ(n.codes.size(), 4u);
  EXPECT_EQ(n.codes[2].label, "Strahler order 3");
  EXPECT_EQ(n.codes[2].rgb, colour(net, 3).rgb);
  net.net_colour = 200;
  const RasterLegend solid = rasterLegend(RasterKind::network, "x", net, palette(), 30, false);
  ASSERT_EQ(solid.codes.size(), 1u);
  EXPECT_EQ(solid.codes[0].rgb,
            qRgb(palette().red[200], palette().green[200], palette().blue[200]));

  // Boundary: outside black, or white with the border black; the inside is never drawn.
  PlotRules all = rulesFor(1, 1);
  const RasterLegend b = rasterLegend(RasterKind::boundary, "x", all, palette(), 30, false);
  ASSERT_EQ(b.codes.size(), 2u);
  EXPECT_EQ(b.codes[0].rgb, qRgb(0, 0, 0));
  EXPECT_FALSE(b.codes[1].swatch);
  PlotRules border = all;
  border.border_mode = 1;
  border.boundary_border = true;
  const RasterLegend bb = rasterLegend(RasterKind::boundary, "x", border, palette(), 30, false);
  ASSERT_EQ(bb.codes.size(), 3u);
  EXPECT_EQ(bb.codes[0].rgb, qRgb(255, 255, 255));
  EXPECT_EQ(bb.codes[1].rgb, qRgb(0, 0, 0));

  // Subwatersheds: the channel rasters' black and the meaning of the type digit.
  PlotRules sub = rulesFor(11, 54);
  sub.subwatershed = SubwatershedColours::combined;
  const RasterLegend s = rasterLegend(RasterKind::subwatershed, "x", sub, palette(), 30, false);
  ASSERT_EQ(s.codes.size(), 1u);
  EXPECT_EQ(s.codes[0].rgb, qRgb(0, 0, 0));
  EXPECT_FALSE(s.notes.empty());
}

TEST(RasterLegend, ReadoutValuesWithTheirUnitOrName) {
  PlotRules rules = rulesFor(1, 100);
  struct Case {
    RasterKind kind;
    double v;
    const char* text;
  };
  const Case cases[] = {
      {RasterKind::relief, 437, "437 m"},
      {RasterKind::upslope_area, 1234, "1234 rasters = 111.06 ha"},
      {RasterKind::flow_vectors, 3, "3 drains up-right"},
      {RasterKind::network, 0, "0 off the network"},
      {RasterKind::network, 2, "order 2"},
      {RasterKind::boundary, 1, "1 inside"},
      {RasterKind::subwatershed, 123, "123: channel 12, left bank"},
      {RasterKind::subwatershed, 124, "124: channel 12, channel"},
      {RasterKind::values, 2.5, "2.5"},
  };
  for (const Case& c : cases) {
    const RasterLegend L = rasterLegend(c.kind, "x", rules, palette(), 30, false);
    EXPECT_EQ(legendValueText(L, c.v), c.text);
  }
}

TEST(RasterLegend, LogScaleSpreadsUpslopeAreaOverTheRamp) {
  // 1 .. 1000 rasters: each decade a third of the ramp (254 entries from entry 2).
  struct Case {
    double v;
    double index;
  };
  const Case cases[] = {{1, 2}, {10, 2 + 84}, {100, 2 + 169}, {1000, 255}, {0, 1}, {-3, 1}};
  for (const Case& c : cases) EXPECT_EQ(logRampIndex(c.v, 1, 1000), c.index) << c.v;
  EXPECT_EQ(logRampIndex(7, 7, 7), 2);  // one value only

  // On the canvas: the linear scale crowds 1 .. 100 into the ramp's first tenth, the log scale
  // spreads them over two thirds of it.
  const FloatGrid g = gridOf(1, 4, {1, 10, 100, 1000});
  PlotRules rules = rulesFor(1, 1000);
  // Raster (c, 1) is pixel (c, 1).
  Canvas linear(QSize(5, 2), Qt::white), log(QSize(5, 2), Qt::white);
  plotRaster(linear, g, 1, 4, palette(), rules, 1);
  rules.log_scale = true;
  plotRaster(log, g, 1, 4, palette(), rules, 1);
  EXPECT_EQ(linear.pixelAt(3, 1), palette().color(2 + 25));
  const int expect[] = {2, 86, 171, 255};
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(log.pixelAt(c, 1), palette().color(expect[c - 1])) << c;
}

TEST(RasterLegend, HillshadeLightsSlopesFacingTheNorthWest) {
  // Level ground, a slope rising to the south-east (it faces the north-west, towards the sun), one
  // rising to the north-west, and a raster without data.
  auto shadeOf = [](const std::vector<float>& z) {
    const FloatGrid g = gridOf(3, 3, z);
    FloatGrid out;
    EXPECT_TRUE(hillshade(g, 3, 3, 10, out));
    return out(2, 2);
  };
  EXPECT_NEAR(shadeOf({5, 5, 5, 5, 5, 5, 5, 5, 5}), 1, 1e-6);
  const float facing = shadeOf({0, 1, 2, 1, 2, 3, 2, 3, 4});
  const float away = shadeOf({4, 3, 2, 3, 2, 1, 2, 1, 0});
  EXPECT_GT(facing, 1);
  EXPECT_LT(away, 1);
  EXPECT_GE(away, kShadeAmbient);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(shadeOf({1, 2, 3, 4, nan, 6, 7, 8, 9}), 1);

  // Under a plot the factor scales the colour.
  const FloatGrid z = gridOf(1, 2, {100, 200});
  FloatGrid shade;
  shade.resize(2, 1);
  shade(1, 1) = 0.5f;
  shade(2, 1) = 1;
  PlotRules rules = rulesFor(100, 200);
  rules.shade = &shade;
  Canvas canvas(QSize(3, 2), Qt::white);
  plotRaster(canvas, z, 1, 2, palette(), rules, 1);
  const QColor full = palette().color(2);
  EXPECT_EQ(canvas.pixelAt(1, 1), QColor(qRound(full.red() * 0.5), qRound(full.green() * 0.5),
                                         qRound(full.blue() * 0.5)));
  EXPECT_EQ(canvas.pixelAt(2, 1), palette().color(255));
}

}  // namespace
}  // namespace rillview
