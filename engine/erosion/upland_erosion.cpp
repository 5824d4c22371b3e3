#include "erosion/upland_erosion.h"

#include <cmath>
#include <utility>

#include "run/math_memo.h"
#include "run/run.h"
#include "run/value_check.h"

namespace stormcalc {

double slope_shape_factor(int slope_shp_code) {
  switch (slope_shp_code) {
    case 2:
      return 1.3;  // convex slopes lose more soil
    case 3:
      return 0.88;  // concave slopes deposit at the toe
    default:
      return 1.0;
  }
}

double slope_steepness_factor(double slope_percent) {
  const double s = slope_percent / 100.0;
  return (430.0 * s * s + 30.0 * s + 0.43) / 6.574;
}

double slope_length_exponent(double slope_percent) {
  if (slope_percent >= 5.0) return 0.5;
  if (slope_percent >= 3.0) return 0.4;
  if (slope_percent >= 1.0) return 0.3;
  return 0.2;
}

double direction_factor(int flow_direction) {
  return flow_direction == 2 || flow_direction == 4 || flow_direction == 6 || flow_direction == 8
             ? kDiagonalFlowFactor
             : 1.0;
}

Xeros1Result xeros1(Run& run, int slope_shp_code, double ave_land_slope, int slope_length,
                    double storm_ei, double soils_erod_fact, double c_factor, double p_factor) {
  Xeros1Result r;
  if (slope_shp_code < 1 || slope_shp_code > 3) r.error_code = 1;
  r.shape_factor = slope_shape_factor(slope_shp_code);
  r.length_factor = 1.0;  // the unit plot: length enters in the slope-length step
  r.slope_factor = slope_steepness_factor(ave_land_slope);
  r.upland_erosion = storm_ei * soils_erod_fact * r.length_factor * r.slope_factor * c_factor *
                     p_factor * r.shape_factor;

  const Trace& t = run.trace;
  if (t.sediment() || t.b(8)) {
    t.print("****\n");
    t.print("1.7 CALCUALTE UPLAND EROSION\n");
    t.print("INPUTS: Shape Code= %d  Land Slope= %f (per) Slope Length= %d (feet)\n",
            slope_shp_code, ave_land_slope, slope_length);
    t.print("        Storm EI= %f Soil Erodibility= %f  Cropping Factor= %f\n", storm_ei,
            soils_erod_fact, c_factor);
    t.print("         Practice Factor= %f\n", p_factor);
    t.print("OUTPUTS:  Upland Erosion= %f (tons/acre)  Error Code= %d\n\n", r.upland_erosion,
            r.error_code);
  }
  if (t.c(32)) {
    t.print("xeros1 routine: \n");
    t.print("   Input:  %d...slope_shp_code     %f...ave_land_slope\n", slope_shp_code,
            ave_land_slope);
    t.print("           %f...storm_ei           %f...soils_erod_fact\n", storm_ei, soils_erod_fact);
    t.print("           %f...c_factor           %f...p_factor\n", c_factor, p_factor);
    t.print("   Output: %f...upland_erosion\n", r.upland_erosion);
  }
  return r;
}

namespace {

// The unit plot's length and the flow direction raised to the slope-length
// exponent m: m takes four values and the direction factor two, so the powers
// are worked once for all cells (by std::pow, as a call per cell gives them).
struct UnitLengthTerms {
  double length;     // kUnitPlotLength^m
  double direction;  // direction^m
};

UnitLengthTerms unit_length_terms(double m, double direction) {
  struct Row {
    double m;
    double length;
    double diagonal;  // kDiagonalFlowFactor^m
  };
  static const Row kRows[] = {
      {0.5, std::pow(kUnitPlotLength, 0.5), std::pow(kDiagonalFlowFactor, 0.5)},
      {0.4, std::pow(kUnitPlotLength, 0.4), std::pow(kDiagonalFlowFactor, 0.4)},
      {0.3, std::pow(kUnitPlotLength, 0.3), std::pow(kDiagonalFlowFactor, 0.3)},
      {0.2, std::pow(kUnitPlotLength, 0.2), std::pow(kDiagonalFlowFactor, 0.2)},
  };
  for (const Row& row : kRows) {
    if (row.m != m) continue;
    if (direction == 1.0) return {row.length, 1.0};  // 1^m is exactly 1
    if (direction == kDiagonalFlowFactor) return {row.length, row.diagonal};
  }
  return {std::pow(kUnitPlotLength, m), std::pow(direction, m)};
}

}  // namespace

SlopeLengthResult slope_length_erosion(const SlopeLengthInput& in) {
  // Every field is worked below and the result built at the end, so that no
  // zeroed result is written first.
  const double a = in.cell_area;
  const double p = in.rainfall;
  const double m = slope_length_exponent(in.land_slope);
  const double d = std::sqrt(a) * kCellSidePerRootAcre;
  const double direction = direction_factor(in.flow_direction);

  // Runoff ratios. Without rain there is no runoff to weight by: the ratios
  // are 0 rather than 0/0.
  double rc_in = 0;
  double rc_out = 0;
  double rc_cell = 0;
  double qc_bare = 0;
  if (p > 0) {
    rc_in = (in.upslope_area > 0 ? in.upslope_runoff / in.upslope_area : in.upslope_runoff) / p;
    rc_out = ((in.runoff * a + in.upslope_runoff) / (in.upslope_area + a)) / p;
    rc_cell = in.runoff / p;
    qc_bare = ((in.bare_runoff * a + in.upslope_bare_runoff) / (in.upslope_area + a)) / p;
  }

  const double lambda_in = d * in.upslope_area / a;
  const double lambda_out = lambda_in + d;
  // Runoff weighting shortens the upslope length where the upslope area sheds
  // less water than the cell. When neither the cell nor its upslope area runs
  // off (rc_out = 0, hence rc_in = 0) the weight is 0/0; the runoff-free
  // slope is then taken at its plain length, so the L factor falls back to
  // the unweighted Desmet-Govers value.
  const double weighted_lambda_in = rc_out != 0 ? lambda_in * rc_in / rc_out : lambda_in;
  const double weighted_lambda_out = weighted_lambda_in + d;

  const UnitLengthTerms unit = unit_length_terms(m, direction);
  const double per_unit = d * unit.length * unit.direction;
  // Cells of one size without upslope area share their lengths, and cells
  // below them share the few sums of the areas above.
  static thread_local PowMemo pow;
  const double l_dg = (pow(lambda_out, m + 1) - pow(lambda_in, m + 1)) / per_unit;
  // Unweighted lengths (no upslope area, or runoff as high upslope as in the
  // cell) give the same factor without working the powers again.
  const double l_pk =
      weighted_lambda_in == lambda_in && weighted_lambda_out == lambda_out
          ? l_dg
          : (pow(weighted_lambda_out, m + 1) - pow(weighted_lambda_in, m + 1)) / per_unit;
  const double rc_m = (rc_cell * d + rc_in * lambda_in) / weighted_lambda_out;

  double erosion;
  switch (in.erosion_method) {
    case kDesmetGovers:
      erosion = in.unit_erosion * l_dg;
      break;
    case kKinnell:
      erosion = in.unit_erosion * l_pk;
      break;
    case kUsleM:
      erosion = in.unit_erosion * l_pk * rc_m;
      break;
    case kUsleMLite:
    default:
      erosion = in.unit_erosion * l_pk * qc_bare;
      break;
  }
  return SlopeLengthResult{
      .exponent = m,
      .cell_side = d,
      .direction = direction,
      .rc_in = rc_in,
      .rc_out = rc_out,
      .rc_cell = rc_cell,
      .qc_bare = qc_bare,
      .lambda_in = lambda_in,
      .lambda_out = lambda_out,
      .weighted_lambda_in = weighted_lambda_in,
      .weighted_lambda_out = weighted_lambda_out,
      .l_dg = l_dg,
      .l_pk = l_pk,
      .rc_m = rc_m,
      .erosion = erosion,
  };
}

SlopeLengthResult cell_erosion(Run& run, int cell, double runoff, double bare_runoff) {
  const COLLUMN_INFO& c = run.cell(cell);
  const double a = c.cell_area;
  if (!(a > 0) || !std::isfinite(a)) {
    stop_on_bad_value(run, cell, "upland erosion", "cell area (acres)", a);
  }
  SlopeLengthInput in;
  in.unit_erosion = c.runoff.eroded_sediment / kPoundsPerTon / a;
  in.land_slope = c.slope.ave_land_slope;
  in.cell_area = a;
  in.flow_direction = c.flow_direction;
  in.upslope_area = c.routing.drainage_area;
  in.upslope_runoff = c.routing.volume_in;
  in.upslope_bare_runoff = c.routing.volume_out;
  in.runoff = runoff;
  in.bare_runoff = bare_runoff;
  in.rainfall = run.watershed.storm_rainfall;
  in.erosion_method = run.switches.erosion_method;
  const SlopeLengthResult r = slope_length_erosion(in);

  const std::pair<const char*, double> checked[] = {
      {"unit-plot erosion (tons/acre)", in.unit_erosion},
      {"slope-length factor", in.erosion_method == kDesmetGovers ? r.l_dg : r.l_pk},
      {"upland erosion (tons/acre)", r.erosion},
  };
  for (const auto& [name, value] : checked) {
    if (!std::isfinite(value)) stop_on_bad_value(run, cell, "upland erosion", name, value);
  }
  return r;
}

}  // namespace stormcalc
