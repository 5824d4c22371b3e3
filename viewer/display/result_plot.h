#pragma once
// Drawing one band of a results raster on the canvas: the colour scales that map its values onto a
// sequential ramp (pale yellow for the least, dark red for the most), the legend with its tick
// numbers and unit, and the band itself at the canvas's magnification, either opaque or laid over
// what the canvas shows (a relief plot, say). Cells without data are not drawn.

#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/legend_box.h"
#include "raster/float_grid.h"

namespace rillview {

enum class ColourScaleKind { linear, log, quantile };

// "linear", "log" or "quantile"; false when the text names none of them.
bool parseColourScale(const std::string& text, ColourScaleKind& kind);

// Where the values of one band lie on the ramp.
struct ColourScale {
  ColourScaleKind kind = ColourScaleKind::linear;
  double lo = 0;              // value at the ramp's start: the least value (log: the least above 0)
  double hi = 0;              // value at its end: the greatest value
  long long values = 0;       // cells with data
  long long below_scale = 0;  // log: cells of 0 or less, which the scale cannot place
  std::vector<float> sorted;  // quantile: every value with data, ascending
  bool empty() const { return values == below_scale; }  // nothing to place on the ramp
};

// The scale of the values of grid at columns 1..cols, rows 1..rows; NaN cells are left out.
ColourScale makeColourScale(ColourScaleKind kind, const FloatGrid& grid, int rows, int cols);

// The place of v on the ramp, 0 (start) to 1 (end); negative for a value the scale cannot place
// (log: 0 or less), NaN for a cell without data.
double scalePosition(const ColourScale& scale, double v);
// The value at place t (0..1) of the ramp: the inverse of scalePosition.
double scaleValue(const ColourScale& scale, double t);

// The ramp's colour at t (0..1, clamped).
QRgb rampColour(double t);
// Cells a log scale cannot place are drawn in this neutral grey.
inline constexpr QRgb kBelowScaleColour = 0xffa0a0a0;

// The colour drawn for v; 0 (fully transparent) for a cell without data.
QRgb bandColour(const ColourScale& scale, double v);

// Tick marks for the legend: round numbers inside the scale's range (decades and their 2s and 5s
// on a log scale, quartiles on a quantile scale), at least its two ends.
std::vector<LegendTick> legendTicks(const ColourScale& scale);

// What the legend says besides its ticks.
struct LegendText {
  QString title;  // the band's name
  QString unit;   // its unit; may be empty
  double opacity = 1;
};

// The legend's box when its top-right corner is at the given pixel.
QRect legendRect(const ColourScale& scale, const LegendText& text, QPoint top_right);
// Draws the legend in a white box with its top-right corner at the given pixel and returns the
// box: the title and unit, the ramp from least (bottom) to most (top) with its ticks, the scale's
// name, and on a log scale a grey swatch counting the cells of 0 or less.
QRect drawLegend(Canvas& canvas, const ColourScale& scale, const LegendText& text,
                 QPoint top_right);

// Called at the start of each row r = 1..rows; returning false stops the drawing before the row.
using BandRowStart = std::function<bool(int row)>;

// Draws rows 1..rows, columns 1..cols of the band at magnify pixels per raster side (raster
// (c, r) covers pixels m(c - 1) + 1 .. mc across and m(r - 1) + 1 .. mr down) with the given
// opacity over what the canvas shows; below 1, the first raster of each block. Returns the last row
// drawn.
int plotBand(Canvas& canvas, const FloatGrid& grid, int rows, int cols, const ColourScale& scale,
             double magnify, double opacity, const BandRowStart& row_start = {});

}  // namespace rillview
