// Upland (sheet and rill) erosion of a cell: the unit-plot soil loss of the
// Universal Soil Loss Equation (`xeros1`), and the slope-length step that
// scales it by the overland flow arriving from upslope cells (Desmet and
// Govers' contributing-area L factor in Kinnell's runoff-weighted form, with
// the USLE-M runoff-ratio variants).
#pragma once

namespace stormcalc {

struct Run;

// Erosion formula selectors (the engine runs kErosionMethod).
enum ErosionMethod : int {
  kDesmetGovers = 1,  // "L via Desmet and Govers (1996) method"
  kKinnell = 2,       // "L via Kinnell (2004) method"
  kUsleMLite = 3,     // "Erosion via USLE-M lite"
  kUsleM = 4,         // "Erosion via USLE-M"
};

inline constexpr double kUnitPlotLength = 72.6;           // feet, USLE unit plot
inline constexpr double kCellSidePerRootAcre = 208.8061;  // feet of cell side per sqrt(acre)
inline constexpr double kDiagonalFlowFactor = 1.414;      // path across a cell along its diagonal

// USLE slope-shape factor: 1 uniform, 2 convex, 3 concave; any other code 1.0.
double slope_shape_factor(int slope_shp_code);
// USLE slope steepness factor S from a slope in percent.
double slope_steepness_factor(double slope_percent);
// Slope-length exponent m from a slope in percent.
double slope_length_exponent(double slope_percent);
// Path-length factor of a flow direction code: diagonal codes (even) 1.414.
double direction_factor(int flow_direction);

struct Xeros1Result {
  double upland_erosion = 0;  // tons/acre
  int error_code = 0;         // 1: slope shape code outside 1..3 (traced only)
  double shape_factor = 0;
  double length_factor = 0;  // slope-length factor L of the unit plot
  double slope_factor = 0;   // S
};

// Unit-plot erosion (tons/acre) of the USLE; traces under the sediment
// switch, section B8 and routine C32. Loop 1a passes slope length 1.
Xeros1Result xeros1(Run& run, int slope_shp_code, double ave_land_slope, int slope_length,
                    double storm_ei, double soils_erod_fact, double c_factor, double p_factor);

// What the slope-length step needs of one cell.
struct SlopeLengthInput {
  double unit_erosion = 0;         // tons/acre, E1 from loop 1a
  double land_slope = 0;           // percent
  double cell_area = 0;            // acres, a
  int flow_direction = 0;          // 1..8
  double upslope_area = 0;         // acres of overland area arriving at the top, A_in
  double upslope_runoff = 0;       // inch-acres of runoff arriving, V_in
  double upslope_bare_runoff = 0;  // inch-acres of bare-soil runoff arriving, B_in
  double runoff = 0;               // inches, Q of the cell
  double bare_runoff = 0;          // inches, Qb of the cell
  double rainfall = 0;             // inches, P
  int erosion_method = 0;          // ErosionMethod
};

// Every intermediate of the slope-length step, kept for the records.
struct SlopeLengthResult {
  double exponent = 0;             // m
  double cell_side = 0;            // feet, D
  double direction = 0;            // x
  double rc_in = 0;                // runoff ratio of the upslope area
  double rc_out = 0;               // runoff ratio at the bottom of the cell
  double rc_cell = 0;              // runoff ratio of the cell itself
  double qc_bare = 0;              // bare-soil runoff ratio at the bottom of the cell
  double lambda_in = 0;            // feet, upslope length at the top of the cell
  double lambda_out = 0;           // feet, at the bottom
  double weighted_lambda_in = 0;   // feet, runoff-weighted length at the top
  double weighted_lambda_out = 0;  // feet, at the bottom
  double l_dg = 0;                 // Desmet-Govers L factor
  double l_pk = 0;                 // Kinnell L factor
  double rc_m = 0;                 // USLE-M runoff ratio
  double erosion = 0;              // tons/acre, cell erosion by the chosen method
};

// The slope-length step on plain values; no checks, no traces.
SlopeLengthResult slope_length_erosion(const SlopeLengthInput& in);

// The slope-length step for cell `cell` of loop 1b: E1 from the cell's eroded
// sediment (pounds, as loop 1a left it), the overland accumulators of its
// ROUTING_INFO, the plain land slope, and the runoff Q and bare-soil runoff
// Qb just computed. Stops the run with a message naming the cell when the
// cell area is not positive or a result is not finite. The caller stores
// `erosion` x area x 2000 pounds as the cell's eroded sediment and clears the
// accumulators.
SlopeLengthResult cell_erosion(Run& run, int cell, double runoff, double bare_runoff);

}  // namespace stormcalc
