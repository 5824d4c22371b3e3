#include "display/plot.h"

#include <array>
#include <cmath>
#include <vector>

namespace rillview {

namespace {

constexpr double kRampEntries = 254;  // palette entries 2..255 of the ramp
constexpr int kRampStart = 2;
constexpr int kRampTop = 255;
constexpr int kColoursPerCycle = 16;  // subwatershed and cell-number colourings repeat after 16
constexpr double kChannelDigit = 4;   // last digit of a channel cell's subwatershed code
constexpr float kBoundaryInside = 1;
constexpr float kBoundaryBorder = 2;
constexpr float kSubwatershedBorder = -1;
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// The whole-number part, rounded down, as the plot's integer arithmetic takes it.
double intPart(double v) {
  return std::floor(v);
}

// v mod 16 of a whole number, with the sign of v; huge values are folded safely.
double mod16(double whole) {
  return std::fmod(whole, kColoursPerCycle);
}

QRgb paletteRgb(const Palette& palette, double color_index) {
  const double i = std::nearbyint(color_index);
  if (!(i >= 0 && i < kPaletteSize)) return kBlack;
  const int k = static_cast<int>(i);
  return qRgb(palette.red[k], palette.green[k], palette.blue[k]);
}

// The first cell of the 3 x 3 block around (c, r), rows before columns and inside the grid,
// for which `hit` holds.
template <class Hit>
bool anyNeighbour(const FloatGrid& grid, int c, int r, int rows, int cols, Hit hit) {
  for (int i = r - 1; i <= r + 1; ++i) {
    if (i < 1 || i > rows) continue;
    for (int j = c - 1; j <= c + 1; ++j) {
      if (j < 1 || j > cols) continue;
      if (hit(grid(j, i))) return true;
    }
  }
  return false;
}

}  // namespace

void setPlotScale(PlotRules& rules) {
  rules.range = intPart(rules.raster_max - rules.raster_min);
  if (rules.range == 0) rules.range = 1;
  rules.scale = kRampEntries / rules.range;
}

CellColour cellColour(const PlotRules& rules, const Palette& palette, const FloatGrid& grid, int c,
                      int r, int rows, int cols) {
  double v = grid(c, r);
  if (rules.boundary_border && v != 0 && v == kBoundaryInside &&
      anyNeighbour(grid, c, r, rows, cols, [](float n) { return n == 0; })) {
    v = kBoundaryBorder;
  }
  if (rules.subwatershed_border && v != 0) {
    const float own = static_cast<float>(v);
    if (anyNeighbour(grid, c, r, rows, cols, [own](float n) { return n != own; }))
      v = kSubwatershedBorder;
  }

  CellColour out;
  double ci = intPart(rules.scale * (intPart(v) - intPart(rules.raster_min))) + kRampStart;
  if (v > 0 && ci == kRampTop + 1) ci = kRampTop;
  if (ci < 1) ci = 1;

  bool skip = false;
  const double last_digit = v - 10 * intPart(v / 10);
  switch (rules.subwatershed) {
    case SubwatershedColours::none:
      break;
    case SubwatershedColours::border_only:
      skip = v != kSubwatershedBorder;
      if (!skip) ci = 0;
      break;
    case SubwatershedColours::combined:
      ci = v == 0 || last_digit == kChannelDigit
               ? 0
               : kRampStart + kColoursPerCycle * mod16(intPart(v / 10));
      break;
    case SubwatershedColours::separate:
      ci = v == 0 || last_digit == kChannelDigit ? 0
                                                 : kRampStart + kColoursPerCycle * mod16(intPart(v));
      break;
  }
  if (rules.cell_numbers) ci = kColoursPerCycle * mod16(intPart(v - rules.raster_min));
  if (rules.net_colour) ci = *rules.net_colour;
  out.color_index = ci;
  if (skip) return out;

  if (rules.raster_min == 1 && rules.raster_max == 1) {
    // Two tones, such as a boundary of 0 and 1: the inside is left as it is, the outside black
    // (white when only the border is asked for) and border cells black.
    if (v == 1) return out;
    out.drawn = true;
    out.rgb = v == 0 && rules.border_mode == 1 ? kWhite : kBlack;
    return out;
  }
  if (v == 0) return out;
  out.drawn = true;
  out.rgb = paletteRgb(palette, ci);
  return out;
}

PlotResult plotRaster(Canvas& canvas, const FloatGrid& grid, int rows, int cols,
                      const Palette& palette, const PlotRules& rules, int magnify,
                      const PlotRowStart& row_start) {
  PlotResult result;
  if (rows < 1 || cols < 1 || magnify < 1) return result;
  std::vector<QRgb> row(static_cast<std::size_t>(cols));
  for (int r = 1; r <= rows; ++r) {
    if (row_start && !row_start(r)) {
      result.stopped = true;
      break;
    }
    // A handler run during the yield may have re-dimensioned the grid.
    if (!grid.contains(cols, rows)) {
      result.stopped = true;
      break;
    }
    for (int c = 1; c <= cols; ++c) {
      const CellColour cell = cellColour(rules, palette, grid, c, r, rows, cols);
      // Drawn colours are opaque, so 0 marks a cell left as it is.
      row[static_cast<std::size_t>(c - 1)] = cell.drawn ? cell.rgb : 0;
      result.color_index = cell.color_index;
    }
    canvas.paintCells(1, (r - 1) * magnify + 1, magnify, row.data(), cols);
    result.rows_drawn = r;
  }
  return result;
}

}  // namespace rillview
