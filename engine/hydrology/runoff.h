// Runoff depth of one surface from its curve number and the storm rainfall
// (the curve-number method); traced and reported as CURVE#_RUNOFF.
#pragma once

namespace stormcalc {

struct Run;

// Working values of one evaluation, for traces and records.
struct RunoffTerms {
  double retention_factor = 0;  // S, inches
  double equation_top = 0;      // P - 0.2 S
  double equation_bottom = 0;   // P + 0.8 S
  int error_code = 0;           // 0, or the last check that held (1, 3, 4, 5)
};

// Error codes of the checks.
inline constexpr int kRunoffCurveNumberAbove100 = 1;
inline constexpr int kRunoffRainfallNotPositive = 3;
inline constexpr int kRunoffZeroDenominator = 4;
inline constexpr int kRunoffNegative = 5;

// CURVE#_RUNOFF. Writes the runoff depth (inches) into `runoff`, except when
// the equation's denominator is not positive: then the slot keeps the
// percentage runoff of a curve number of 0 or less, or what the caller put
// there. With the binary-file switch on, the six values go into the cell
// hydrology record; with the error-check switch at 1 a failed check writes
// the report to error.log and stops the run; the C8 trace follows.
// `location` names the calling place ("loop1a", "Feedlot Area 1", ...).
RunoffTerms curve_number_runoff(Run& run, float curve_number, float storm_rainfall, int cell,
                                const char* location, float& runoff);

}  // namespace stormcalc
