#pragma once
// The square Kalvor grid over the raster: grid cell (X, Y) is a block of P x P rasters starting at
// raster (grid_start_col, grid_start_row); X and Y count from 1.

#include <optional>
#include <string>
#include <vector>

#include "raster/flow_direction.h"
#include "raster/project_files.h"  // GridOrigin: grid_start_row, grid_start_col

namespace rillview {

struct GridCell {
  long long x = 0;  // grid column X
  long long y = 0;  // grid row Y
  bool operator==(const GridCell&) const = default;
};

// P from the text of txtTorvapix: a positive number, else nullopt.
std::optional<double> rasters_per_side(const std::string& pixels_text);

// The grid cell a raster is given by a click or the read-out: Int((column - grid_start_col + 1) /
// P) + 1 and the same for the row. This places the last raster column and row of each cell in the
// next cell. nullopt when P is not a positive number.
std::optional<GridCell> grid_cell_of_raster(RasterCell raster, const GridOrigin& origin,
                                            double pixels);

// The rasters of grid cell (X, Y), as the close-up draws them: columns grid_start_col + P(X - 1)
// to that + P - 1, at most num_cols, and likewise the rows.
struct RasterRange {
  long long first_row = 0;
  long long last_row = 0;
  long long first_col = 0;
  long long last_col = 0;
  bool operator==(const RasterRange&) const = default;
};
RasterRange rasters_of_grid_cell(GridCell cell, const GridOrigin& origin, double pixels,
                                 int num_rows, int num_cols);

// Size of a grid cell in acres, (P * R)^2 * 2.471 / 10000 with R the raster side in metres.
inline constexpr double kAcresPerHectare = 2.471;
inline constexpr double kSquareMetresPerHectare = 10000.0;
double grid_cell_acres(double pixels, double resolution_m);

// txtTorvapix losing the focus.
inline constexpr const char* kMsgPixelSizeDiffers =
    "Warning --- Pixel size differs from that in Karvencnt.Inp!";
inline constexpr const char* kMsgInvalidEntry = "Error --- Invalid entry!";
struct PixelCheck {
  std::vector<std::string> warnings;  // shown in order with the warning icon
  bool restore = false;               // the text goes back to pixels_per_cell and keeps the focus
  std::string cell_size_text;         // txtTORVA, when not restored
};
PixelCheck check_pixels_per_side(const std::string& pixels_text, int pixels_per_cell,
                                 const std::string& resolution_text);

// The 3 x 3 pad Check1..Check9, laid out like the flow codes: a click on box k moves the chosen
// cell one step towards position k. A step of -1 is taken only from a value above 1, a step of +1
// only while the integer part of the value is below the scroll bar's maximum.
struct PadMove {
  double x = 1;              // the new txtTorvaX
  double y = 1;              // the new txtTorvaY
  bool set_row_bar = false;  // hsbRow then takes txtTorvaY
  bool set_col_bar = false;  // hsbCol then takes txtTorvaX
};
PadMove pad_move(int box, double x, double y, double col_max, double row_max);

// The chosen cell when the close-up mode is switched on: a column below 1 or above num_cols / P
// + 1 becomes 1, and likewise the row.
GridCell closeup_cell_in_range(GridCell cell, double pixels, int num_rows, int num_cols);

// A selection click in the square-cell mode with "Plot Cell" checked.
inline constexpr const char* kMsgNeedPixelsPerSide = "Must Have Pixels per Side of Kalvor Grid!";
struct GridSelection {
  bool ok = false;
  std::string message;  // kMsgNeedPixelsPerSide: warning icon, beep, focus to txtTorvapix
  GridCell cell;        // for txtTorvaX / hsbCol and txtTorvaY / hsbRow
};
// The cell is kept within 1 .. the scroll bars' maxima (num_cols, num_rows), which a grid that
// starts before raster 2 or a P below 1 could otherwise exceed.
GridSelection select_grid_cell(RasterCell raster, const GridOrigin& origin,
                               const std::string& pixels_text, int num_rows, int num_cols);

// The grid-cell information of a click with "Plot Cell" unchecked, from flowgraf.rpt,
// Kalvor_Reach.dat and Kalvor_Cell.dat.
inline constexpr const char* kMsgInvalidTorvaCell = "Warning  - Invalid TORVA cell";
inline constexpr int kGridInfoWidth = 230;  // picAmorpInfo, units of the form
inline constexpr int kGridInfoHeight = 220;
inline constexpr int kGridInfoLeft = 10;  // where printing starts
inline constexpr int kGridInfoTop = 30;
struct GridCellInformation {
  bool shown = false;              // all three records found: show lines and caption
  std::string message;             // otherwise, when not empty: show it (no icon)
  std::vector<std::string> lines;  // the information box, one printed line each
  std::string caption;             // chkContrib: "Cont. Area (h) = " and the total area
};
// x and y: the numbers in txtTorvaX and txtTorvaY, compared with the report's as numbers.
GridCellInformation grid_cell_information(const std::string& work_dir, double x, double y);

}  // namespace rillview
