/*
 * Works out how long runoff takes to cross a cell's land surface, by two separate methods. TR55
 * adds a sheet-flow time to a shallow-flow time and reads its inputs from the cell and the storm,
 * while OVRLD divides a slope length by one velocity and takes its inputs as arguments. Both
 * calculate in double, test the results before narrowing them to float, then return a struct that
 * also feeds the binary record and the trace. TR55 gives its duration in hours and OVRLD in
 * seconds, so the two can't be swapped without conversion.
 */
#include "hydrology/overland_duration.h"

#include <algorithm>
#include <cmath>

#include "hydrology/tr55_relations.h"
#include "hydrology/travel_checks.h"
#include "run/constants.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

namespace hyd = layout::cell_hydrology;

// Fraction of the cell width that a headwater cell's shallow flow covers, and
// that of a cell receiving flow from upslope cells.
constexpr double kHeadwaterShallowShare = 0.884;
constexpr double kReceivingShallowShare = 0.375;

// Fills fields of the run's shared cell hydrology record. The overland duration field is also set
// by record_ovrld, so the later of the two calls decides what it holds; here it is in hours.
void record_tr55(Run& run, const Tr55Overland& r) {
  auto& rec = run.binary.cell_hydrology;
  rec.put_real(hyd::kOverlandDuration, r.duration);
  rec.put_real(hyd::kTr55Mannings, r.mannings);
  rec.put_real(hyd::kTr55SheetTime, r.time_sheet);
  rec.put_real(hyd::kTr55CellArea, r.cell_area);
  rec.put_real(hyd::kTr55CellWidth, r.cell_width);
  rec.put_int(hyd::kTr55CellsFlowingIn, r.cells_flowing_in);
  rec.put_real(hyd::kTr55ShallowLength, r.shallow_length);
  rec.put_real(hyd::kTr55ShallowVelocityUncapped, r.velocity_uncapped);
  rec.put_real(hyd::kTr55ShallowVelocity, r.velocity_shallow);
  rec.put_real(hyd::kTr55ShallowTime, r.time_shallow);
}

// Sets the same overland duration field as record_tr55, but in seconds.
void record_ovrld(Run& run, const OverlandFlow& r) {
  auto& rec = run.binary.cell_hydrology;
  rec.put_real(hyd::kOvrldSlope, r.slope);
  rec.put_real(hyd::kOvrldSurfaceCondition, r.surface_condition);
  rec.put_real(hyd::kOvrldLogTerm, r.log_velocity);
  rec.put_real(hyd::kOvrldVelocityUncapped, r.velocity_uncapped);
  rec.put_real(hyd::kOvrldVelocity, r.velocity);
  rec.put_int(hyd::kSlopeLength, r.slope_length);
  rec.put_real(hyd::kOverlandDuration, r.duration);
}

}  // namespace

// Total time in hours is sheet flow over the slope length plus shallow flow over the rest of a set
// share of the cell width.
Tr55Overland TR55(Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  const double n = c.overland_mannings;
  const double length = c.slope.slope_length;
  const double rainfall = run.watershed.storm_rainfall;
  const double land_slope = c.slope.ave_land_slope;

  if (run.trace.b(9)) {
    run.trace.print("****\n");
    run.trace.print("1.9 Calculate Overland Duration -TR55\n");
  }
  // The check takes the land slope in percent, as stored, so it stands before the conversion to a
  // fraction and before the formulas that use these inputs.
  require_sheet_flow_inputs(run, cell, land_slope, rainfall);

  const double s = land_slope / kPercent;
  const double time_sheet = tr55_sheet_time(n, length, rainfall, s);
  // The cell is treated as a square: 40 acres gives a side of 1320 ft. With a slope length of 600
  // ft, a headwater cell then has 0.884 x 1320 - 600 = 566.88 ft of shallow flow, and a receiving
  // cell 0.375 x 1320 - 600 = -105 ft.
  const double width = std::sqrt(static_cast<double>(c.cell_area) * kSqFtPerAcre);
  const double share = c.cells_flowing_in == 0 ? kHeadwaterShallowShare : kReceivingShallowShare;
  // No lower bound: a negative shallow length shortens the sheet-flow time.
  const double shallow_length = share * width - length;
  const double velocity_uncapped = tr55_shallow_velocity(s);
  // The capped velocity drives the travel time; the uncapped one is kept only for the result and
  // the record.
  const double velocity = std::min(velocity_uncapped, kMaxShallowVelocity);
  const double time_shallow = shallow_length / (velocity * kSecondsPerHour);
  const double duration = time_sheet + time_shallow;

  // The sum is tested beside its parts because two times that each fit a float can add up to one
  // that doesn't.
  for (double v : {time_sheet, width, time_shallow, duration}) {
    if (!finite_as_float(v)) {
      stop_not_finite(run, cell, "TR-55 overland duration",
                      format_text("overland mannings %f, slope length %d(feet), cell area "
                                  "%f(acres), land slope %f(%%)",
                                  n, c.slope.slope_length, c.cell_area, land_slope));
    }
  }

  Tr55Overland r;
  r.mannings = c.overland_mannings;
  r.slope_length = c.slope.slope_length;
  r.time_sheet = static_cast<float>(time_sheet);
  r.cell_area = c.cell_area;
  r.cell_width = static_cast<float>(width);
  r.cells_flowing_in = c.cells_flowing_in;
  r.shallow_length = static_cast<float>(shallow_length);
  r.velocity_uncapped = static_cast<float>(velocity_uncapped);
  r.velocity_shallow = static_cast<float>(velocity);
  r.time_shallow = static_cast<float>(time_shallow);
  r.duration = static_cast<float>(duration);

  if (run.switches.binary_files != 0) record_tr55(run, r);

  if (run.trace.b(9)) {
    run.trace.print("INPUTS: overland mannings %f  slope length %d(feet)\n", as_double(r.mannings),
                    r.slope_length);
    run.trace.print("        storm rainfall %f(inches) land slope %f(%%) area %f(acres)\n",
                    rainfall, land_slope, as_double(r.cell_area));
    run.trace.print(
        "INTER:  shallow velocity %f(ft/sec) shallow length %d(feet) cell width %f(feet)\n",
        as_double(r.velocity_shallow), whole_feet(r.shallow_length), as_double(r.cell_width));
    run.trace.print(
        "OUTPUTS:overland time %f(hours) shallow time %f(hours) overland duration %f(hours)\n\n",
        as_double(r.time_sheet), as_double(r.time_shallow), as_double(r.duration));
  }
  // The output labelled time_overland is the sheet-flow time alone, not the total duration.
  if (run.trace.c(31)) {
    run.trace.print("TR-55 routine: \n");
    run.trace.print("   Input:  %d...col_number\n", cell);
    run.trace.print("    Vars:  %f...cell_width   %f...shallow_length\n", as_double(r.cell_width),
                    as_double(r.shallow_length));
    run.trace.print("           %f...velocity_shallow  %f...time_shallow\n",
                    as_double(r.velocity_shallow), as_double(r.time_shallow));
    run.trace.print("   Output: %f...time_overland\n", as_double(r.time_sheet));
  }
  return r;
}

