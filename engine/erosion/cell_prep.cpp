/*
 * Brings one cell record to the state that both cell loops work from. The slope field is split
 * first, then the subdivision code becomes digits and an area, and these are checked before the
 * receiving cell is settled and the channel is worked. Results go into the cell record itself,
 * while the curve number and the digits come back in a PreparedCell. Because every call splits the
 * slope field anew, a caller that will prepare the cell again must first hand that PreparedCell to
 * restore_land_slope.
 */
#include "erosion/cell_prep.h"

#include <cmath>

#include "hydrology/channel_geometry.h"
#include "routing/receiving_cells.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

constexpr int kMaxDivisionDigit = 4;

bool digit_in_range(int digit) {
  return digit >= 0 && digit <= kMaxDivisionDigit;
}

// The case numbers are the ones division_error_code returns, so the two must change together.
const char* division_message(int code) {
  switch (code) {
    case 1:
      return "Division 1 not in the range 0-4";
    case 2:
      return "Division 2 not in the range 0-4";
    case 3:
      return "Division 3 not in the range 0-4";
    case 4:
      return "Area of cell is less than or equal to zero";
    case 5:
      return "Base Cell Area is less than or equal to 0";
    default:
      return "";
  }
}

// Prints the areas held in the cell record, so the caller has to store them there before
// reporting.
[[noreturn]] void report_division_error(Run& run, int cell, int code, CellDivision d) {
  const COLLUMN_INFO& c = run.cell(cell);
  ErrorReport report;
  report.heading = "Error Occured in the Cell Division routine!!\n";
  report.cell = cell;
  report.location = "Routine is located in loop 1. \n";
  report.code = code;
  report.text = division_message(code);
  report.dump =
      format_text("INPUT:  Division 1     (flag):     %d \n", d.d1) +
      format_text("        Division 2     (flag):     %d \n", d.d2) +
      format_text("        Division 3     (flag):     %d \n", d.d3) +
      format_text("        Base Cell Area (acres):    %f \n\n",
                  static_cast<double>(run.watershed.base_cell_area)) +
      format_text("OUTPUT: Area           (acres):    %f \n", static_cast<double>(c.cell_area)) +
      format_text("        Area not terraced (acres): %f \n",
                  static_cast<double>(c.area_not_terraced));
  stop_with_report(run, report);
}

// Splits the bare-soil curve number off the land slope field.
double separate_land_slope(Run& run, int cell) {
  SLOPE_INFO& slope = run.cell(cell).slope;
  const double as_read = slope.ave_land_slope;
  // Has to come before the split: NaN compares false with the < 0 test below and would pass it,
  // and an infinite value would turn into NaN in the subtraction.
  if (!std::isfinite(as_read)) {
    stop_with_message(run, format_text("\nERROR: Land slope in column %d is not a number\n", cell),
                      cell, "land slope",
                      format_text("INPUT:  Land slope as read:        %f \n", as_read));
  }
  // Truncation is toward zero, so 78004.5 gives t = 78 and a slope of 4.5, while -2.5 gives t = 0
  // and stays -2.5 for the check below to stop on.
  const double t = std::trunc(as_read / kBareCurveNumberScale);
  slope.ave_land_slope = static_cast<float>(as_read - kBareCurveNumberScale * t);
  // A negative slope has no physical meaning and drives the travel-time and
  // slope-length powers to NaN; refuse it here, where the cell is known.
  if (slope.ave_land_slope < 0) {
    stop_with_message(run,
                      format_text("\nERROR: Land slope in column %d < 0.0 (%f percent)\n", cell,
                                  static_cast<double>(slope.ave_land_slope)),
                      cell, "land slope",
                      format_text("INPUT:  Land slope as read:        %f \n", as_read));
  }
  return t;
}

void trace_receiving(Run& run, int cell) {
  if (!run.trace.b(2)) return;
  run.trace.print("****\n");
  run.trace.print("1.2 LOCATE RECEIVING CELL POSITION\n");
  run.trace.print("INPUTS: Column Number= %d\n", cell);
  run.trace.print("OUTPUTS: Receiving Cell = %d  Error Code %d \n\n",
                  run.cell(cell).rec_cell_position, 0);
}

// Sinkhole, outlet and inflow count from the freshly mapped receiving cell.
void settle_receiving(Run& run, int cell, CellLoop loop) {
  COLLUMN_INFO& c = run.cell(cell);
  // A cell that drains to itself is marked with 0. Doing this first makes the inflow step below
  // skip it, so a sinkhole is not counted as its own source.
  if (c.rec_cell_position == cell) {
    c.rec_cell_position = 0;
    if (run.trace.b(2)) {
      run.trace.print("****\n");
      run.trace.print("1.3 CHECK FOR A SINKHOLE\n");
      run.trace.print("INPUTS: Column Number %d\n", cell);
      run.trace.print("OUTPUTS: SINKHOLE\n\n");
    }
  }
  // A position past the last cell means the flow leaves the table. Each such cell overwrites
  // outlet_cell, so the last one prepared is the one kept.
  if (c.rec_cell_position > run.num_cells) {
    c.rec_cell_position = run.outside();
    run.outlet_cell = cell;
    if (run.trace.b(2)) {
      run.trace.print("****\n");
      run.trace.print("1.4 SET UP THE OUTLET CELL\n");
      run.trace.print("INPUTS: Number of Columns %d  Receiving Cell %d\n", run.num_cells,
                      c.rec_cell_position);
      run.trace.print("OUTPUTS:  THIS IS THE OUTLET CELL\n\n");
    }
  }
  if (c.rec_cell_position > 0) {
    COLLUMN_INFO& receiving = run.cell(c.rec_cell_position);
    // Both loops pass through here; counting in only one of them keeps a tributary from being
    // counted twice.
    if (loop == CellLoop::k1b) ++receiving.cells_flowing_in;
    if (run.trace.b(2)) {
      run.trace.print("****\n");
      run.trace.print("1.5 ADJUST CELLS FLOWING INTO CELL\n");
      run.trace.print("INPUTS: Receiving Cell %d\n", c.rec_cell_position);
      run.trace.print("OUTPUTS: Number of Cells Flowing in %d\n", receiving.cells_flowing_in);
      run.trace.print("This number may change once the routing is complete!\n\n");
    }
  }
}

}  // namespace

