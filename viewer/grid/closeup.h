#pragma once
// The two pictures of the square Kalvor grid, as data for the display layer: cellplot, the
// close-up of one grid cell on picTorva with its information, a raster grid, the rasters to draw
// and the flow path that leaves the cell; and reachplot, one red arrow from the centre of every
// grid cell to the centre of its receiving cell on picTemp.

#include <string>
#include <vector>

#include "grid/drawing.h"
#include "grid/grid_geometry.h"

namespace rillview {

inline constexpr const char* kMsgNeedPixelsPerCell =
    "Must Enter Number of Pixels per Kalvor Grid to Continue! ";
inline constexpr const char* kMsgNeedPixelSize = "Must Enter Pixel Size in Meters to Continue! ";

// Where the close-up lies on picTorva, pixels, by screen class.
struct CloseupLayout {
  double size = 0;  // S
  double left = 0;  // L
  double right = 0;
  double top = 0;  // T
  double bottom = 0;
};
CloseupLayout closeup_layout(int screen_class);

inline constexpr int kCloseupPaletteIndex = 255;  // color_index after a close-up, and its grid
inline constexpr Rgb kCloseupGridColour{255, 255, 255};
inline constexpr Rgb kFlowPathColour{255, 255, 0};
inline constexpr int kFlowPathHeadSegments = 6;
inline constexpr double kCloseupInfoTop = 30;  // the information starts at the left edge here

struct CellPlot {
  bool drawn = false;             // false: show message (warning icon, after a beep), draw nothing
  std::string message;            // also set when drawn, for a table that could not be read
  std::vector<std::string> info;  // the cell's information, when all three records were found
  double raster_side = 0;         // d = S / P, pixels per raster
  std::vector<Line> grid;         // kCloseupGridColour
  RasterRange rasters;            // what zoomplot draws
  // From each raster's centre to the centre of the raster it drains to, in kFlowPathColour; empty
  // without a grid-cell record.
  std::vector<Arrow> flow_path;
};

// The close-up of grid cell (x, y) (txtTorvaX, txtTorvaY). pixels_text and resolution_text are the
// texts of txtTorvapix and txtTorvameter. The flow path follows flovec.out from the cell's outlet
// raster through the cell and one raster step beyond the first raster outside it; it stops early
// on a raster that drains nowhere (code 5, 0 or no valid code), that lies outside the raster, or
// that it has already passed.
CellPlot cellplot(const std::string& work_dir, int num_rows, int num_cols, const GridOrigin& origin,
                  const std::string& pixels_text, const std::string& resolution_text, GridCell cell,
                  int screen_class);

inline constexpr Rgb kReachColour{255, 0, 0};

struct ReachPlot {
  bool drawn = false;
  std::string message;  // when not drawn
  // In kReachColour; the head has code 5 (none) when the receiving cell is no neighbour.
  std::vector<Arrow> arrows;
  // The grid row of each arrow's cell: picTemp is refreshed when it changes.
  std::vector<double> grid_rows;
};

// The reach network of the whole grid at magnification magnify. A reach whose ID or receiving ID
// lies outside 0..n (n from line 7 of Kalvor_Reach.dat) has no position and is left out.
ReachPlot reachplot(const std::string& work_dir, const std::string& pixels_text, double magnify,
                    const GridOrigin& origin);

}  // namespace rillview
