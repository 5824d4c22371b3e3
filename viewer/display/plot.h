#pragma once
// Drawing a raster on the canvas, one raster cell per magnify x magnify pixels: raster (c, r)
// covers the pixels m(c - 1) + 1 .. mc across and m(r - 1) + 1 .. mr down. The values are mapped
// onto the palette ramp between the raster's smallest positive and largest value; boundary,
// subwatershed, cell-number and channel-network rasters have colourings of their own, chosen from
// the file name and the option frames (plotRulesFor). Cells of value 0 are not drawn (the plot lies
// over what the canvas shows), except in two-tone rasters.

#include <functional>
#include <optional>
#include <string>

#include "display/canvas.h"
#include "display/palette.h"
#include "raster/float_grid.h"

namespace rillview {

// How a subwatershed raster (code 10 x channel + type digit) is coloured.
enum class SubwatershedColours {
  none,         // not a subwatershed raster
  combined,     // one colour per channel: its left, right and source areas together
  separate,     // one colour per code
  border_only,  // only the cells next to another code, in black
};

struct PlotRules {
  double raster_min = 0;             // smallest positive value of the read
  double raster_max = 0;             // largest value of the read
  double range = 1;                  // Int(raster_max - raster_min), 1 when that is 0
  double scale = 254;                // 254 / range: palette entries per unit
  int border_mode = 0;               // 1: a two-tone raster shows its outside white
  bool boundary_border = false;      // inside cells (1) touching an outside cell (0) become 2
  bool subwatershed_border = false;  // cells touching another code become -1
  SubwatershedColours subwatershed = SubwatershedColours::none;
  bool cell_numbers = false;         // Kalvor cell numbers: 16 colours repeating
  std::optional<double> net_colour;  // every channel cell in this palette entry
  // The ramp follows the logarithm of the value from raster_min to raster_max, so that a raster
  // spanning many orders of magnitude (upslope area) shows its small values apart.
  bool log_scale = false;
  // Hillshade under the colours: a factor per raster (columns 1..cols, rows 1..rows) that each
  // drawn colour is multiplied by.
  const FloatGrid* shade = nullptr;
};

enum class RasterKind {
  values,        // any other raster: its values as they are
  relief,        // relief.out: elevation in whole metres
  upslope_area,  // uparea.out: rasters draining through each raster
  flow_vectors,  // flovec.out, flovec.dat: flow-direction codes 1..9
  network,       // netw.out, netw.dat: Strahler order of channel rasters
  boundary,      // bound.out, bound.dat, agbound.out: 1 inside the watershed
  subwatershed,  // subwta.out, subwta.dat: 10 x channel + type digit
  cell_numbers,  // cell.out: Kalvor cell numbers
};

// The kind named by the end of the file name, compared without regard to case.
RasterKind rasterKindOf(const std::string& file_name);

// The option frame a raster of the working directory asks in before it is drawn: the channel
// network's colouring, or whether a boundary or subwatershed raster shows only its borders.
enum class PlotFrame { none, network, boundary, subwatershed };

// The frame for file `name` (as typed, compared without regard to case with work_dir + the file).
PlotFrame plotFrameFor(const std::string& name, const std::string& work_dir);

// What the option frames and the check boxes under the plot select.
struct PlotChoices {
  bool net_colour = false;    // optNetColor: the network in the palette entry picked last
  bool plot_border = false;   // optPlotBorder: a boundary shows its border only
  bool sub_border = false;    // optSubPlotBorder: subwatersheds show their borders only
  bool sub_combined = false;  // optSubPlotComb: one colour per channel
  bool log_area = false;      // Log Area: an upslope area raster on the logarithmic ramp
};

// The rules for plotting file `name` of work_dir, read with values raster_min..raster_max, as the
// choices select; color_index is the palette entry picked last. The frames' files and cell.out
// count only in work_dir; any subwatershed raster, in whatever directory, takes the subwatershed
// colours. The hillshade is the form's to add.
PlotRules plotRulesFor(const std::string& name, const std::string& work_dir, double raster_min,
                       double raster_max, const PlotChoices& choices, double color_index);

// Palette index of v on the logarithmic ramp between lo and hi (the smallest positive and the
// largest value): 2 at lo, 255 at hi; 1 for a value of 0 or less.
double logRampIndex(double v, double lo, double hi);

// range and scale of a read: range = Int(raster_max - raster_min), 1 when 0; scale = 254 / range.
void setPlotScale(PlotRules& rules);

// What is drawn for one cell: nothing, or the colour; color_index is the palette index the cell
// computed (kept by the form as the last one drawn).
struct CellColour {
  bool drawn = false;
  QRgb rgb = 0;
  double color_index = 0;
};

// The colour of cell (c, r) of grid (rows 1..rows, columns 1..cols), whose value is v.
CellColour cellColour(const PlotRules& rules, const Palette& palette, const FloatGrid& grid, int c,
                      int r, int rows, int cols, float v);
inline CellColour cellColour(const PlotRules& rules, const Palette& palette, const FloatGrid& grid,
                             int c, int r, int rows, int cols) {
  return cellColour(rules, palette, grid, c, r, rows, cols, grid(c, r));
}

// Called at the start of each row r = 1..rows: the form shows the row and yields to events;
// returning false stops the plot before the row.
using PlotRowStart = std::function<bool(int row)>;

struct PlotResult {
  int rows_drawn = 0;
  bool stopped = false;    // by the row callback or a grid re-dimensioned meanwhile
  double color_index = 0;  // palette index of the last cell
};

// Draws rows 1..rows, columns 1..cols of grid on the canvas at magnify pixels per raster side, or,
// below 1, the first raster of each block (raster/magnification.h); the row callback then sees
// only the rows drawn.
PlotResult plotRaster(Canvas& canvas, const FloatGrid& grid, int rows, int cols,
                      const Palette& palette, const PlotRules& rules, double magnify,
                      const PlotRowStart& row_start = {});

}  // namespace rillview