CellDivision split_division(int cell_division) {
  CellDivision d;
  // Code 132 gives d1 = 1, d2 = 32 / 10 = 3 and d3 = 132 - 100 - 30 = 2. A code of 1000 or more
  // leaves d1 above 9, which the range check catches.
  d.d1 = cell_division / 100;
  d.d2 = (cell_division - 100 * d.d1) / 10;
  d.d3 = cell_division - 100 * d.d1 - 10 * d.d2;
  return d;
}

double subdivided_area(double base_cell_area, CellDivision d) {
  // The deepest level is tested first because such a cell carries the upper digits too: 132 on a
  // base of 40 acres gives 40 / 64 = 0.625. Negative digits count as undivided.
  if (d.d3 > 0) return base_cell_area / kQuartersLevel3;
  if (d.d2 > 0) return base_cell_area / kQuartersLevel2;
  if (d.d1 > 0) return base_cell_area / kQuartersLevel1;
  return base_cell_area;
}

int division_error_code(CellDivision d, double cell_area, double base_cell_area) {
  // Later checks overwrite earlier ones, so a base area of 0, which also makes the cell area 0, is
  // reported as 5 and not 4.
  int code = 0;
  if (!digit_in_range(d.d1)) code = 1;
  if (!digit_in_range(d.d2)) code = 2;
  if (!digit_in_range(d.d3)) code = 3;
  if (cell_area <= 0) code = 4;
  if (base_cell_area <= 0) code = 5;
  return code;
}

PreparedCell prepare_cell(Run& run, int cell, CellLoop loop, const ReceivingMap& map) {
  COLLUMN_INFO& c = run.cell(cell);
  run.trace.print_progress(cell, loop == CellLoop::k1a ? "  ... Executing Loop#1a            \r"
                                                       : "  ... Executing Loop#1b            \r");

  PreparedCell prepared;
  prepared.bare_curve_number = separate_land_slope(run, cell);

  prepared.division = split_division(c.cell_division);
  const double base = run.watershed.base_cell_area;
  c.cell_area = static_cast<float>(subdivided_area(base, prepared.division));
  // Every call starts again from the whole cell, discarding any smaller value left in the record.
  c.area_not_terraced = c.cell_area;

  const int code = division_error_code(prepared.division, c.cell_area, base);
  if (run.switches.error_check == 1 && code != 0) {
    report_division_error(run, cell, code, prepared.division);
  }
  // Without data checks bad digits still give an area, but a cell without a
  // positive, finite area would fill every per-acre value with NaN.
  if (!(c.cell_area > 0) || !std::isfinite(c.cell_area)) {
    if (!std::isfinite(c.cell_area)) {
      stop_with_message(run,
                        format_text("\nERROR: Area of column %d is not a finite number\n", cell),
                        cell, "Cell Division",
                        format_text("INPUT:  Base Cell Area (acres):    %f \n\n"
                                    "OUTPUT: Area           (acres):    %f \n",
                                    static_cast<double>(run.watershed.base_cell_area),
                                    static_cast<double>(c.cell_area)));
    }
    // Here the area is finite and not positive, so the code is at least 4 and has a message text.
    report_division_error(run, cell, code, prepared.division);
  }

  // Mapping comes first because the next two calls read the receiving position; the trace shows it
  // before sinkholes and the outlet are rewritten.
  map.map(run, cell);
  trace_receiving(run, cell);
  settle_receiving(run, cell, loop);

  if (c.slope.ave_land_slope == 0) c.slope.ave_land_slope = kFlatLandSlope;
  // Loop 1a leaves the channel complete, and working it again gives the same
  // channel and cannot stop, so loop 1b works it only for what that writes:
  // the cell hydrology record and the channel trace.
  if (loop == CellLoop::k1a || run.switches.binary_files != 0 || run.trace.b(3) ||
      run.trace.c(14)) {
    LENGTH(run, cell);
  }
  if (run.trace.c(32)) run.trace.print("%d ", cell);
  return prepared;
}

void restore_land_slope(Run& run, int cell, const PreparedCell& prepared) {
  SLOPE_INFO& slope = run.cell(cell).slope;
  // Adds to the slope as it now stands, so a flat cell with curve number 78 goes back as about
  // 78000.1, not 78000. Calling this twice would add the curve number twice.
  slope.ave_land_slope = static_cast<float>(static_cast<double>(slope.ave_land_slope) +
                                            kBareCurveNumberScale * prepared.bare_curve_number);
}

}  // namespace stormcalc
