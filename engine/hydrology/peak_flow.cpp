/*
 * Computes the peak discharge at the bottom of a cell by two separate methods, each returning its
 * inputs, intermediate terms and result in one struct. Wsdtr55 takes a concentration time, turns
 * the area-weighted curve number into an abstraction ratio, chooses coefficients by storm type and
 * multiplies unit peak, area and runoff. HYDRO_PEAK_FLOW evaluates one power law of area, slope,
 * runoff and length. Both work in double and stop the run on a value that is not finite as a
 * float, before they write to the routed hydrology record they share.
 */
#include "hydrology/peak_flow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "hydrology/travel_checks.h"
#include "run/constants.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

namespace hyr = layout::routed_hydrology;

// Range in which the coefficient polynomials are evaluated: a ratio of 0.03 is worked as 0.1 and
// one of 0.8 as 0.5. The lower bound also keeps the divisions by r away from 0.
constexpr double kMinAbstractionRatio = 0.1;
constexpr double kMaxAbstractionRatio = 0.5;
// Words are read at most this far, so one that fills the whole field without a terminating zero is
// still read within bounds.
constexpr std::size_t kStormTypeChars = sizeof(WATERSHED_INFO{}.storm_type);

// Runs after the finite checks of Wsdtr55, so narrowing cn_area, the one double among these
// values, cannot give infinity here.
void record_wsdtr55(Run& run, const Wsdtr55Flow& p, const char* storm_word) {
  auto& rec = run.binary.routed_hydrology;
  rec.put_real(hyr::kWsdChannelLength, p.chan_length);
  rec.put_real(hyr::kWsdDrainageArea, p.drainage_area);
  rec.put_real(hyr::kCnArea, static_cast<float>(p.cn_area));
  rec.put_real(hyr::kIa, p.initial_abstraction);
  rec.put_real(hyr::kRatioUnbounded, p.ratio_unbounded);
  rec.put_real(hyr::kRatio, p.ratio);
  rec.put_text(hyr::kStormType, storm_word, kStormTypeChars);
  rec.put_real(hyr::kC0, p.c0);
  rec.put_real(hyr::kC1, p.c1);
  rec.put_real(hyr::kC2, p.c2);
  rec.put_real(hyr::kTerm0, p.term0);
  rec.put_real(hyr::kTerm1, p.term1);
  rec.put_real(hyr::kTerm2, p.term2);
  rec.put_real(hyr::kTermSum, p.exponent);
  rec.put_real(hyr::kUnitPeak, p.unit_peak);
  rec.put_real(hyr::kRetention, p.retention);
  rec.put_real(hyr::kRunoffQ, p.runoff);
  rec.put_real(hyr::kPeakFlow, p.peak_flow);
}

}  // namespace

// The whole word must match, case included: "ii" or "II" with a trailing blank falls through to
// type III.
StormType storm_type_of(const char* word) {
  const std::string_view w(word, strnlen(word, kStormTypeChars));
  if (w == "I" || w == "1") return StormType::I;
  if (w == "IA" || w == "Ia" || w == "1A" || w == "1a") return StormType::IA;
  if (w == "II" || w == "2") return StormType::II;
  return StormType::III;
}

// Type III is also the fallback, so that result alone does not show a named type. "III" and "3"
// pass by the explicit comparison, while "IV" yields type III but matches neither and returns
// false.
bool storm_type_named(const char* word) {
  const std::string_view w(word, strnlen(word, kStormTypeChars));
  return storm_type_of(word) != StormType::III || w == "III" || w == "3";
}

// The ratio must not be 0, because three of the four types divide by it. Type II at r = 0.1 gives
// about c0 = 2.5525, c1 = -0.6137 and c2 = -0.1648.
PeakCoefficients tr55_coefficients(StormType type, double r) {
  const double r2 = r * r;
  switch (type) {
    case StormType::I:
      return {2.3426 - 0.0103 * r - 2.7333 * r2, -0.4022 - 1.4456 * r + 4.2539 * r2,
              0.1113 - 0.0402 / r + 4.01806e-06 / r2};
    case StormType::IA:
      return {1.3405 + 0.1566 / r - 0.0087 / r2, 0.1155 - 0.1201 / r + 0.0077 / r2,
              -0.2784 + 0.1517 * r - 1.9078 * r2};
    case StormType::II:
      return {2.5273 + 0.4759 * r - 2.2349 * r2, -0.5584 - 0.7081 * r + 1.5555 * r2,
              -0.3321 + 0.6135 * r + 0.0106 / r};
    case StormType::III:
      // Type III leaves the switch for the return below it, so a value is returned whatever the
      // enum holds.
      break;
  }
  return {2.4577 + 0.3301 * r - 1.774 * r2, -0.4627 - 0.7397 * r + 1.8622 * r2,
          -0.187 + 0.1799 * r};
}

