/*
 * Turns one band of grid values into colours, draws it row by row, and draws the legend that
 * explains it. A pass over the grid yields a ColourScale; the band and the legend both read that
 * one scale, so their colours and numbers agree as long as the caller hands the same scale to
 * each. Values travel through scalePosition to a place from 0 to 1 and from there through
 * rampColour to a colour, with a negative place and NaN kept apart as signals for unplaceable and
 * missing cells. The legend is measured first and then painted into the measured box, so both
 * steps have to count the same lines.
 */
#include "display/result_plot.h"

#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace rillview {

namespace {

// A sequential ramp, pale to dark: low yields read as light ground, high ones stand out, and a
// reader without full colour vision still sees the order by lightness.
constexpr std::array<QRgb, 9> kRamp = {0xffffffcc, 0xffffeda0, 0xfffed976, 0xfffeb24c, 0xfffd8d3c,
                                       0xfffc4e2a, 0xffe31a1c, 0xffbd0026, 0xff800026};

// A fraction of the ramp: on a bar of 200 pixels it is 16 pixels, a little more than the 12 pixel
// font.
constexpr double kEndGap = 0.08;  // a round tick this near an end would print over the end's number
constexpr std::size_t kMaxLogTicks = 7;

// Legend layout, pixels.
constexpr int kPad = 8;
constexpr int kFontPixels = 12;
constexpr int kBarWidth = 18;
constexpr int kBarHeight = 200;
constexpr int kTickLength = 4;
constexpr int kGap = 6;
constexpr LegendLayout kLayout{kPad, kFontPixels, kBarWidth, kBarHeight, kTickLength, kGap};

QString scaleName(const ColourScale& scale) {
  switch (scale.kind) {
    case ColourScaleKind::linear:
      return "linear scale";
    case ColourScaleKind::log:
      return "log scale";
    case ColourScaleKind::quantile:
      return "quantile scale";
  }
  return {};
}

QString unitLine(const LegendText& text) {
  return text.unit.isEmpty() ? QString() : "unit: " + text.unit;
}

// The negated test also leaves the line out when the opacity is NaN. An opacity of 0.6 gives "60 %
// over the picture".
QString opacityLine(const LegendText& text) {
  if (!(text.opacity < 1)) return {};
  return QString::number(std::lround(text.opacity * 100)) + " % over the picture";
}

QString belowScaleLine(const ColourScale& scale) {
  return QString::fromUtf8("\u2264 0 (off the log scale): ") + QString::number(scale.below_scale) +
         (scale.below_scale == 1 ? " cell" : " cells");
}

// Lines of text under the ramp, in order.
std::vector<QString> footLines(const ColourScale& scale, const LegendText& text) {
  std::vector<QString> lines;
  // A log scale counts as empty even when cells have data, if all of them are 0 or less.
  if (scale.empty())
    lines.push_back(scale.kind == ColourScaleKind::log ? "no values above 0" : "no values");
  lines.push_back(scaleName(scale));
  if (const QString o = opacityLine(text); !o.isEmpty()) lines.push_back(o);
  return lines;
}

// The smallest of 1, 2, 5 times a power of ten at least raw.
double niceStep(double raw) {
  // Needs raw above 0, since the logarithm sets the decade. For raw 30 the decade is 10, and 10
  // and 20 are too small, so the step is 50. The tiny tolerance below keeps a raw that rounding
  // left just above a round number from jumping to the next step.
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * decade >= raw * (1 - 1e-9)) return m * decade;
  }
  return 10 * decade;
}

}  // namespace

// On an unknown text kind keeps the value the caller gave it. The match is exact, including case.
bool parseColourScale(const std::string& text, ColourScaleKind& kind) {
  if (text == "linear")
    kind = ColourScaleKind::linear;
  else if (text == "log")
    kind = ColourScaleKind::log;
  else if (text == "quantile")
    kind = ColourScaleKind::quantile;
  else
    return false;
  return true;
}

ColourScale makeColourScale(ColourScaleKind kind, const FloatGrid& grid, int rows, int cols) {
  ColourScale s;
  s.kind = kind;
  bool first = true;
  for (int c = 1; c <= cols; ++c) {
    // Testing the last row covers the whole column, so the raw column pointer below can be read up
    // to rows without a check per cell.
    if (!grid.contains(c, rows)) break;
    const float* column = grid.column(c);
    for (int r = 1; r <= rows; ++r) {
      const double v = column[r];
      if (std::isnan(v)) continue;
      ++s.values;
      // The cell has already been counted in values, so empty() can compare the two counts.
      // Skipping the rest keeps lo above 0, which the logarithms and the division by lo rely on.
      if (kind == ColourScaleKind::log && !(v > 0)) {
        ++s.below_scale;
        continue;
      }
      if (kind == ColourScaleKind::quantile) s.sorted.push_back(static_cast<float>(v));
      if (first || v < s.lo) s.lo = v;
      if (first || v > s.hi) s.hi = v;
      first = false;
    }
  }
  std::sort(s.sorted.begin(), s.sorted.end());
  return s;
}

