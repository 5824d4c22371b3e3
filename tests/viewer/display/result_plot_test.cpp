// The colour scales of a results band, the legend's ticks and box, and the band drawn opaque or
// blended over the canvas.

#include "display/result_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui_test_app.h"

namespace rillview {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A grid of one row holding the values in columns 1..n.
FloatGrid oneRow(const std::vector<float>& values) {
  FloatGrid g;
  g.resize(static_cast<int>(values.size()), 1);
  for (std::size_t i = 0; i < values.size(); ++i) g(static_cast<int>(i) + 1, 1) = values[i];
  return g;
}

ColourScale scaleOf(ColourScaleKind kind, const std::vector<float>& values) {
  return makeColourScale(kind, oneRow(values), 1, static_cast<int>(values.size()));
}

TEST(ResultPlot, ScalesPlaceValuesOnTheRamp) {
  const std::vector<float> values = {kNaN, 0, 1, 10, 100, 100, 1000};
  struct Case {
    const char* name;
    ColourScaleKind kind;
    double lo, hi;
    long long below;
    std::vector<double> positions;  // of 0, 1, 10, 100, 1000
  };
  const Case cases[] = {
      {"linear", ColourScaleKind::linear, 0, 1000, 0, {0, 0.001, 0.01, 0.1, 1}},
      // 0 is off a log scale: counted and drawn grey, the ramp starts at the least positive value.
      {"log", ColourScaleKind::log, 1, 1000, 1, {-1, 0, 1.0 / 3, 2.0 / 3, 1}},
      // Ranks 0..5 of six values; the two 100s share ranks 3 and 4.
      {"quantile", ColourScaleKind::quantile, 0, 1000, 0, {0, 0.2, 0.4, 0.7, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColourScale s = scaleOf(c.kind, values);
    EXPECT_EQ(s.values, 6);  // the NaN cell has no data
    EXPECT_EQ(s.below_scale, c.below);
    EXPECT_DOUBLE_EQ(s.lo, c.lo);
    EXPECT_DOUBLE_EQ(s.hi, c.hi);
    const double at[] = {0, 1, 10, 100, 1000};
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(scalePosition(s, at[i]), c.positions[i], 1e-12) << at[i];
    EXPECT_TRUE(std::isnan(scalePosition(s, kNaN)));
    EXPECT_EQ(bandColour(s, kNaN), 0u);
    EXPECT_EQ(bandColour(s, 1000), rampColour(1));
  }
  EXPECT_EQ(bandColour(scaleOf(ColourScaleKind::log, values), 0), kBelowScaleColour);
  // One value, or none above 0 on a log scale, still gives a colour or the grey.
  EXPECT_EQ(scalePosition(scaleOf(ColourScaleKind::linear, {5, 5}), 5), 0.5);
  const ColourScale none = scaleOf(ColourScaleKind::log, {0, -2});
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(bandColour(none, -2), kBelowScaleColour);
  EXPECT_TRUE(legendTicks(none).empty());
}

TEST(ResultPlot, LegendTicksAreRoundNumbersBetweenTheEnds) {
  struct Case {
    const char* name;
    ColourScaleKind kind;
    std::vector<float> values;
    std::vector<QString> texts;
  };
  const Case cases[] = {
      {"linear, steps of 5",
       ColourScaleKind::linear,
       {0.3f, 17.2f},
       {"0.3", "5", "10", "15", "17.2"}},
      {"log, 1 2 5 per decade",
       ColourScaleKind::log,
       {0.5f, 30},
       {"0.5", "1", "2", "5", "10", "20", "30"}},
      {"log, decades only",
       ColourScaleKind::log,
       {0.01f, 10570},
       {"0.01", "0.1", "1", "10", "100", "1000", "10570"}},
      {"quantile, quartiles",
       ColourScaleKind::quantile,
       {1, 2, 3, 4, 5},
       {"1", "2", "3", "4", "5"}},
      {"one value", ColourScaleKind::linear, {2.5f}, {"2.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LegendTick> ticks = legendTicks(scaleOf(c.kind, c.values));
    std::vector<QString> texts;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      texts.push_back(tickText(ticks[i].value));
      if (i > 0) {
        EXPECT_GT(ticks[i].position, ticks[i - 1].position);
      }
    }
    EXPECT_EQ(texts, c.texts);
  }
  EXPECT_EQ(tickText(1.23456e7), "1.235e+07");
  EXPECT_EQ(tickText(0.012345), "0.01235");
}

TEST(ResultPlot, BandDrawsOpaqueOrHalfOverTheCanvasAndLeavesCellsWithoutData) {
  const FloatGrid g = oneRow({1, kNaN, 3});
  const ColourScale s = makeColourScale(ColourScaleKind::linear, g, 1, 3);
  Canvas canvas(QSize(10, 4), QColor(0, 0, 0));
  canvas.box(0, 0, 9, 3, QColor(200, 100, 0));
  EXPECT_EQ(plotBand(canvas, g, 1, 3, s, 2, 1), 1);
  // Raster (c, 1) covers pixels 2c - 1 .. 2c across and 1 .. 2 down.
  EXPECT_EQ(canvas.pixelAt(1, 1), QColor(rampColour(0)));
  EXPECT_EQ(canvas.pixelAt(2, 2), QColor(rampColour(0)));
  EXPECT_EQ(canvas.pixelAt(3, 1), QColor(200, 100, 0));  // no data: the canvas shows
  EXPECT_EQ(canvas.pixelAt(6, 2), QColor(rampColour(1)));
  EXPECT_EQ(canvas.pixelAt(7, 1), QColor(200, 100, 0));

  canvas.box(0, 0, 9, 3, QColor(200, 100, 0));
  plotBand(canvas, g, 1, 3, s, 2, 0.5);
  const QColor top(rampColour(1));
  const QColor half = canvas.pixelAt(5, 1);
  EXPECT_NEAR(half.red(), (top.red() + 200) / 2, 1);
  EXPECT_NEAR(half.green(), (top.green() + 100) / 2, 1);
  EXPECT_NEAR(half.blue(), (top.blue() + 0) / 2, 1);
  EXPECT_EQ(canvas.pixelAt(3, 2), QColor(200, 100, 0));
}

TEST(ResultPlot, LegendBoxHoldsTheRampAndTheGreySwatchOfALogScale) {
  const ColourScale log = scaleOf(ColourScaleKind::log, {0, 0.5f, 40});
  const ColourScale linear = scaleOf(ColourScaleKind::linear, {0, 0.5f, 40});
  const LegendText text{"sediment_out_t", "t", 1};
  Canvas canvas(QSize(400, 400), QColor(0, 0, 0));
  const QRect box = drawLegend(canvas, log, text, QPoint(389, 10));
  EXPECT_EQ(box.right(), 389);
  EXPECT_EQ(box.top(), 10);
  EXPECT_GT(box.height(), legendRect(linear, text, QPoint(389, 10)).height());  // the swatch line
  EXPECT_EQ(canvas.pixelAt(box.left(), box.top()), QColor(Qt::black));          // its frame
  EXPECT_EQ(canvas.pixelAt(box.right() - 2, box.bottom() - 2), QColor(Qt::white));
  // The ramp runs from its pale start at the bottom to its dark end at the top.
  bool pale = false, dark = false, grey = false;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const QColor c = canvas.pixelAt(box.left() + 12, y);
    pale = pale || c == QColor(rampColour(0));
    dark = dark || c == QColor(rampColour(1));
    grey = grey || c == QColor(kBelowScaleColour);
  }
  EXPECT_TRUE(pale && dark && grey);
  EXPECT_EQ(canvas.pixelAt(box.right() + 1, box.top() + 5), QColor(0, 0, 0));  // nothing outside
}

}  // namespace
}  // namespace rillview
