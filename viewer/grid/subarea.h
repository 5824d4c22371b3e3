#pragma once
// Amorphous subareas: every channel of the terrain network drains a subwatershed, split into a
// source area above the channel's upstream end, a right and a left area (looking downstream) and
// the channel rasters. subwta.out labels every raster 10 * chindex + type digit.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "grid/drawing.h"
#include "raster/raster_state.h"

namespace rillview {

inline constexpr const char* kMsgChannelNotFound = "Channel index not found in NETW.TAB";
inline constexpr const char* kMsgNetwReadError =
    "Error Reading Netw.Tab File - Clicked Outside Watershed or Possible Improper Magnification "
    "Factor";

// The subarea under a click.
struct SubareaLookup {
  bool ok = false;
  std::vector<std::string> messages;  // on failure, shown in order (no icon); the click ends
  long long chindex = 0;              // cur_chindex: netw.tab field 16
  int chusr = 0;  // cur_chusr: field 3, raster row of the channel's upstream end
  int chusc = 0;  // cur_chusc: field 4
  int chdsr = 0;  // field 5: raster row of the downstream end, where the trace starts
  int chdsc = 0;  // field 6
};

// Reads the subwatershed code at the clicked raster (not limited to the raster: a click beyond it
// is outside the watershed) and looks its channel up in netw.tab. Channel ends outside the
// raster's 16-bit rows and columns are an error of the table.
SubareaLookup lookup_subarea(const RasterState& state, int col, int row);

enum class SubareaCaller {
  click,       // subarea information of a click
  amorphplot,  // the information above the subarea drawing
};

inline constexpr int kSubareaInfoWidth = 300;  // picAmorpInfo, units of the form
inline constexpr int kSubareaInfoHeight = 375;
inline constexpr int kSubareaInfoTop = 30;  // printing starts at the left edge, this far down

struct SubareaInformation {
  std::vector<std::string> lines;  // one printed line each
  bool complete = false;           // the reach and at least one cell were found
  std::string message;             // a table that could not be read, else empty
  double local_area_ha = 0;        // rounded to one decimal, halves up
  std::string caption;             // click only, when complete: "Local Area (h) = " and the area
};

// The information of subarea chindex from Kalvor_Reach.dat and Kalvor_Cell.dat. Past the "Sub
// Area" line it is written only in the amorphous mode (grid_mode 0).
SubareaInformation subarea_information(const std::string& work_dir, long long chindex,
                                       SubareaCaller caller, int grid_mode);

// What amorphplot draws on picAmorp for subarea chindex over the rectangle of raster rows
// min_row..max_row and columns min_col..max_col. Coordinates are pixels of picAmorp.
inline constexpr Rgb kSourceAreaColour{255, 0, 0};
inline constexpr Rgb kRightAreaColour{0, 175, 0};
inline constexpr Rgb kLeftAreaColour{0, 175, 175};
inline constexpr Rgb kChannelColour{255, 255, 0};
inline constexpr Rgb kGridLineColour{127, 127, 127};
Rgb subarea_colour(long long type_digit);

inline constexpr const char* kAmorphLegend =
    "Looking Downstream --- Red = Source Area,  Green = Right Area,  Blue = Left Area,  Yellow = "
    "Channel";
inline constexpr double kAmorphLegendX = 100;
inline constexpr double kAmorphLegendY = 10;
inline constexpr double kAmorphScrollMax = 1500;  // hsbScrollLR and vsbScrollTB while shown
inline constexpr double kAmorphOriginX = 10;      // left of the drawing's grid
inline constexpr double kAmorphOriginY = 35;      // top of the drawing's grid

struct AmorphLayout {
  int scale = 0;  // m, pixels per raster; 0 when the rectangle has 1500 rasters or more on a side
  double width = 0;   // picAmorp's width; saved_width takes it when widened
  double height = 0;  // likewise
  bool widened = false;
  bool heightened = false;
  std::vector<Line> grid;  // grey; empty at scale 0
};

// Scale m: the first of 15, 14, ..., 1 with m * L < 1500, L the longer side; else 0.
int amorph_scale(int nrows, int ncols);
AmorphLayout amorph_layout(int min_row, int max_row, int min_col, int max_col, double plot_width,
                           double plot_height);

// Called after each raster row r of the rectangle with the arrows of that row (from each raster's
// centre to the centre of the raster it drains to, in the colour of its area), in column order,
// and the last column c read (txtOut1 shows r, txtOut2 c); the form draws them, refreshes
// picAmorp and yields.
using AmorphRowDrawn = std::function<void(int row, int col, std::span<const Arrow> arrows)>;

// The arrows of every raster of the rectangle that belongs to subarea chindex, at the layout's
// scale (none at scale 0). subwta.out is read once, a column segment at a time; rasters outside
// the raster or flow_grid are skipped. False when subwta.out cannot be read.
bool amorph_arrows(const RasterState& state, long long chindex, int min_row, int max_row,
                   int min_col, int max_col, int scale, const AmorphRowDrawn& row_drawn);

}  // namespace rillview