double scalePosition(const ColourScale& s, double v) {
  if (std::isnan(v)) return v;
  switch (s.kind) {
    case ColourScaleKind::linear:
      // A single distinct value has no range to divide by, so it sits in the middle of the ramp.
      if (!(s.hi > s.lo)) return 0.5;
      return std::clamp((v - s.lo) / (s.hi - s.lo), 0.0, 1.0);
    case ColourScaleKind::log:
      if (!(v > 0) || s.empty()) return -1;
      if (!(s.hi > s.lo)) return 0.5;
      // With lo 1 and hi 1000, a value of 10 lands at one third.
      return std::clamp(std::log(v / s.lo) / std::log(s.hi / s.lo), 0.0, 1.0);
    case ColourScaleKind::quantile: {
      const auto n = static_cast<double>(s.sorted.size());
      if (n < 2) return 0.5;
      // The sorted list holds floats, so v is narrowed the same way before the search; otherwise
      // an equal value might not be found.
      const auto value = static_cast<float>(v);
      // Equal values share the middle of their ranks.
      const double below = static_cast<double>(
          std::lower_bound(s.sorted.begin(), s.sorted.end(), value) - s.sorted.begin());
      const double upto = static_cast<double>(
          std::upper_bound(s.sorted.begin(), s.sorted.end(), value) - s.sorted.begin());
      // A value not in the list goes halfway between its neighbours' ranks. In 1, 2, 2, 5 the
      // value 3 has three below it and gets 2.5 / 3, while the value 2 has ranks 1 and 2 and gets
      // 1.5 / 3 = 0.5.
      if (upto == below) return std::clamp((below - 0.5) / (n - 1), 0.0, 1.0);
      return ((below + upto - 1) / 2) / (n - 1);
    }
  }
  return 0.5;
}

double scaleValue(const ColourScale& s, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (s.kind) {
    case ColourScaleKind::linear:
      return s.lo + t * (s.hi - s.lo);
    case ColourScaleKind::log:
      return s.lo * std::pow(s.hi / s.lo, t);
    case ColourScaleKind::quantile: {
      if (s.sorted.empty()) return 0;
      const double at = t * static_cast<double>(s.sorted.size() - 1);
      const auto k = static_cast<std::size_t>(at);
      // At t = 1 there is no next entry to interpolate towards.
      if (k + 1 >= s.sorted.size()) return s.sorted.back();
      const double f = at - static_cast<double>(k);
      return s.sorted[k] + f * (static_cast<double>(s.sorted[k + 1]) - s.sorted[k]);
    }
  }
  return s.lo;
}

QRgb rampColour(double t) {
  t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  const double at = t * (kRamp.size() - 1);
  // Capped at the last but one colour so that k + 1 stays in the table: t = 1 gives at = 8, k = 7
  // and f = 1, which is the last colour exactly.
  const auto k = std::min(static_cast<std::size_t>(at), kRamp.size() - 2);
  const double f = at - static_cast<double>(k);
  auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + f * (b - a))); };
  const QRgb a = kRamp[k], b = kRamp[k + 1];
  return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

QRgb bandColour(const ColourScale& scale, double v) {
  const double t = scalePosition(scale, v);
  if (std::isnan(t)) return 0;
  return t < 0 ? kBelowScaleColour : rampColour(t);
}

std::vector<LegendTick> legendTicks(const ColourScale& s) {
  if (s.empty()) return {};
  if (!(s.hi > s.lo)) return {{0.5, s.lo}};
  std::vector<double> round;
  if (s.kind == ColourScaleKind::linear) {
    // A quarter of the range, rounded up, gives at most five multiples. For 0 to 437 the raw step
    // 109.25 becomes 200, giving 0, 200 and 400.
    const double step = niceStep((s.hi - s.lo) / 4);
    for (double k = std::ceil(s.lo / step); k * step <= s.hi; ++k) round.push_back(k * step);
  } else if (s.kind == ColourScaleKind::log) {
    const int first = static_cast<int>(std::floor(std::log10(s.lo)));
    const int last = static_cast<int>(std::ceil(std::log10(s.hi)));
    for (int e = first; e <= last; ++e) {
      for (double m : {1.0, 2.0, 5.0}) {
        const double v = m * std::pow(10.0, e);
        if (v >= s.lo && v <= s.hi) round.push_back(v);
      }
    }
    // Too many for the bar: the decades alone, every so many of them.
    if (round.size() > kMaxLogTicks) {
      std::vector<double> decades;
      for (int e = first; e <= last; ++e) {
        const double v = std::pow(10.0, e);
        if (v >= s.lo && v <= s.hi) decades.push_back(v);
      }
      // Rounded up so that at most kMaxLogTicks remain: ten decades give 16 / 7 = 2, so every
      // second one is kept.
      const std::size_t every = (decades.size() + kMaxLogTicks - 1) / kMaxLogTicks;
      round.clear();
      for (std::size_t k = 0; k < decades.size(); k += every) round.push_back(decades[k]);
    }
  } else {
    for (double t : {0.25, 0.5, 0.75}) round.push_back(scaleValue(s, t));
  }
  std::vector<LegendTick> ticks{{0, s.lo}};
  for (double v : round) {
    // Quantile ticks get a placeholder here and their quarter positions below, because
    // scalePosition would shift a quartile that falls among equal values.
    const double t = s.kind == ColourScaleKind::quantile ? 0 : scalePosition(s, v);
    ticks.push_back({t, v});
  }
  if (s.kind == ColourScaleKind::quantile) {
    for (std::size_t i = 1; i < ticks.size(); ++i)
      ticks[i].position = 0.25 * static_cast<double>(i);
  }
  ticks.push_back({1, s.hi});
  // Round ticks at an end would print over the end's number.
  std::vector<LegendTick> kept;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    // The two ends stay whatever their position; a round tick equal to lo or hi falls inside the
    // gap and is dropped, so no end is printed twice.
    const bool end = i == 0 || i + 1 == ticks.size();
    if (end || (ticks[i].position > kEndGap && ticks[i].position < 1 - kEndGap))
      kept.push_back(ticks[i]);
  }
  return kept;
}