Wsdtr55Flow Wsdtr55(Run& run, int cell, float chan_length, float drainage_area, double cn_area,
                    float area_below) {
  Wsdtr55Flow p;
  p.tc = wsdtr55_concentration_time(run, cell, chan_length);
  p.chan_length = chan_length;
  p.drainage_area = drainage_area;
  p.cn_area = cn_area;
  p.area_below = area_below;

  const double rainfall = run.watershed.storm_rainfall;
  // Undoes the area weighting: 800 over 10 acres is curve number 80, Ia is 200 / 80 - 2 = 0.5
  // inches, and 2.5 inches of rain give a ratio of 0.2. A zero area is not tested here; the
  // quotient is then not finite and the loop below stops the run.
  const double cn = cn_area / drainage_area;
  const double ia = 200.0 / cn - 2.0;
  const double ratio_unbounded = ia / rainfall;
  const double ratio = std::clamp(ratio_unbounded, kMinAbstractionRatio, kMaxAbstractionRatio);
  p.storm_type = storm_type_of(run.watershed.storm_type);
  const PeakCoefficients k = tr55_coefficients(p.storm_type, ratio);

  // The unit peak discharge relation needs log10(Tc); a path that takes no
  // time at all (open water with no length) is given the shortest
  // concentration time of the relation instead of log10(0).
  const double tc = p.tc.time_concentration > 0 ? p.tc.time_concentration : kMinUnitPeakTc;
  // The logarithm is 0 at one hour, where the exponent is just c0, and -1 at 0.1 hours, where it
  // is c0 - c1 + c2.
  const double log_tc = std::log10(tc);
  const double term1 = k.c1 * log_tc;
  const double term2 = k.c2 * log_tc * log_tc;
  const double exponent = k.c0 + term1 + term2;
  const double unit_peak = std::pow(10.0, exponent);
  const double retention = 1000.0 / cn - 10.0;
  // The square is taken without testing the sign of P - 0.2 S.
  const double top = rainfall - 0.2 * retention;
  // With curve number 80 and 2.5 inches of rain, S is 2.5, the top is 2.0 and the runoff is 4 /
  // 4.5, about 0.89 inches.
  const double runoff = top * top / (rainfall + 0.8 * retention);
  // The unit peak is per square mile, hence the conversion from acres. The flow is scaled by
  // area_below; drainage_area serves only to weight the curve number.
  const double peak = area_below / kAcresPerSqMile * unit_peak * runoff;

  // Tested as floats because the results are stored that way: 1e39 is finite as a double but
  // becomes infinity in a float field.
  for (double v : {cn_area, cn, ia, ratio_unbounded, unit_peak, retention, runoff, peak,
                   static_cast<double>(drainage_area), static_cast<double>(area_below)}) {
    if (!finite_as_float(v)) {
      stop_not_finite(run, cell, "TR-55 peak flow",
                      format_text("drainage area %f(acres), curve number x area %f, storm "
                                  "rainfall %f(inches), concentration time %f(hours)",
                                  as_double(drainage_area), cn_area, rainfall,
                                  as_double(p.tc.time_concentration)));
    }
  }
  p.curve_number = static_cast<float>(cn);
  p.initial_abstraction = static_cast<float>(ia);
  p.ratio_unbounded = static_cast<float>(ratio_unbounded);
  p.ratio = static_cast<float>(ratio);
  p.c0 = static_cast<float>(k.c0);
  p.c1 = static_cast<float>(k.c1);
  p.c2 = static_cast<float>(k.c2);
  // The constant term has no logarithm factor, so it equals c0; with term1 and term2 it adds up to
  // the exponent.
  p.term0 = p.c0;
  p.term1 = static_cast<float>(term1);
  p.term2 = static_cast<float>(term2);
  p.exponent = static_cast<float>(exponent);
  p.unit_peak = static_cast<float>(unit_peak);
  p.retention = static_cast<float>(retention);
  p.runoff = static_cast<float>(runoff);
  p.peak_flow = static_cast<float>(peak);

  if (run.switches.binary_files != 0) record_wsdtr55(run, p, run.watershed.storm_type);
  // The first value printed is the ratio before clamping, so it may lie outside 0.1 to 0.5
  // although the coefficients below it come from the clamped one.
  if (run.trace.b(9)) {
    run.trace.print("IAP value= %f", as_double(p.ratio_unbounded));
    run.trace.print("coeff. 1= %f coeff 2= %f coeff 3= %f", as_double(p.c0), as_double(p.c1),
                    as_double(p.c2));
    run.trace.print("\n retention factor= %f runoff vol= %f", as_double(p.retention),
                    as_double(p.runoff));
    run.trace.print("peak flow %f ft/sec\n", as_double(p.peak_flow));
  }
  return p;
}

