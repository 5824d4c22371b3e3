/*
 * Turns a curve number and a storm rainfall into a runoff depth by one of three routes: all the
 * rain at curve number 100, a percentage of it at 0 or less, and the curve-number equation, which
 * is also tried after the percentage. The terms and the last failed check gather in RunoffTerms.
 * The binary record is written before a failed check can stop the run, so it receives the failing
 * values, while the trace comes after and is skipped by a stop.
 */
#include "hydrology/runoff.h"

#include <limits>

#include "run/constants.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

// Initial abstraction and the retention share of the denominator.
constexpr double kInitialAbstractionRatio = 0.2;
// Tied to the 0.2 above: the denominator is P - Ia + S, and with Ia = 0.2 S that leaves 0.8 S.
// Change both together.
constexpr double kDenominatorRetentionRatio = 0.8;
// S = 1000 / CN - 10, inches.
constexpr double kRetentionScale = 1000.0;
// Makes the retention 0 at curve number 100.
constexpr double kRetentionOffset = 10.0;
// Compared exactly, so 99.9 still goes through the equation.
constexpr float kImperviousCurveNumber = 100.0f;

// The runoff values of the cell hydrology record.
namespace hyd = layout::cell_hydrology;

// A code without a case, such as 0 or 2, gives an empty text.
const char* error_text(int code) {
  switch (code) {
    case kRunoffCurveNumberAbove100:
      return "Curve Number > 100";
    case kRunoffRainfallNotPositive:
      return "Storm Rainfall <= 0.0";
    case kRunoffZeroDenominator:
      return "Equation Denominator = 0.0";
    case kRunoffNegative:
      return "Runoff <= 0.0";
    default:
      return "";
  }
}

[[noreturn]] void report(Run& run, float curve_number, float storm_rainfall, int cell,
                         const char* location, const RunoffTerms& t, float runoff) {
  ErrorReport r;
  r.heading = "Error Occured in the runoff routine!!\n";
  r.cell = cell;
  r.location = format_text("Routine was called from..%s \n", location);
  r.code = t.error_code;
  r.text = error_text(t.error_code);
  r.dump = format_text(
      "INPUT:  Curve Number     (dimensionless):     %f \n"
      "        Storm Rainfall   (inches):            %f \n\n"
      "INTER:  Retention Factor: %f \n"
      "        Equation Top:     %f \n"
      "        Equation Bottom:  %f \n\n"
      "OUTPUT: Runoff:          (inch-acres)         %f \n",
      curve_number, storm_rainfall, t.retention_factor, t.equation_top, t.equation_bottom, runoff);
  stop_with_report(run, r, kRunoffErrorPauseSeconds);
}

}  // namespace

RunoffTerms curve_number_runoff(Run& run, float curve_number, float storm_rainfall, int cell,
                                const char* location, float& runoff) {
  RunoffTerms t;
  const double cn = curve_number;
  const double rain = storm_rainfall;

  if (curve_number == kImperviousCurveNumber) {
    // An impervious surface sheds all of the rain; no checks apply.
    runoff = storm_rainfall;
  } else {
    // A later check overwrites an earlier code: curve number 120 without rain passes 1 and 3 on
    // its way to 4.
    if (cn > kPercent) t.error_code = kRunoffCurveNumberAbove100;
    if (cn <= 0) {
      // A curve number of 0 or less stands for a percentage of the rainfall.
      runoff = static_cast<float>(rain * -1.0 * cn / kPercent);
    }
    if (rain <= 0) t.error_code = kRunoffRainfallNotPositive;
    // Infinite retention at curve number 0 avoids the division and drives the top to minus
    // infinity, so the runoff becomes 0.
    t.retention_factor =
        cn == 0 ? std::numeric_limits<double>::infinity() : kRetentionScale / cn - kRetentionOffset;
    t.equation_top = rain - kInitialAbstractionRatio * t.retention_factor;
    t.equation_bottom = rain + kDenominatorRetentionRatio * t.retention_factor;
    // Rain that does not exceed the initial abstraction runs off nowhere: at curve number 80 that
    // is 0.5 inches. Without this test the square below would turn a negative top into positive
    // runoff.
    if (t.equation_top <= 0) {
      runoff = 0;
    } else if (t.equation_bottom <= 0) {
      t.error_code = kRunoffZeroDenominator;
    } else {
      runoff = static_cast<float>(t.equation_top * t.equation_top / t.equation_bottom);
    }
    // The equation cannot give a negative depth, so this concerns a slot it did not write.
    if (runoff < 0) t.error_code = kRunoffNegative;
  }

  if (run.switches.binary_files != 0) {
    auto& rec = run.binary.cell_hydrology;
    rec.put_real(hyd::kCurveNumber, curve_number);
    rec.put_real(hyd::kRainfall, storm_rainfall);
    rec.put_real(hyd::kRetention, static_cast<float>(t.retention_factor));
    rec.put_real(hyd::kNumerator, static_cast<float>(t.equation_top));
    rec.put_real(hyd::kDenominator, static_cast<float>(t.equation_bottom));
    rec.put_real(hyd::kRunoff, runoff);
  }

  // With the switch at another value the run goes on, and the caller finds the code in the
  // returned terms.
  if (run.switches.error_check == 1 && t.error_code >= 1) {
    report(run, curve_number, storm_rainfall, cell, location, t, runoff);
  }

  if (run.trace.c(8)) {
    run.trace.print("CURVE#_RUNOFF routine: column #%d \n", cell);
    run.trace.print("   Input:  %f...curve_number    %f...storm_rainfall\n", cn, rain);
    run.trace.print("           %s...location   \n", location);
    run.trace.print("   Output: %f...retention_factor  %f...runoff(in)\n", t.retention_factor,
                    double{runoff});
  }
  return t;
}

}  // namespace stormcalc
