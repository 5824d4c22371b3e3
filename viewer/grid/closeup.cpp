/*
 * Turns the project's tables and flow rasters into lines, arrows and text for others to paint:
 * cellplot makes the close-up of one grid cell, reachplot the arrows of the reach network. Each
 * returns a struct with a drawn flag and a message for the user, which stays empty unless an input
 * is missing or a file cannot be read. cellplot takes its square from closeup_layout, divides it
 * into rasters and, when the cell is found, has flow_path follow the water from its outlet raster.
 * reachplot needs both the reach table and the cell positions before it can place an arrow.
 */
#include "grid/closeup.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "grid/flow_code.h"
#include "raster/grid_report.h"
#include "raster/kalvor_tables.h"
#include "raster/magnification.h"
#include "raster/messages.h"
#include "raster/numbers.h"
#include "raster/raster_access.h"

namespace rillview {

namespace {

constexpr double kMinGridLineStep = 4;  // pixels between the close-up's raster lines, at least

// Lines every step from first while they stay within last + 1 (the grid's far edge included).
std::vector<double> grid_positions(double first, double last, double step) {
  std::vector<double> at;
  for (long long i = 0;; ++i) {
    // Multiplied out rather than summed, so that rounding errors do not pile up. From 200 to 780
    // in steps of 580 / 3 this gives 200, 393.3, 586.7 and 780, and the 1 allowed past the end
    // keeps the last line if rounding puts it slightly beyond. The step must be above zero or the
    // loop would not end.
    const double x = first + static_cast<double>(i) * step;
    if (x > last + 1) break;
    at.push_back(x);
  }
  return at;
}

// Follows the flow from the outlet raster, one arrow per step, until it leaves the project, meets
// a raster without a flow code, closes a loop or has gone one step beyond the cell.
std::vector<Arrow> flow_path(const std::string& work_dir, int num_rows, int num_cols,
                             const RasterRange& range, const CloseupLayout& layout, double d,
                             long long outlet_row, long long outlet_col) {
  std::vector<Arrow> path;
  const std::string flovec = work_dir + "flovec.out";
  const double h = d / 2;
  // With d 58, first_col 11 and left 200, column 13 has its centre at 58 * 2 + 29 + 200 = 345.
  const auto centre_x = [&](long long c) {
    return d * static_cast<double>(c - range.first_col) + h + layout.left;
  };
  const auto centre_y = [&](long long r) {
    return d * static_cast<double>(r - range.first_row) + h + layout.top;
  };
  std::set<std::pair<long long, long long>> passed;
  long long r = outlet_row;
  long long c = outlet_col;
  bool outside = false;
  while (true) {
    // Checked before the read, since the file offset is worked out from this row and column.
    if (r < 1 || c < 1 || r > num_rows || c > num_cols) break;  // no flow vector out there
    const auto value = getvalrec(
        flovec, firstbyte(static_cast<int>(r), static_cast<int>(c), true, num_rows), true);
    // A value that cannot be read counts as no flow and ends the path.
    const int v = value ? flow_code(*value) : kNoFlowCode;
    if (v == kNoFlowCode) break;  // drains nowhere: the next raster would be this one
    passed.insert({r, c});
    // The offset tables count from the receiving raster back to the draining one, hence the minus
    // signs; reachplot compares its offsets the same way round.
    const int dx = -kDirColOffset[v];
    const int dy = -kDirRowOffset[v];
    const long long nr = r + dy;
    const long long nc = c + dx;
    Arrow step;
    step.colour = kFlowPathColour;
    step.line = {centre_x(c), centre_y(r), centre_x(nc), centre_y(nr)};
    // The head sits on the border between the two rasters.
    const double ax = step.line.x2 - h * dx;
    const double ay = step.line.y2 - h * dy;
    // Pulled back 2 pixels against the flow from the point on the border.
    step.head = {v, ax - 2 * dx, ay - 2 * dy, kFlowPathHeadSegments};
    path.push_back(step);
    // The flag was set by the step before, so the path shows the arrow that leaves the cell and
    // one more from the raster outside it.
    if (outside) break;
    if (nc < range.first_col || nc > range.last_col || nr < range.first_row ||
        nr > range.last_row) {
      outside = true;
    }
    // The arrow back to a raster already passed is in the path by now, so a loop is drawn closed.
    if (passed.count({nr, nc})) break;  // a flow loop
    r = nr;
    c = nc;
  }
  return path;
}

}  // namespace

// Each set describes a square and has to stay consistent when edited: 200 + 580 = 780 across and
// 20 + 580 = 600 down.
CloseupLayout closeup_layout(int screen_class) {
  switch (screen_class) {
    case 1024:
      return {580, 200, 780, 20, 600};
    case 800:
      return {400, 225, 625, 25, 425};
    default:
      return {300, 175, 475, 25, 325};
  }
}

CellPlot cellplot(const std::string& work_dir, int num_rows, int num_cols, const GridOrigin& origin,
                  const std::string& pixels_text, const std::string& resolution_text, GridCell cell,
                  int screen_class) {
  CellPlot plot;
  const auto pixels = rasters_per_side(pixels_text);
  if (!pixels) {
    plot.message = kMsgNeedPixelsPerCell;
    return plot;
  }
  // The raster size only has to be filled in; its value is not used in this plot.
  if (trim_blanks(resolution_text).empty()) {
    plot.message = kMsgNeedPixelSize;
    return plot;
  }
  // From here on there is a drawing: failed lookups below leave out the text or the flow path, but
  // the grid lines are still returned.
  plot.drawn = true;
  const CloseupLayout layout = closeup_layout(screen_class);
  const double d = layout.size / *pixels;
  plot.raster_side = d;

  const auto grid =
      find_grid_cell(work_dir, static_cast<double>(cell.y), static_cast<double>(cell.x));
  if (grid.status == LookupStatus::read_error) {
    plot.message = unreadable_file_message(work_dir + "flowgraf.rpt");
  }
  if (grid.found()) {
    const long long id = integer_part(grid.record.cell_id);
    const auto reach = find_reach(work_dir, id);
    const auto kcell = find_cell(work_dir, id);
    // The text needs both records; if either is missing, info stays empty.
    if (reach.found() && kcell.found()) {
      const ReachRecord& r = reach.record;
      const CellRecord& c = kcell.record;
      plot.info = {"Kalvor Grid Cell Information",
                   "-----------------------------------------",
                   "Cell ID: " + std::to_string(c.cell_id),
                   "Local Drainage Area(h): " + c.area_text,
                   "Total Drainage Area(h): " + r.area_text,
                   "Cell Elevation(m): " + c.elevation_text,
                   "Cell Aspect(deg): " + c.aspect_text,
                   " ",
                   "Receiving Cell ID: " + std::to_string(r.receiving_id),
                   "Reach Length(m): " + r.length_text,
                   "Reach Slope(m/m) : " + r.slope_text,
                   "Reach Outlet Elevation(m): " + r.elevation_text};
    }
  }

  // Lines closer than a few pixels would paint the whole close-up white: a cell of many rasters
  // gets only its frame.
  const double step = d >= kMinGridLineStep ? d : layout.size;
  // In a square of 580 pixels, 145 rasters per side still get their lines, 4 pixels apart; 146
  // would give 3.97, so the step becomes the full side and only the two edges are left.
  for (double x : grid_positions(layout.left, layout.right, step)) {
    plot.grid.push_back({x, layout.top, x, layout.bottom});
  }
  for (double y : grid_positions(layout.top, layout.bottom, step)) {
    plot.grid.push_back({layout.left, y, layout.right, y});
  }
  plot.rasters = rasters_of_grid_cell(cell, origin, *pixels, num_rows, num_cols);
  // The outlet raster comes from the grid record, so without one there is no place to start.
  if (grid.found()) {
    plot.flow_path =
        flow_path(work_dir, num_rows, num_cols, plot.rasters, layout, d,
                  integer_part(grid.record.outlet_row), integer_part(grid.record.outlet_col));
  }
  return plot;
}

ReachPlot reachplot(const std::string& work_dir, const std::string& pixels_text, double magnify,
                    const GridOrigin& origin) {
  ReachPlot plot;
  const auto pixels = rasters_per_side(pixels_text);
  if (!pixels) {
    plot.message = kMsgNeedPixelsPerCell;
    return plot;
  }
  const ReachTable table = read_reach_table(work_dir);
  // A table without a usable cell id is reported like an unreadable one, because the highest id
  // sets how many positions are read next.
  if (table.status == LookupStatus::read_error || table.highest_cell_id < 0) {
    plot.message = unreadable_file_message(work_dir + "Kalvor_Reach.dat");
    return plot;
  }
  const GridCellPositions positions = read_grid_cell_positions(work_dir, table.highest_cell_id);
  if (positions.status != LookupStatus::found) {
    plot.message = unreadable_file_message(work_dir + "flowgraf.rpt");
    return plot;
  }
  const double w = *pixels * magnify;
  const long long n = table.highest_cell_id;
  // Gives a cell's centre in canvas pixels. With 10 rasters per cell, magnify 2 and the grid
  // starting at column 2, w is 20 and grid column 3 lies at 2.5 * 20 + 1 * 2 = 52.
  const auto centre = [&](long long id) {
    return std::pair{(positions.grid_col[id] - 0.5) * w + (origin.col - 1) * magnify,
                     (positions.grid_row[id] - 0.5) * w + (origin.row - 1) * magnify};
  };
  for (const ReachRecord& reach : table.reaches) {
    const long long id = reach.reach_id;
    const long long recv = reach.receiving_id == 0 ? id : reach.receiving_id;  // the outlet
    // Both ids index the position tables, so a reach that names a cell outside them is left out.
    if (id < 0 || id > n || recv < 0 || recv > n) continue;
    Arrow arrow;
    arrow.colour = kReachColour;
    const auto [x1, y1] = centre(id);
    const auto [x2, y2] = centre(recv);
    arrow.line = {x1, y1, x2, y2};
    // The code of the step from the cell to its receiving cell.
    const double dcol = positions.grid_col[id] - positions.grid_col[recv];
    const double drow = positions.grid_row[id] - positions.grid_row[recv];
    // Stays kNoFlowCode when the offset matches no direction in the tables, as with a receiving
    // cell that is not a neighbour.
    int k = kNoFlowCode;
    for (int code = kFirstFlowCode; code <= kLastFlowCode; ++code) {
      if (kDirColOffset[code] == dcol && kDirRowOffset[code] == drow) k = code;
    }
    arrow.head = {k, x1 + (x2 - x1) / 2, y1 + (y2 - y1) / 2, pixels_per_raster(magnify) + 1};
    plot.arrows.push_back(arrow);
    // Kept parallel to arrows: entry i is the grid row of the cell where arrow i starts, and a
    // skipped reach is in neither list.
    plot.grid_rows.push_back(positions.grid_row[id]);
  }
  plot.drawn = true;
  return plot;
}

}  // namespace rillview