// The velocity is 10^(0.5 log10(slope) - k), which equals sqrt(slope) / 10^k. A slope of 0.04 with
// k = 1 gives 0.2 / 10 = 0.02 before the cap, so a length of 100 takes 5000 seconds at that speed.
OverlandFlow OVRLD(Run& run, int cell, float slope, int32_t slope_length, float surface_condition) {
  // The logarithm below needs a positive slope. The replacement value is also the one returned,
  // recorded and traced.
  if (slope <= 0) slope = kMinOverlandSlope;
  const double k = surface_condition;
  const double log_velocity = 0.5 * std::log10(static_cast<double>(slope)) - k;
  // The paved case is matched by exact float equality, so a surface condition that is merely close
  // to it still gets the cap.
  const double velocity_uncapped = std::pow(10.0, log_velocity);
  // Paved feedlot surfaces keep their full velocity.
  const double velocity = surface_condition == kPavedSurfaceCondition
                              ? velocity_uncapped
                              : std::min(velocity_uncapped, kMaxOverlandVelocity);
  // A velocity that has underflowed to zero gives no duration instead of a division by zero.
  const double duration = velocity > 0 ? slope_length / velocity : 0.0;

  // The uncapped velocity needs its own test: the cap would hide an infinite value, and a NaN
  // fails the comparison above and leaves a duration of 0, which looks valid.
  if (!finite_as_float(velocity_uncapped) || !finite_as_float(duration)) {
    stop_not_finite(run, cell, "Overland flow duration",
                    format_text("slope %f, slope length %d, surface condition %f",
                                static_cast<double>(slope), slope_length, k));
  }

  OverlandFlow r;
  r.slope = slope;
  r.slope_length = slope_length;
  r.surface_condition = surface_condition;
  r.log_velocity = static_cast<float>(log_velocity);
  r.velocity_uncapped = static_cast<float>(velocity_uncapped);
  r.velocity = static_cast<float>(velocity);
  r.duration = static_cast<float>(duration);

  if (run.switches.binary_files != 0) record_ovrld(run, r);

  if (run.trace.b(4)) {
    run.trace.print("****\n");
    run.trace.print("1.10  OVERLAND FLOW CALULATION, USING TORVA\n");
    run.trace.print("INPUT: slope= %f  Slope Length= %d Surface Condition= %f\n",
                    as_double(r.slope), r.slope_length, as_double(r.surface_condition));
    run.trace.print("OUTPUT: Overland Flow Duration= %f\n\n", as_double(r.duration));
  }
  if (run.trace.c(16)) {
    run.trace.print("OVRLD routine: \n");
    run.trace.print("   Input:   %f...slope   %d...slope_length\n", as_double(r.slope),
                    r.slope_length);
    run.trace.print("            %f...surface_condition\n", as_double(r.surface_condition));
    run.trace.print("   Output:  %f...overland_flow_duration (seconds)\n", as_double(r.duration));
  }
  return r;
}

}  // namespace stormcalc
