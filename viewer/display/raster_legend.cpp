/*
 * Works out what the legend of a plotted raster says, measures it and draws it. rasterLegend turns
 * the raster's kind and plot rules into a description, which legendSize and drawRasterLegend walk
 * in the same order; the heights added in one must match the cursor steps of the other.
 * legendValueText uses the same description to word a single value. Most swatch colours come from
 * cellColour, which also colours the plot, so that legend and map agree.
 */
#include "display/raster_legend.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <functional>

#include "raster/numbers.h"
#include "raster/paths.h"

namespace rillview {

namespace {

constexpr int kPad = 6;
constexpr int kBarWidth = 16;
constexpr int kBarHeight = 180;
constexpr int kTickLength = 4;
constexpr int kGap = 4;
constexpr int kSwatch = 12;
constexpr int kFontPixels = 11;
constexpr int kMaxListedCodes = 12;  // more orders or codes than this are shown as a ramp
constexpr double kSquareMetresPerHectare = 10000;
// The values go by position in LegendLayout's field order; as all are ints, two swapped ones would
// still compile.
constexpr LegendLayout kLayout{kPad, kFontPixels, kBarWidth, kBarHeight, kTickLength, kGap};

// Narrowing to float brings the value back to the precision of a grid cell before it is written.
QString number(double v) {
  return QString::fromStdString(shortest_text(static_cast<float>(v)));
}

// Hectares to the thousandth, as the area caption writes them.
QString hectares(double ha) {
  // The three decimals keep a point in the text, which stops the trimming: 120.000 becomes 120 and
  // 0.090 becomes 0.09. An area of 0.0004 reads 0.
  QString text = QString::number(ha, 'f', 3);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

// Indexed by code - 1: the codes run row by row through a 3 x 3 block, with 5 at its centre.
const char* const kDirectionNames[] = {"up-left", "up",        "up-right", "left",      "none",
                                       "right",   "down-left", "down",     "down-right"};

// Splits a code into channel and type: 23 gives index 2 and digit 3, "channel 2, left bank". A
// digit other than 1, 2 or 3 is named channel.
QString subareaName(double v) {
  const double index = std::floor(v / 10);
  const double digit = v - 10 * index;
  const char* part = digit == 1   ? "source area"
                     : digit == 2 ? "right bank"
                     : digit == 3 ? "left bank"
                                  : "channel";
  return "channel " + number(index) + ", " + part;
}

// The colour the plot gives value v under rules, with no neighbour looked at.
LegendCode codeOf(const PlotRules& rules, const Palette& palette, double v, const QString& label) {
  // The copy drops the rules that read other cells or the shade, since the grid passed below is an
  // empty one. The rest, border_mode and net_colour among them, still decide the colour.
  PlotRules plain = rules;
  plain.boundary_border = false;
  plain.subwatershed_border = false;
  plain.shade = nullptr;
  static const FloatGrid none;
  const CellColour c = cellColour(plain, palette, none, 1, 1, 1, 1, static_cast<float>(v));
  return {c.drawn, c.rgb, label};
}

}  // namespace

QRgb legendRampColour(const Palette& palette, double t) {
  // t = 0.5 gives 127 + 2 = 129. At t = 1 the sum is 256, the white entry, so the outer clamp
  // holds it at 255.
  const int k = std::clamp(static_cast<int>(std::floor(254 * std::clamp(t, 0.0, 1.0))) + 2, 2, 255);
  return qRgb(palette.red[k], palette.green[k], palette.blue[k]);
}

RasterLegend rasterLegend(RasterKind kind, const std::string& file_name, const PlotRules& rules,
                          const Palette& palette, double resolution_m, bool hillshade) {
  RasterLegend L;
  L.kind = kind;
  L.palette = palette;
  const double lo = rules.raster_min, hi = rules.raster_max;
  // False when there is no positive value; the scale is then marked as having no values and no
  // flow directions are listed.
  const bool has_values = hi > 0 && lo <= hi;
  // Both ends are multiplied by scale_by, so the ticks are worked out in the unit shown, not in
  // the raster's own. The notes added here precede those a case adds after the call.
  auto make_ramp = [&](double scale_by) {
    L.ramp = true;
    L.scale.kind = rules.log_scale ? ColourScaleKind::log : ColourScaleKind::linear;
    L.scale.lo = lo * scale_by;
    L.scale.hi = hi * scale_by;
    L.scale.values = has_values ? 1 : 0;
    L.ticks = legendTicks(L.scale);
    L.notes.push_back(rules.log_scale ? "log scale" : "linear scale");
    L.notes.push_back("0: not drawn");
  };
  const auto slash = file_name.find_last_of('/');
  const QString base =
      QString::fromStdString(slash == std::string::npos ? file_name : file_name.substr(slash + 1));
  switch (kind) {
    case RasterKind::relief:
      L.title = "Elevation";
      L.unit = "m";
      make_ramp(1);
      if (hillshade) L.notes.push_back("hillshade: sun NW, 45\u00b0");
      break;
    case RasterKind::upslope_area:
      L.title = "Upslope area";
      // Rasters of 30 m give 900 / 10000 = 0.09 ha each. A resolution of 0 or less gives 0, which
      // makes this function and legendValueText count in rasters instead.
      L.hectares_per_raster =
          resolution_m > 0 ? resolution_m * resolution_m / kSquareMetresPerHectare : 0;
      if (L.hectares_per_raster > 0) {
        L.unit = "ha";
        make_ramp(L.hectares_per_raster);
        L.notes.push_back("1 raster = " + hectares(L.hectares_per_raster) + " ha");
      } else {
        L.unit = "rasters";
        make_ramp(1);
      }
      break;
    case RasterKind::flow_vectors:
      L.title = "Flow direction";
      for (int k = 1; k <= 9; ++k) {
        // The test is on the range only, so a direction between lo and hi is listed even if no
        // cell has it.
        if (has_values && k >= lo && k <= hi)
          L.codes.push_back(
              codeOf(rules, palette, k, QString::number(k) + " drains " + kDirectionNames[k - 1]));
      }
      break;
    case RasterKind::network:
      L.title = "Channel network";
      if (rules.net_colour) {
        // net_colour overrides the index whatever the order, so one swatch serves for all; the
        // value only has to differ from 0, which would be left undrawn.
        L.codes.push_back(codeOf(rules, palette, has_values ? hi : 1, "channel raster"));
      } else if (has_values && hi - lo + 1 <= kMaxListedCodes) {
        // Orders 1 to 5 give five swatches; 1 to 13 would exceed kMaxListedCodes and take the ramp
        // below.
        for (double k = std::ceil(lo); k <= hi; ++k)
          L.codes.push_back(codeOf(rules, palette, k, "Strahler order " + number(k)));
      } else {
        L.unit = "Strahler order";
        make_ramp(1);
      }
      L.notes.push_back("0 off the network: not drawn");
      break;
    case RasterKind::boundary:
      L.title = "Watershed boundary";
      // In a raster whose minimum and maximum are both 1, cellColour draws 0 white when only the
      // border is shown and black otherwise. The border's black is given directly, because codeOf
      // switches the neighbour test off.
      if (rules.boundary_border) {
        L.codes.push_back(codeOf(rules, palette, 0, "0 outside"));
        L.codes.push_back({true, qRgb(0, 0, 0), "border of the inside"});
      } else {
        L.codes.push_back(codeOf(rules, palette, 0, "0 outside"));
      }
      L.codes.push_back({false, 0, "1 inside: not drawn"});
      break;
    case RasterKind::subwatershed:
      L.title = "Subwatersheds";
      if (rules.subwatershed == SubwatershedColours::border_only) {
        L.codes.push_back({true, qRgb(0, 0, 0), "border between codes"});
      } else {
        // 14 is a sample code: its last digit, 4, selects palette entry 0, black, in both the
        // combined and the separate colouring.
        L.codes.push_back(codeOf(rules, palette, 14, "x4 channel rasters"));
        L.notes.push_back(rules.subwatershed == SubwatershedColours::combined
                              ? "one colour per channel"
                              : "one colour per code");
        L.notes.push_back("(16 colours, repeating)");
      }
      L.notes.push_back("code = 10 x channel + type:");
      L.notes.push_back("1 source, 2 right bank,");
      L.notes.push_back("3 left bank, 4 channel");
      break;
    case RasterKind::cell_numbers:
      L.title = "Kalvor cells";
      L.notes.push_back("one colour per cell number");
      L.notes.push_back("(16 colours, repeating)");
      break;
    case RasterKind::values:
      L.title = base;
      make_ramp(1);
      break;
  }
  return L;
}

QString legendValueText(const RasterLegend& legend, double v) {
  switch (legend.kind) {
    case RasterKind::relief:
      return number(v) + " m";
    case RasterKind::upslope_area:
      if (legend.hectares_per_raster > 0)
        return number(v) + " rasters = " + hectares(v * legend.hectares_per_raster) + " ha";
      return number(v) + " rasters";
    case RasterKind::flow_vectors:
      // Only whole codes 1 to 9 may index the names; 0 or 2.5 is shown as a bare number.
      if (v >= 1 && v <= 9 && v == std::floor(v))
        return number(v) + " drains " + kDirectionNames[static_cast<int>(v) - 1];
      return number(v);
    case RasterKind::network:
      return v == 0 ? QString("0 off the network") : "order " + number(v);
    case RasterKind::boundary:
      return v == 0 ? QString("0 outside") : v == 1 ? QString("1 inside") : number(v);
    case RasterKind::subwatershed:
      return v > 0 ? number(v) + ": " + subareaName(v) : number(v);
    case RasterKind::cell_numbers:
      return "cell " + number(v);
    case RasterKind::values:
      break;
  }
  return number(v);
}

namespace {

// An empty result makes heading() omit the line, and legendSize then counts one line instead of
// two.
QString unitLine(const RasterLegend& L) {
  return L.unit.isEmpty() ? QString() : "(" + L.unit + ")";
}

}  // namespace

QSize legendSize(const RasterLegend& L) {
  // Must be the font the painter uses, or the measured box would not fit the text.
  const QFontMetrics fm(legendFont(kFontPixels));
  int width = fm.horizontalAdvance(L.title);
  width = std::max(width, fm.horizontalAdvance(unitLine(L)));
  int height = kPad + fm.height() * (unitLine(L).isEmpty() ? 1 : 2) + kGap;
  if (L.ramp) {
    int ticks = 0;
    for (const LegendTick& t : L.ticks)
      ticks = std::max(ticks, fm.horizontalAdvance(tickText(t.value)));
    width = std::max(width, kBarWidth + kTickLength + kGap + ticks);
    // Repeats the cursor step of LegendPainter::ramp. The halves are added separately because each
    // is rounded down: a line height of 13 gives 6 + 6, not 13.
    height += fm.height() / 2 + kBarHeight + fm.height() / 2 + kGap;
  }
  for (const LegendCode& c : L.codes) {
    width = std::max(width, kSwatch + kGap + fm.horizontalAdvance(c.label));
    height += fm.height();
  }
  for (const QString& n : L.notes) {
    width = std::max(width, fm.horizontalAdvance(n));
    height += fm.height();
  }
  // The top padding is already in height, so only the bottom one is added here.
  return {width + 2 * kPad, height + kPad};
}

void drawRasterLegend(Canvas& canvas, const RasterLegend& L) {
  const QSize need = legendSize(L);
  LegendPainter legend(canvas, QRect(QPoint(0, 0), need), kLayout);
  const QFontMetrics& fm = legend.metrics();
  const int left = legend.left();
  legend.heading(L.title, unitLine(L));
  if (L.ramp) {
    std::function<QRgb(double)> colour;
    // For an empty scale the function stays unset, and ramp() then draws the frame without filling
    // the bar.
    if (!L.scale.empty()) colour = [&](double t) { return legendRampColour(L.palette, t); };
    legend.ramp(colour, L.ticks);
  }
  for (const LegendCode& c : L.codes) {
    // Centres the swatch on its line of text.
    const int sy = legend.y() + (fm.height() - kSwatch) / 2;
    canvas.box(left, sy, left + kSwatch - 1, sy + kSwatch - 1, Qt::black);
    // A code left undrawn shows an empty (white) swatch.
    canvas.box(left + 1, sy + 1, left + kSwatch - 2, sy + kSwatch - 2,
               c.swatch ? QColor(c.rgb) : QColor(Qt::white));
    legend.textAt(left + kSwatch + kGap, legend.y(), c.label);
    // textAt leaves the cursor where it was, so the step to the next line is made here.
    legend.skip(fm.height());
  }
  for (const QString& n : L.notes) legend.line(n);
}

}  // namespace rillview
