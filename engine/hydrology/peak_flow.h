// Peak flow at the bottom of a cell: the TR-55 graphical peak discharge
// method (Wsdtr55) and the engine's empirical peak-rate equation.
#pragma once

#include "hydrology/concentration_time.h"

namespace stormcalc {

struct Run;

// TR-55 rainfall distributions.
enum class StormType { I, IA, II, III };

// Distribution named by the storm type word: "I"/"1", "IA"/"Ia"/"1A"/"1a",
// "II"/"2"; any other word is type III.
StormType storm_type_of(const char* word);
// True when the word names one of the four distributions: the words above,
// "III" or "3" (any other word is type III by default).
bool storm_type_named(const char* word);

// Coefficients C0, C1, C2 of the unit peak discharge for a distribution and
// an initial-abstraction ratio (already bounded to 0.1 ... 0.5).
struct PeakCoefficients {
  double c0 = 0, c1 = 0, c2 = 0;
};
PeakCoefficients tr55_coefficients(StormType type, double ratio);

// Concentration time below which the unit peak discharge relation is not
// evaluated, hours: a cell with no travel time at all takes it.
inline constexpr double kMinUnitPeakTc = 0.1;

// Values of one Wsdtr55 call.
struct Wsdtr55Flow {
  ConcentrationTime tc;
  float chan_length = 0;          // argument, feet
  float drainage_area = 0;        // argument, acres
  double cn_area = 0;             // argument, curve number x acres
  float area_below = 0;           // argument, acres
  float curve_number = 0;         // area-weighted
  float initial_abstraction = 0;  // Ia, inches
  float ratio_unbounded = 0;      // Ia / P
  float ratio = 0;                // bounded to 0.1 ... 0.5
  StormType storm_type = StormType::III;
  float c0 = 0, c1 = 0, c2 = 0;
  float term0 = 0, term1 = 0, term2 = 0, exponent = 0;  // C0, C1 log Tc, C2 log^2 Tc, sum
  float unit_peak = 0;                                  // qu, cfs per square mile per inch
  float retention = 0;                                  // S, inches
  float runoff = 0;                                     // Q, inches
  float peak_flow = 0;                                  // cfs
};

// TR-55 peak flow at the bottom of a cell. Runs the concentration-time step
// first (which stores the cell's travel times). A value without a bound stops
// the run naming the cell.
Wsdtr55Flow Wsdtr55(Run& run, int cell, float chan_length, float drainage_area, double cn_area,
                    float area_below);

// Values of one empirical peak-rate calculation.
struct HydroPeakFlow {
  float area = 0;           // acres
  float slope = 0;          // percent
  float runoff = 0;         // inches
  float flow_length = 0;    // feet
  float runoff_factor = 0;  // Q^(0.824 A^0.0166)
  float length_factor = 0;  // (L^2 / A)^-0.187, A in square feet
  float peak_flow = 0;      // cfs
};

// Empirical peak flow from drainage area (acres), channel slope (percent),
// runoff (inches) and flow length (feet); 0 for no area. `cell` names the
// cell in traces and in the message that stops a run whose values give no
// finite peak (for example a flow length of 0).
HydroPeakFlow HYDRO_PEAK_FLOW(Run& run, int cell, float area, float slope, float runoff,
                              float flow_length);

}  // namespace stormcalc
