// The preparation both cell loops give a cell before working it: progress
// line, land slope and bare-soil curve number apart, cell area from the
// subdivision code, the division check, receiving cell, sinkhole, outlet,
// inflow count and the channel description.
#pragma once

namespace stormcalc {

struct Run;
class ReceivingMap;

enum class CellLoop { k1a, k1b };

// Quarters of a cell at each subdivision level, and the digit range.
inline constexpr double kQuartersLevel1 = 4.0;
inline constexpr double kQuartersLevel2 = 16.0;
inline constexpr double kQuartersLevel3 = 64.0;
// The land slope field carries the bare-soil curve number in its thousands.
inline constexpr double kBareCurveNumberScale = 1000.0;
// A flat cell is worked with this slope, percent.
inline constexpr float kFlatLandSlope = 0.1f;

struct CellDivision {
  int d1 = 0;  // quarter at the first level, 0 undivided
  int d2 = 0;
  int d3 = 0;
};

// The three digits of a subdivision code (integer divisions, so a negative
// code gives negative digits).
CellDivision split_division(int cell_division);

// Area of a (sub)cell, acres: the base area over 4, 16 or 64 by the deepest
// level that is divided.
double subdivided_area(double base_cell_area, CellDivision d);

// Error code of the division check (0 none; the last failing check wins).
int division_error_code(CellDivision d, double cell_area, double base_cell_area);

struct PreparedCell {
  double bare_curve_number = 0;  // t, the bare-soil curve number in the slope field
  CellDivision division;
};

// Step shared by loops 1a and 1b for table position `cell` (loop 1b after
// loop 1a has worked every cell). Leaves the plain land slope (percent) in
// `ave_land_slope`; loop 1a puts the curve number back with
// restore_land_slope. Stops the run when the division check fails,
// when the cell area is not positive (whatever the error-check switch says,
// since nothing sound can be computed on it), or when the land slope is
// negative or not a number.
PreparedCell prepare_cell(Run& run, int cell, CellLoop loop, const ReceivingMap& map);

// Puts the bare-soil curve number back into the land slope field.
void restore_land_slope(Run& run, int cell, const PreparedCell& prepared);

}  // namespace stormcalc
