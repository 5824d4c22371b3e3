#pragma once
// What a plotted raster's colours mean, for the legend beside the picture and the pointer
// read-out: the raster's kind (from its file name), a colour ramp with round numbers in the unit a
// reader uses (metres of elevation, hectares of upslope area), or the named codes of the coded
// rasters (flow directions, stream orders, boundaries, subwatersheds), each with the colour the
// plot gives it.

#include <QRect>
#include <QRgb>
#include <QString>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/palette.h"
#include "display/plot.h"
#include "display/result_plot.h"

namespace rillview {

struct LegendCode {
  bool swatch = false;  // a colour is drawn for it (false: not drawn, the canvas shows through)
  QRgb rgb = 0;
  QString label;
};

struct RasterLegend {
  RasterKind kind = RasterKind::values;
  QString title;
  QString unit;                    // of the ramp's numbers; may be empty
  bool ramp = false;               // a colour ramp with ticks, else codes
  ColourScale scale;               // ramp: its numbers, in `unit`
  std::vector<LegendTick> ticks;   // ramp: round numbers along it
  std::vector<LegendCode> codes;   // coded rasters
  std::vector<QString> notes;      // lines under the ramp or the codes
  double hectares_per_raster = 0;  // upslope area: R^2 / 10000
  Palette palette;                 // the ramp's colours
};

// The legend of a raster plotted with `rules` (the same rules the plot used, so the colours agree)
// whose file name gave `kind`; resolution_m is the raster size in metres (0 when unknown).
RasterLegend rasterLegend(RasterKind kind, const std::string& file_name, const PlotRules& rules,
                          const Palette& palette, double resolution_m, bool hillshade);

// The ramp's colour at t (0..1) as the plot draws it: palette entries 2..255.
QRgb legendRampColour(const Palette& palette, double t);

// A raster's value as the read-out shows it, with its unit or its code's name: "437 m",
// "1234 rasters = 11.106 ha", "3 up-right", "order 2", "channel 12, left bank".
QString legendValueText(const RasterLegend& legend, double v);

// The size the legend needs, in pixels.
QSize legendSize(const RasterLegend& legend);
// Draws the legend on canvas from its top-left corner, on a white box with a black frame.
void drawRasterLegend(Canvas& canvas, const RasterLegend& legend);

}  // namespace rillview
