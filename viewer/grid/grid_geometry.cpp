/*
 * Converts between rasters and cells of the square grid, and prepares the checks, moves and texts
 * the display layer needs for a chosen cell. Rasters per side arrive as text, and a blank,
 * unparsable or non-positive entry ends a selection with a message instead of a cell. For the
 * information box, the ID found in the grid report leads to the reach and cell tables. Nothing is
 * kept between calls.
 */
#include "grid/grid_geometry.h"

#include <algorithm>
#include <cmath>

#include "raster/grid_report.h"
#include "raster/kalvor_tables.h"
#include "raster/messages.h"
#include "raster/numbers.h"

namespace rillview {

namespace {

// Rounding down comes first so that a negative fraction goes to the lower whole number: with P 10,
// a raster four columns before the grid's start gives -0.3, which counts as -1 and so yields cell
// 0.
long long floor_to_count(double value) {
  return integer_part(std::floor(value));
}

}  // namespace

std::optional<double> rasters_per_side(const std::string& pixels_text) {
  const auto n = parse_number(trim_blanks(pixels_text));
  if (!n || !(*n > 0)) return std::nullopt;
  return n;
}

std::optional<GridCell> grid_cell_of_raster(RasterCell raster, const GridOrigin& origin,
                                            double pixels) {
  // The negated test refuses a NaN along with zero and negative values, before the division.
  if (!(pixels > 0)) return std::nullopt;
  return GridCell{floor_to_count((raster.col - origin.col + 1) / pixels) + 1,
                  floor_to_count((raster.row - origin.row + 1) / pixels) + 1};
}

// With P 10 and the grid starting at column 1, X 3 covers columns 21 to 30, or 21 to 25 in a
// raster of 25 columns. The start is not limited, so X 4 there gives 31 to 25: a last index below
// the first means that the cell holds no rasters.
RasterRange rasters_of_grid_cell(GridCell cell, const GridOrigin& origin, double pixels,
                                 int num_rows, int num_cols) {
  RasterRange range;
  range.first_row = floor_to_count(origin.row + pixels * static_cast<double>(cell.y - 1));
  range.last_row = std::min<long long>(floor_to_count(range.first_row + pixels - 1), num_rows);
  range.first_col = floor_to_count(origin.col + pixels * static_cast<double>(cell.x - 1));
  range.last_col = std::min<long long>(floor_to_count(range.first_col + pixels - 1), num_cols);
  return range;
}

// Ten rasters of 30 m make a side of 300 m, so 90000 square metres or 9 hectares, which gives
// 22.239 acres.
double grid_cell_acres(double pixels, double resolution_m) {
  const double side = pixels * resolution_m;
  return side * side * kAcresPerHectare / kSquareMetresPerHectare;
}

PixelCheck check_pixels_per_side(const std::string& pixels_text, int pixels_per_cell,
                                 const std::string& resolution_text) {
  PixelCheck check;
  const auto pixels = parse_number(trim_blanks(pixels_text));
  if (!pixels) {
    check.warnings.push_back(kMsgInvalidEntry);
    check.restore = true;
    return check;
  }
  if (*pixels != pixels_per_cell) check.warnings.push_back(kMsgPixelSizeDiffers);
  check.cell_size_text = decimal_text(grid_cell_acres(*pixels, leading_number(resolution_text)));
  return check;
}

PadMove pad_move(int box, double x, double y, double col_max, double row_max) {
  PadMove move{x, y, false, false};
  // Leaving early here also keeps the index into the offset tables below within the codes 1..9.
  if (box < 1 || box > 9 || box == kNoFlowCode) return move;
  // The pad's box k sits where flow code k does: its step is the opposite of the code's offset.
  const int dc = -kDirColOffset[box];
  const int dr = -kDirRowOffset[box];
  // Fractions survive a step: with a maximum of 10, 9.5 goes up to 10.5 and then stays.
  const auto step = [](double value, int delta, double max) {
    if (delta < 0 && value > 1) return value - 1;
    if (delta > 0 && std::floor(value) < max) return value + 1;
    return value;
  };
  if (dr != 0) {  // the row first
    move.y = step(y, dr, row_max);
    move.set_row_bar = true;
  }
  if (dc != 0) {
    move.x = step(x, dc, col_max);
    move.set_col_bar = true;
  }
  return move;
}

GridCell closeup_cell_in_range(GridCell cell, double pixels, int num_rows, int num_cols) {
  const double p = pixels > 0 ? pixels : 1;
  // The extra 1 admits a partly filled last cell: 95 columns at P 10 give a limit of 10.5, so X 10
  // stays and X 11 becomes 1.
  if (cell.x < 1 || static_cast<double>(cell.x) > num_cols / p + 1) cell.x = 1;
  if (cell.y < 1 || static_cast<double>(cell.y) > num_rows / p + 1) cell.y = 1;
  return cell;
}

GridSelection select_grid_cell(RasterCell raster, const GridOrigin& origin,
                               const std::string& pixels_text, int num_rows, int num_cols) {
  GridSelection selection;
  if (trim_blanks(pixels_text).empty()) {
    selection.message = kMsgNeedPixelsPerSide;
    return selection;
  }
  const auto pixels = rasters_per_side(pixels_text);
  const auto cell = pixels ? grid_cell_of_raster(raster, origin, *pixels) : std::nullopt;
  if (!cell) {
    selection.message = kMsgInvalidEntry;
    return selection;
  }
  selection.ok = true;
  // std::clamp needs a lower bound that is not above the upper one, so a count of 0 is raised to
  // 1.
  selection.cell = {std::clamp<long long>(cell->x, 1, std::max(num_cols, 1)),
                    std::clamp<long long>(cell->y, 1, std::max(num_rows, 1))};
  return selection;
}

GridCellInformation grid_cell_information(const std::string& work_dir, double x, double y) {
  GridCellInformation info;
  // The row goes first in this call, the reverse of this method's own parameters.
  const auto grid = find_grid_cell(work_dir, y, x);
  if (grid.status == LookupStatus::read_error) {
    info.message = unreadable_file_message(work_dir + "flowgraf.rpt");
    return info;
  }
  if (!grid.found()) {
    info.message = kMsgInvalidTorvaCell;
    return info;
  }
  const long long id = integer_part(grid.record.cell_id);
  const auto reach = find_reach(work_dir, id);
  if (reach.status == LookupStatus::read_error) {
    info.message = unreadable_file_message(work_dir + "Kalvor_Reach.dat");
    return info;
  }
  if (!reach.found()) {
    info.message = kMsgInvalidTorvaCell;
    return info;
  }
  const auto cell = find_cell(work_dir, id);
  if (cell.status == LookupStatus::read_error) {
    info.message = unreadable_file_message(work_dir + "Kalvor_Cell.dat");
    return info;
  }
  if (!cell.found()) return info;  // no message: the box is simply not written

  const ReachRecord& r = reach.record;
  const CellRecord& c = cell.record;
  info.shown = true;
  info.lines = {
      "   Kalvor Grid Cell Information",
      "   -----------------------------------------",
      "   Cell ID: " + std::to_string(c.cell_id),
      "      Local Drainage Area(h): " + c.area_text,
      "      Total Drainage Area(h): " + r.area_text,
      "      Cell Elevation(m): " + std::to_string(leading_integer(c.elevation_text)),
      "      Cell Aspect(deg): " + std::to_string(leading_integer(c.aspect_text)),
      " ",
      "      Receiving Cell ID: " + std::to_string(r.receiving_id),
      "      Reach Length(m): " + r.length_text,
      "      Reach Slope(m/m) : " + decimal_text(leading_number(r.slope_text)),
      "      Reach Outlet Elevation(m): " + r.elevation_text,
  };
  info.caption = "Cont. Area (h) = " + r.area_text;
  return info;
}

}  // namespace rillview
