/*
 * Carries a cell's eroded soil and its attached nutrients through the cell's ponds, one pond at a
 * time. For a pond that is worked, IMPOUND raises the area and pipe to their lower limits, lets
 * TERH work out depth and release rate from the runoff, then asks TERS class by class how many
 * tons pass. Those tons also set how much nitrogen and phosphorus leaves. TERS works out volume
 * and outlet again from the pond's area and pipe, so the limits must be applied before either
 * routine runs. Results are added to the cell's running totals, so a second call for the same cell
 * would count them twice.
 */
#include "hydrology/impound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "run/checked_value.h"
#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/record_layouts.h"
#include "run/run.h"

namespace stormcalc {

namespace {

// Section-trace and routine-trace switches of the pond routines.
constexpr int kPondSection = 5;
// The routine numbers index the trace.c switches, while kPondSection indexes trace.b.
constexpr int kImpoundRoutine = 12;
constexpr int kTerhRoutine = 29;
constexpr int kTersRoutine = 30;

namespace pond = layout::cell_impoundment;
namespace src = layout::cell_source;

// Takes the diameter in inches. A 6 inch pipe is 0.5 ft, giving 13968 * 0.25 = 3492; the smallest
// pipe worked, 3 inches, gives 873.
double outlet_coefficient(double pipe_diameter) {
  const double pipe_feet = pipe_diameter / kInchesPerFoot;
  return kPipeOutletCoefficient * pipe_feet * pipe_feet;
}

// Inches of runoff times acres gives acre-inches, then cubic feet. The casts keep the product in
// double although both inputs are floats.
double pond_runoff_volume(const Run& run, int cell, const IMPOUNDMENT_INFO& pond) {
  return static_cast<double>(run.cell(cell).runoff.runoff) * kCuFtPerAcreInch *
         static_cast<double>(pond.impoundment_area);
}

// Mean share of a class passing the pond: the settling curve a e^(b D) over
// particle diameters D, averaged over the class's size range lo..hi.
double passing_fraction(double a, double b, double lo, double hi) {
  double mean_curve;
  if (b == 0) {
    mean_curve = 1.0;  // the limit of the average as b -> 0 (e.g. b underflowed)
  } else if (std::isinf(b)) {
    // The general formula would turn inf * 0 or inf / inf into NaN here. TERS reaches this with b
    // = -inf when its exponential overflows on a huge volume.
    mean_curve = 0.0;  // every particle of the range settles
  } else {
    // The integral of e^(b D) from lo to hi, divided by the range width, so hi must differ from
    // lo. With b = -0.1 and a range of 0 to 10 it is (e^-1 - 1) / -1 = 0.632.
    mean_curve = (std::exp(b * hi) - std::exp(b * lo)) / (b * (hi - lo));
  }
  // Also keeps an infinite a from making inf * 0, which is NaN.
  if (mean_curve == 0) return 0.0;  // nothing passes, however large a is
  // The fitted a can exceed 1, so the cap keeps a pond from releasing more of a class than entered
  // it.
  return std::min(a * mean_curve, 1.0);
}

}  // namespace

// TERS uses this when the pond's own infiltration is zero or negative.
double default_pond_infiltration(int soil_id) {
  switch (soil_id) {
    case kSoilSand:
      return 0.7;
    case kSoilSilt:
      return 0.4;
    case kSoilClay:
      return 0.05;
    case kSoilPeat:
      return 1.5;
    default:
      return 0.0;
  }
}

TerhResult TERH(Run& run, int cell, IMPOUNDMENT_INFO& pond) {
  TerhResult r;
  r.runoff = run.cell(cell).runoff.runoff;
  r.pond_volume = pond_runoff_volume(run, cell, pond);
  if (r.pond_volume < 0) {
    // A negative runoff volume has no pond depth; refuse it rather than
    // store a NaN release rate.
    stop_on_bad_value(run, cell, "Impoundment volume", "pond runoff volume (cubic feet)",
                      r.pond_volume);
  }
  // Solves V = 7500 h^2.5 / 3 for h. A volume of 80000 cubic feet gives 32^0.4 = 4 ft, and no
  // runoff gives depth 0 and so no release.
  r.pond_depth =
      std::pow(3.0 * r.pond_volume / kPondShapeCoefficient, 1.0 / (1.0 + kPondShapeExponent));
  r.outlet_coeff = outlet_coefficient(pond.pipe_diameter);
  // The outlet coefficient is per hour, hence the division to reach cfs. At 4 ft with a 6 inch
  // pipe: 2 * 3492 / 3600 = 1.94 cfs.
  r.pond_peak_flow = std::sqrt(r.pond_depth) * r.outlet_coeff / kSecondsPerHour;

  pond.pond_volume = checked_float(run, cell, "Impoundment volume", "pond_volume", r.pond_volume);
  pond.pond_peak_flow =
      checked_float(run, cell, "Impoundment release rate", "pond_peak_flow", r.pond_peak_flow);

  if (run.trace.b(kPondSection)) {
    run.trace.print("pond depth %f(feet)  vol. runoff %f(cu ft.))  peak flow %f(cfs)\n",
                    r.pond_depth, r.pond_volume, r.pond_peak_flow);
  }
  if (run.trace.c(kTerhRoutine)) {
    run.trace.print("TERH routine: \n");
    run.trace.print("   Input:  %d...col_number  & Impoundment structure pointer\n", cell);
    run.trace.print("   Output: %f...vol_runoff    %f...peak_flow\n", r.pond_volume,
                    r.pond_peak_flow);
  }
  return r;
}

double TERS(Run& run, const IMPOUNDMENT_INFO& pond, int k, double upland_erosion, int cell) {
  const int soil_id = run.cell(cell).soil.soil_id;
  double leaving = 0;
  // Soil codes above peat skip the whole calculation and return 0, though the routine trace below
  // still prints.
  if (soil_id <= kSoilPeat) {
    const ClassValues& fraction = class_fractions(run, cell, soil_id);
    const double infiltration = pond.infiltration > 0 ? static_cast<double>(pond.infiltration)
                                                      : default_pond_infiltration(soil_id);
    const double volume = pond_runoff_volume(run, cell, pond);
    const double outlet = outlet_coefficient(pond.pipe_diameter);
    // IMPOUND calls this once per class, so testing for clay prints the line once per pond.
    if (k == kClay && run.trace.b(kPondSection)) {
      run.trace.print("Soil Type %d  Infiltration %f  Runoff Volume %f\n", soil_id, infiltration,
                      volume);
    }
    // Settling-curve coefficients of the pond, from its outlet, its volume
    // and the infiltration over the 12-hour (43200 s) day.
    const double a = 1.136 * std::exp(0.000119 * outlet - 0.18555 - 3.42e-06 * volume -
                                      20400.0 * infiltration / 43200.0);
    // b is negative, so coarser particles pass less. For a 6 inch pipe, 80000 cubic feet and
    // infiltration 0.4, a is about 0.90 and b about -0.173.
    const double b = -0.152 * std::exp(0.4305 - 0.00024 * outlet + 8.1e-06 * volume -
                                       11880.0 * infiltration / 43200.0);
    const ParticleProperties& size = kClassProperties[static_cast<std::size_t>(k)];
    const double pass = passing_fraction(a, b, size.size_low, size.size_high);
    leaving = upland_erosion * static_cast<double>(pond.impoundment_area) *
              fraction[static_cast<std::size_t>(k)] * pass;
  }
  if (run.trace.c(kTersRoutine)) {
    run.trace.print("TERS routine: \n");
    run.trace.print("   Input:  %d...col_number    %d...particle_size\n", cell, k);
    run.trace.print("           %f...upland_erosion\n", upland_erosion);
    run.trace.print("   Output: %f...sediment_leaving_pond\n", leaving);
  }
  return leaving;
}

ImpoundResult IMPOUND(Run& run, int cell, int rec_cell, double upland_erosion,
                      double total_impound_area) {
  ImpoundResult result;
  COLLUMN_INFO& c = run.cell(cell);
  const bool source_on = run.switches.source_accounting;

  for (IMPOUNDMENT_INFO& pond : c.impoundments) {
    PondRecord record;
    record.area_as_read = pond.impoundment_area;
    record.pipe_as_read = pond.pipe_diameter;
    // The pond is skipped before any limit or subtraction, so its fields and area_not_terraced
    // stay as they were.
    if (rec_cell == 0) {
      // Water of a cell without a receiving cell goes nowhere: its ponds
      // release nothing.
      result.ponds.push_back(record);
      fill_impoundment_record(run.binary.cell_impoundment, record);
      continue;
    }
    // These checks come before the lower limits because a NaN compares false with them and would
    // pass through unchanged.
    require_finite(run, cell, "Impoundment", "impoundment_area", pond.impoundment_area);
    require_finite(run, cell, "Impoundment", "pipe_diameter", pond.pipe_diameter);
    require_finite(run, cell, "Impoundment", "infiltration", pond.infiltration);
    // The limit is written back to the pond, so a 0.2 acre pond counts as 0.5 acre in TERH, TERS
    // and the area subtraction. The record keeps the value as read.
    if (pond.impoundment_area < kMinPondArea) pond.impoundment_area = kMinPondArea;
    if (pond.pipe_diameter < kMinPipeDiameter) pond.pipe_diameter = kMinPipeDiameter;
    record.area = pond.impoundment_area;
    record.pipe = pond.pipe_diameter;
    record.worked = true;

    record.terh = TERH(run, cell, pond);

    const double area = pond.impoundment_area;
    const double eroded = area * upland_erosion;  // tons eroded above the pond
    // The pond's share of the cell's impounded attached nutrients; a cell
    // whose ponds were read with no area has no impounded nutrients to share.
    const double pond_share = total_impound_area > 0 ? area / total_impound_area : 0.0;
    // A 10 acre pond out of 40 impounded acres takes a quarter of the cell's attached nitrogen.
    const double n_share = pond_share * c.runoff.impound_attached_n;
    const double p_share = pond_share * c.runoff.impound_attached_p;

    // Finer classes carry more attached nutrient per ton: weight each class
    // by its mass and its particle surface.
    const ClassValues& fraction = class_fractions(run, cell, c.soil.soil_id);
    // The sum over all classes must be complete before the next loop can turn a weight into a
    // share.
    ClassValues weight{};
    double weight_sum = 0;
    for (int k = kClay; k <= kSand; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      weight[ku] = eroded * fraction[ku] * kClassProperties[ku].surface_factor;
      weight_sum += weight[ku];
    }

    for (int k = kClay; k <= kSand; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      const double leaving = checked_float(run, cell, "Impoundment sediment", "sediment_out",
                                           TERS(run, pond, k, upland_erosion, cell));
      c.runoff.sediment_yield[ku] =
          checked_float(run, cell, "Impoundment sediment", "sediment_yield",
                        static_cast<double>(c.runoff.sediment_yield[ku]) + leaving);
      c.runoff.impound_sediment[ku] =
          checked_float(run, cell, "Impoundment sediment", "impound_sediment",
                        static_cast<double>(c.runoff.impound_sediment[ku]) + leaving);
      // Assigned rather than added: this is the pond's own output, while the two cell fields above
      // gather all ponds.
      pond.sediment_out[ku] = static_cast<float>(leaving);

      const double class_eroded = eroded * fraction[ku];
      // Recovers the passing fraction from the tons TERS returned; the test avoids 0 / 0 when
      // nothing of the class eroded.
      const double pass_ratio = (class_eroded == 0 || leaving == 0) ? 0.0 : leaving / class_eroded;
      const double weight_share = weight_sum == 0 ? 0.0 : weight[ku] / weight_sum;
      // A class holding 0.6 of the weight and passing half of its mass releases 0.3 of the pond's
      // nitrogen share.
      result.n_leaving += weight_share * pass_ratio * n_share;
      result.p_leaving += weight_share * pass_ratio * p_share;
    }

    // May go below zero while ponds are subtracted; the correction waits until after the loop so
    // that it sees the full sum.
    c.area_not_terraced = static_cast<float>(static_cast<double>(c.area_not_terraced) - area);
    result.ponds.push_back(record);
    fill_impoundment_record(run.binary.cell_impoundment, record);
  }

  // Also runs when no pond was worked, and then adds 0.
  c.runoff.tot_N_within_cell =
      checked_float(run, cell, "Impoundment nutrients", "tot_N_within_cell",
                    static_cast<double>(c.runoff.tot_N_within_cell) + result.n_leaving);
  c.runoff.tot_P_within_cell =
      checked_float(run, cell, "Impoundment nutrients", "tot_P_within_cell",
                    static_cast<double>(c.runoff.tot_P_within_cell) + result.p_leaving);
  if (source_on) {
    run.binary.cell_source.put_real(src::kPondN, static_cast<float>(result.n_leaving));
    run.binary.cell_source.put_real(src::kPondP, static_cast<float>(result.p_leaving));
  }
  // Ponds that drain more than the cell leave a small unterraced strip; a
  // cell drained exactly by its ponds keeps 0.
  if (c.area_not_terraced < 0) c.area_not_terraced = kOverImpoundedArea;

  if (run.trace.c(kImpoundRoutine)) {
    run.trace.print("IMPOUND routine: \n");
    run.trace.print("   Input:  %d...col_number    %d...rec_cell\n", cell, rec_cell);
    run.trace.print("           %f...upland_eros   %f...impoundmt_area\n", upland_erosion,
                    total_impound_area);
    run.trace.print("   Output: %f...impound_N_leaving  %f...impound_P_leaving\n", result.n_leaving,
                    result.p_leaving);
  }
  return result;
}

// The parameter hides the namespace alias of the same name, but a name before :: is looked up only
// among namespaces and types, so pond::kArea still finds the layout.
void fill_impoundment_record(BinaryRecord<pond::kSize>& record, const PondRecord& pond) {
  record.put_real(pond::kAreaAsRead, pond.area_as_read);
  record.put_real(pond::kPipeAsRead, pond.pipe_as_read);
  if (!pond.worked) {
    record.put_real(pond::kPondPeakFlow, 0.0f);
    return;
  }
  record.put_real(pond::kArea, pond.area);
  record.put_real(pond::kPipe, pond.pipe);
  record.put_real(pond::kRunoff, static_cast<float>(pond.terh.runoff));
  record.put_real(pond::kPondVolume, static_cast<float>(pond.terh.pond_volume));
  record.put_real(pond::kPondDepth, static_cast<float>(pond.terh.pond_depth));
  record.put_real(pond::kShapeCoefficient, static_cast<float>(kPondShapeCoefficient));
  record.put_real(pond::kShapeExponent, static_cast<float>(kPondShapeExponent));
  record.put_real(pond::kOutletCoefficient, static_cast<float>(pond.terh.outlet_coeff));
  record.put_real(pond::kPondPeakFlow, static_cast<float>(pond.terh.pond_peak_flow));
}

}  // namespace stormcalc