// Mirrors drawLegend: a line added there needs its width and height added here, or it will not fit
// the box.
QRect legendRect(const ColourScale& scale, const LegendText& text, QPoint top_right) {
  const QFontMetrics fm(legendFont(kFontPixels));
  int width = 0;
  for (const QString& line : {text.title, unitLine(text)})
    width = std::max(width, fm.horizontalAdvance(line));
  int ticks_width = 0;
  for (const LegendTick& t : legendTicks(scale))
    ticks_width = std::max(ticks_width, fm.horizontalAdvance(tickText(t.value)));
  width = std::max(width, kBarWidth + kTickLength + kGap + ticks_width);
  std::vector<QString> foot = footLines(scale, text);
  if (scale.below_scale > 0) {
    width = std::max(width, kBarWidth + kGap + fm.horizontalAdvance(belowScaleLine(scale)));
  }
  for (const QString& line : foot) width = std::max(width, fm.horizontalAdvance(line));
  const int head_lines = unitLine(text).isEmpty() ? 1 : 2;
  int height = kPad + head_lines * fm.height() + kGap + fm.height() / 2 + kBarHeight +
               fm.height() / 2 + kGap + static_cast<int>(foot.size()) * fm.height() + kPad;
  if (scale.below_scale > 0) height += fm.height() + kGap;
  width += 2 * kPad;
  // QRect's right edge is x + width - 1, so the added 1 puts the last pixel column on top_right.
  return QRect(top_right.x() - width + 1, top_right.y(), width, height);
}

QRect drawLegend(Canvas& canvas, const ColourScale& scale, const LegendText& text,
                 QPoint top_right) {
  const QRect box = legendRect(scale, text, top_right);
  LegendPainter legend(canvas, box, kLayout);
  const QFontMetrics& fm = legend.metrics();
  const int left = legend.left();
  legend.heading(text.title, unitLine(text));
  // Left without a target when the scale is empty, so the ramp is called with no colour function
  // and no ticks.
  std::function<QRgb(double)> colour;
  if (!scale.empty()) colour = rampColour;
  legend.ramp(colour, legendTicks(scale));
  if (scale.below_scale > 0) {
    const int y = legend.y();
    canvas.box(left, y + 1, left + kBarWidth - 1, y + fm.height() - 2, QColor(kBelowScaleColour));
    legend.textAt(left + kBarWidth + kGap, y, belowScaleLine(scale));
    // The same amount that legendRect adds for the swatch row.
    legend.skip(fm.height() + kGap);
  }
  for (const QString& line : footLines(scale, text)) legend.line(line);
  return box;
}

int plotBand(Canvas& canvas, const FloatGrid& grid, int rows, int cols, const ColourScale& scale,
             double magnify, double opacity, const BandRowStart& row_start) {
  if (rows < 1 || cols < 1 || !(magnify > 0)) return 0;
  // Below magnification 1 each pixel shows the first raster of its block.
  const int m = pixels_per_raster(magnify);
  const int k = rasters_per_pixel(magnify);
  // Rounded up so a partial last block still gets a pixel: 10 columns with k = 3 give 4, read from
  // columns 1, 4, 7 and 10, never past cols.
  const int n = (cols + k - 1) / k;
  std::vector<QRgb> colours(static_cast<std::size_t>(n));
  int drawn = 0;
  for (int r = 1, y = 1; r <= rows; r += k, y += m) {
    // Runs before the row is read, and the grid is checked again afterwards, so the order of these
    // two steps matters.
    if (row_start && !row_start(r)) break;
    // A handler run during the yield may have replaced the grid.
    if (!grid.contains(cols, rows)) break;
    for (int i = 0; i < n; ++i)
      colours[static_cast<std::size_t>(i)] = bandColour(scale, grid(1 + i * k, r));
    canvas.blendCells(1, y, m, colours.data(), n, opacity);
    // Holds the first row of the block just drawn: with k = 3 and 11 rows, a full run returns 10.
    // It stays 0 if the drawing stops before the first row.
    drawn = r;
  }
  return drawn;
}

}  // namespace rillview
