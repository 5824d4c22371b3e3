#include "chemicals/feedlot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "hydrology/overland_duration.h"
#include "hydrology/runoff.h"
#include "run/checked_value.h"
#include "run/constants.h"
#include "run/record_layouts.h"
#include "run/run.h"

namespace stormcalc {

namespace {

constexpr int kFeedlotRoutine = 19;  // routine-trace switch of FEEDLOT and PNTSRC

// The cell source record takes the cell's feedlot sums.
namespace src = layout::cell_source;

// Pounds of COD per ppm x acre-inch / 10^6, rounded as the rating was calibrated.
constexpr double kRatingLoadFactor = 0.2265;

// Runoff depth (inches) of one feedlot surface.
double surface_runoff(Run& run, float curve_number, double rainfall, int cell, const char* label) {
  float runoff = 0;
  curve_number_runoff(run, curve_number, static_cast<float>(rainfall), cell, label, runoff);
  return runoff;
}

double bounded_percent(double value) {
  return std::clamp(value, 0.0, kPercent);
}

// Area factor: the weighted factor of the lot's sub-areas per acre of lot,
// at most 100. A lot of no area has no factor (nothing of the lot's own
// concentrations reaches the runoff).
double area_factor(double weighted_sum, double lot_area) {
  if (!(lot_area > 0)) return 0.0;
  return std::min(weighted_sum / lot_area, kPercent);
}

// 1. Runoff volumes of the lot, the upslope area (with the roofed area,
//    whose runoff is the whole rainfall) and the adjacent area.
void runoff_volumes(Run& run, double rainfall, const FEEDLOT_INFO& lot, int cell,
                    FeedlotResult& r) {
  r.lot_runoff = surface_runoff(run, lot.area1_cn, rainfall, cell, "Feedlot Area 1") *
                 static_cast<double>(lot.area1);
  for (int k = 0; k < kFeedlotAreaParts; ++k) {
    if (lot.upslope_cn[k] != 0) {
      r.upslope_runoff += surface_runoff(run, lot.upslope_cn[k], rainfall, cell, "Feedlot Area 2") *
                          static_cast<double>(lot.upslope_area[k]);
    }
  }
  r.upslope_runoff += rainfall * static_cast<double>(lot.roofed_area);
  for (int k = 0; k < kFeedlotAreaParts; ++k) {
    if (lot.adjacent_cn[k] != 0) {
      r.adjacent_runoff +=
          surface_runoff(run, lot.adjacent_cn[k], rainfall, cell, "Feedlot Area 3") *
          static_cast<double>(lot.adjacent_area[k]);
    }
  }
}

// 2. Travel times through the buffers below the lot, up to the first
//    buffer left blank (surface condition 0).
void buffer_times(Run& run, const FEEDLOT_INFO& lot, int cell, FeedlotResult& r) {
  for (int k = 0; k < kFeedlotBuffers; ++k) {
    float condition = lot.buffer_surface_condition[k];
    if (condition == 0) break;
    if (condition == kPavedBufferInput) condition = kPavedSurfaceCondition;
    const OverlandFlow flow =
        OVRLD(run, cell, lot.buffer_slope[k], lot.buffer_slope_length[k], condition);
    if (condition == kPavedSurfaceCondition) {
      r.time_paved += flow.duration;
    } else {
      r.time_vegetated += flow.duration;
    }
  }
}

// 3. Removal percentages; those given as 0 or less follow from the time
//    spent in the buffers. A buffer with no (or a negative) travel time
//    removes nothing. 4. What passes both kinds of buffer.
void buffer_removal(const FEEDLOT_INFO& lot, FeedlotResult& r) {
  r.veg_n = lot.veg_removal_n;
  r.veg_p = lot.veg_removal_p;
  r.veg_cod = lot.veg_removal_cod;
  r.paved_n = lot.paved_removal_n;
  r.paved_p = lot.paved_removal_p;
  r.paved_cod = lot.paved_removal_cod;
  if (!(r.time_vegetated > 0)) {
    r.veg_n = r.veg_p = r.veg_cod = 0;
  } else {
    const double log_time = std::log10(r.time_vegetated);
    if (r.veg_cod <= 0) r.veg_cod = 42.8 * log_time - 27.9;
    if (r.veg_p <= 0) r.veg_p = 50.5 * log_time - 49.3;
    if (r.veg_n <= 0) r.veg_n = 42.3 * log_time - 16.8;
  }
  if (r.time_paved > 0) {
    if (r.paved_cod <= 0) r.paved_cod = 0.33 * r.time_paved + 15.95;
    if (r.paved_p <= 0) r.paved_p = 0.36 * r.time_paved - 21.2;
    if (r.paved_n <= 0) r.paved_n = 0.047 * r.time_paved + 25.5;
  }
  r.veg_n = bounded_percent(r.veg_n);
  r.veg_p = bounded_percent(r.veg_p);
  r.veg_cod = bounded_percent(r.veg_cod);
  r.paved_n = bounded_percent(r.paved_n);
  r.paved_p = bounded_percent(r.paved_p);
  r.paved_cod = bounded_percent(r.paved_cod);

  r.pass_n = (1 - r.paved_n / kPercent) * (1 - r.veg_n / kPercent);
  r.pass_p = (1 - r.paved_p / kPercent) * (1 - r.veg_p / kPercent);
  r.pass_cod = (1 - r.paved_cod / kPercent) * (1 - r.veg_cod / kPercent);
}

// 5. Area factors of the lot's sub-areas, up to the first one left blank.
void area_factors(const FEEDLOT_INFO& lot, FeedlotResult& r) {
  double sum_n = 0, sum_p = 0, sum_cod = 0;
  for (int k = 0; k < kFeedlotBuffers; ++k) {
    const double a = lot.factor_area[k];
    if (a <= 0) break;
    sum_n += a * lot.factor_n[k];
    sum_p += a * lot.factor_p[k];
    sum_cod += a * lot.factor_cod[k];
  }
  r.factor_n = area_factor(sum_n, lot.area1);
  r.factor_p = area_factor(sum_p, lot.area1);
  r.factor_cod = area_factor(sum_cod, lot.area1);
}

// 6. A lot yielding more than the mixing volume takes up that much of the
//    upslope runoff; the rest runs past as excess. An upslope area yielding
//    less than the mixing volume mixes all it has: no more water mixes than
//    exists, and the excess is never negative.
void mix_upslope(FeedlotResult& r) {
  if (r.lot_runoff > kMixingVolume) {
    const double mixing = std::min(r.upslope_runoff, kMixingVolume);
    r.mixed_volume = r.lot_runoff + mixing;
    r.excess_volume = r.upslope_runoff - mixing;
  } else {
    r.mixed_volume = r.lot_runoff + r.upslope_runoff;
    r.excess_volume = 0;
  }
  r.total_volume = r.mixed_volume + r.excess_volume + r.adjacent_runoff;
}

// 7. Loads, ppm x acre-inch. The lot's concentrations are kept per 100 in
//    the record from here on. 8. Concentrations of the outflow (none when
//    nothing runs off) and masses.
void loads(FEEDLOT_INFO& lot, FeedlotResult& r) {
  lot.n_conc = static_cast<float>(lot.n_conc / kPercent);
  lot.p_conc = static_cast<float>(lot.p_conc / kPercent);
  lot.cod_conc = static_cast<float>(lot.cod_conc / kPercent);
  r.load_n = (r.mixed_volume * r.factor_n * lot.n_conc + r.excess_volume * kBackgroundNitrogenPpm) *
                 r.pass_n +
             r.adjacent_runoff * kBackgroundNitrogenPpm;
  r.load_p =
      (r.mixed_volume * r.factor_p * lot.p_conc + r.excess_volume * kBackgroundPhosphorusPpm) *
          r.pass_p +
      r.adjacent_runoff * kBackgroundPhosphorusPpm;
  r.load_cod =
      (r.mixed_volume * r.factor_cod * lot.cod_conc + r.excess_volume * kBackgroundCodPpm) *
          r.pass_cod +
      r.adjacent_runoff * kBackgroundCodPpm;

  if (r.total_volume != 0) {
    r.conc_n = r.load_n / r.total_volume;
    r.conc_p = r.load_p / r.total_volume;
    r.conc_cod = r.load_cod / r.total_volume;
  }
  r.mass_n = r.load_n * kWaterLbPerAcreInch / kPartsPerMillion;
  r.mass_p = r.load_p * kWaterLbPerAcreInch / kPartsPerMillion;
  r.mass_cod = r.load_cod * kWaterLbPerAcreInch / kPartsPerMillion;
}

// 9. Pollution rating from the COD that the mixed runoff carries past the
//    buffers (the lot's COD concentration once more per 100).
void pollution_rating(Run& run, FEEDLOT_INFO& lot, int cell, FeedlotResult& r) {
  lot.cod_conc = static_cast<float>(lot.cod_conc / kPercent);
  r.rating_term = r.factor_cod * lot.cod_conc * r.pass_cod * r.mixed_volume * kRatingLoadFactor;
  require_finite(run, cell, "Feedlot rating", "COD rating term", r.rating_term);
  if (r.rating_term > 0) {
    const double rating =
        ((std::log10(r.rating_term) - 2) / 3) * (0.1 * std::log10(r.total_volume) + 0.8) * kPercent;
    if (std::isnan(rating)) {
      stop_on_bad_value(run, cell, "Feedlot rating", "total runoff volume (acre-inches)",
                        r.total_volume);
    }
    r.rating = rating > 0 ? static_cast<int>(std::min(rating, static_cast<double>(INT_MAX))) : 0;
  }
}

// 10. Results into the feedlot's record.
void record_feedlot(Run& run, const FeedlotResult& r, FEEDLOT_INFO& lot, int cell) {
  lot.feedlot_number = r.number;
  lot.out_n_conc = checked_float(run, cell, "Feedlot outflow", "nitrogen concentration", r.conc_n);
  lot.out_p_conc =
      checked_float(run, cell, "Feedlot outflow", "phosphorus concentration", r.conc_p);
  lot.out_cod_conc = checked_float(run, cell, "Feedlot outflow", "COD concentration", r.conc_cod);
  lot.n_mass = checked_float(run, cell, "Feedlot outflow", "nitrogen mass", r.mass_n);
  lot.p_mass = checked_float(run, cell, "Feedlot outflow", "phosphorus mass", r.mass_p);
  lot.cod_mass = checked_float(run, cell, "Feedlot outflow", "COD mass", r.mass_cod);
  lot.rating = r.rating;
}

void trace_feedlot(const Trace& t, const FeedlotResult& r, double rainfall, int cell) {
  t.print("FEEDLOT routine: \n");
  t.print("   Input:  %d...col_number    %d...feedlot_number \n", cell, r.number);
  t.print("           %f...rainfall \n", rainfall);
  t.print("   Output: %f...feedlot_N     %f...feedlot_P\n", r.mass_n, r.mass_p);
  t.print("           %f...feedlot_COD\n", r.mass_cod);
}

}  // namespace

FeedlotResult FEEDLOT(Run& run, int number, double rainfall, FEEDLOT_INFO& lot, int cell) {
  FeedlotResult r;
  r.number = number;
  runoff_volumes(run, rainfall, lot, cell, r);
  buffer_times(run, lot, cell, r);
  buffer_removal(lot, r);
  area_factors(lot, r);
  mix_upslope(r);
  loads(lot, r);
  pollution_rating(run, lot, cell, r);
  record_feedlot(run, r, lot, cell);
  if (run.trace.c(kFeedlotRoutine)) trace_feedlot(run.trace, r, rainfall, cell);
  return r;
}

PntsrcResult PNTSRC(Run& run, int cell, int rec_cell) {
  PntsrcResult result;
  COLLUMN_INFO& c = run.cell(cell);
  if (!c.feedlots.empty() && !(c.cell_area > 0)) {
    stop_on_bad_value(run, cell, "Feedlot loads per acre", "cell_area (acres)", c.cell_area);
  }
  const double rainfall = run.watershed.storm_rainfall;
  const double area = c.cell_area;
  RUNOFF_INFO& ro = c.runoff;
  int number = 0;
  for (FEEDLOT_INFO& lot : c.feedlots) {
    FeedlotResult r = FEEDLOT(run, ++number, rainfall, lot, cell);
    ro.N_runoff = checked_float(run, cell, "Feedlot loads", "N_runoff",
                                static_cast<double>(ro.N_runoff) + r.mass_n / area);
    ro.P_runoff = checked_float(run, cell, "Feedlot loads", "P_runoff",
                                static_cast<double>(ro.P_runoff) + r.mass_p / area);
    ro.COD_runoff = checked_float(run, cell, "Feedlot loads", "COD_runoff",
                                  static_cast<double>(ro.COD_runoff) + r.mass_cod / area);
    if (rec_cell > 0) {
      ro.soluble_n = checked_float(run, cell, "Feedlot loads", "soluble_n",
                                   static_cast<double>(ro.soluble_n) + r.mass_n);
      ro.soluble_p = checked_float(run, cell, "Feedlot loads", "soluble_p",
                                   static_cast<double>(ro.soluble_p) + r.mass_p);
      ro.soluble_cod = checked_float(run, cell, "Feedlot loads", "soluble_cod",
                                     static_cast<double>(ro.soluble_cod) + r.mass_cod);
    }
    result.n += r.mass_n;
    result.p += r.mass_p;
    result.cod += r.mass_cod;
    result.feedlots.push_back(r);
  }
  if (c.feedlots.size() > 1) {
    c.feedlot_totals = FEEDLOT_TOTALS{static_cast<float>(result.n), static_cast<float>(result.p),
                                      static_cast<float>(result.cod)};
  }
  if (run.switches.source_accounting) {
    run.binary.cell_source.put_real(src::kFeedlotN, static_cast<float>(result.n));
    run.binary.cell_source.put_real(src::kFeedlotP, static_cast<float>(result.p));
    run.binary.cell_source.put_real(src::kFeedlotCod, static_cast<float>(result.cod));
  }
  if (run.trace.c(kFeedlotRoutine)) {
    run.trace.print("PNTSRC routine: \n");
    run.trace.print("   Input:  %d...col_number    %d...rec_column \n", cell, rec_cell);
    run.trace.print("   Output: %f...psrc_N     %f...psrc_P\n", result.n, result.p);
    run.trace.print("           %f...psrc_COD\n", result.cod);
  }
  return result;
}

}  // namespace stormcalc