HydroPeakFlow HYDRO_PEAK_FLOW(Run& run, int cell, float area, float slope, float runoff,
                              float flow_length) {
  const bool section = run.trace.b(3) || run.trace.b(4);
  if (section) run.trace.print("*** HYDRO PEAK FLOW CALCULATION");
  // Gives the checks below one shared message. It does not return, since stop_not_finite is
  // [[noreturn]].
  auto stop_unbounded = [&] {
    stop_not_finite(
        run, cell, "Peak flow",
        format_text("area %f(acres), channel slope %f, runoff %f(inches), flow "
                    "length %f(feet)",
                    as_double(area), as_double(slope), as_double(runoff), as_double(flow_length)));
  };
  // Must come before the area > 0 test: NaN fails that comparison and would otherwise pass as a
  // cell without area, with a peak of 0.
  if (!std::isfinite(area)) stop_unbounded();
  HydroPeakFlow h;
  h.area = area;
  h.slope = slope;
  h.runoff = runoff;
  h.flow_length = flow_length;
  if (area > 0) {
    // Without area no power is evaluated, so only a worked peak needs
    // finite slope, runoff and length.
    for (float v : {slope, runoff, flow_length}) {
      if (!std::isfinite(v)) stop_unbounded();
    }
    const double a = area;
    const double l = flow_length;
    // The exponent on runoff grows slowly with area: 0.824 at 1 acre, about 0.889 at 100 acres.
    // Zero runoff makes the factor, and so the peak, 0.
    const double runoff_factor = std::pow(static_cast<double>(runoff), 0.824 * std::pow(a, 0.0166));
    // Compares the squared length with the area in square feet: 660 feet on 10 acres gives a ratio
    // of 1 and a factor of 1. A length of 0 gives infinity, which the check below catches.
    const double length_factor = std::pow(l * l / (a * kSqFtPerAcre), -0.187);
    const double peak = 8.484 * std::pow(a, 0.7) * std::pow(slope / kPercent, 0.159) *
                        runoff_factor * length_factor;
    // The factors are tested as well as the product, because each is stored as a float and a small
    // product could hide a factor too large for one.
    if (!finite_as_float(runoff_factor) || !finite_as_float(length_factor) ||
        !finite_as_float(peak)) {
      stop_unbounded();
    }
    h.runoff_factor = static_cast<float>(runoff_factor);
    h.length_factor = static_cast<float>(length_factor);
    h.peak_flow = static_cast<float>(peak);
  }
  // Also reached without area; the factors and the peak are then written as 0.
  if (run.switches.binary_files != 0) {
    auto& rec = run.binary.routed_hydrology;
    rec.put_real(hyr::kEmpiricalChannelSlope, h.slope);
    rec.put_real(hyr::kEmpiricalFlowLength, h.flow_length);
    rec.put_real(hyr::kEmpiricalRunoffFactor, h.runoff_factor);
    rec.put_real(hyr::kEmpiricalLengthFactor, h.length_factor);
    rec.put_real(hyr::kPeakFlow, h.peak_flow);
  }
  if (section) {
    run.trace.print("INPUTS: Runoff = %f Area= %f Chan. Length= %f Chan. Slope= %f\n",
                    as_double(runoff), as_double(area), as_double(flow_length), as_double(slope));
    run.trace.print("OUTPUT: Peak flow %f cfs \n", as_double(h.peak_flow));
  }
  return h;
}

}  // namespace stormcalc
