/*
 * Works on the runoff record of one cell in place. Point-source pounds are first added to the
 * soluble yields; the channel step then recomputes the bottom-entry part of them from the same
 * inputs and shields it from decay. It therefore has to run after the load step and with the same
 * duration, or the exempt pounds would not match what the yields contain. Attached nutrients take
 * a separate path that needs the cell's incoming, available and outgoing sediment by particle
 * class. With source accounting on, the steps also write their shares to the routed source record.
 */
#include "chemicals/channel_chemicals.h"

#include <algorithm>
#include <cmath>

#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/receiving_cell.h"
#include "run/record_layouts.h"
#include "run/run.h"

namespace stormcalc {

namespace {

namespace dep = layout::routed_source;

constexpr double kPoundsPerPpmCuFt = kWaterLbPerCuFt * 0.000001;  // lb per ft3 per ppm
constexpr double kMaxChannelReduction = 75.0;
constexpr int kComputedReduction = 1;

// Percent removed along a channel of the given type over t seconds.
NutrientTriple reduction_by_channel_type(int channel_indicator, double t) {
  switch (channel_indicator) {
    case 0:  // open water settles like a pond
      return {std::min(0.005 * t, 10.0), std::min(0.012 * t, 35.0), std::min(0.003 * t, 10.0)};
    case 1: {  // no discernible channel
      // One slope serves all three and only the offsets differ: at 10 s they give about 62.8, 41.8
      // and 24.2 percent.
      const double ln_t = std::log(t);
      return {72.1406 * ln_t - 103.2768, 72.1406 * ln_t - 124.2822, 72.1406 * ln_t - 141.8737};
    }
    case 4:
      return {0.047 * t + 25.53, 0.036 * t + 21.2, 0.033 * t + 15.95};
    // Every indicator other than 0, 1 and 4 ends here.
    default:
      return {0.028 * t + 16.69, 0.02 * t + 13.86, 0.018 * t + 10.43};
  }
}

// Loads of the cell's point sources that enter at the bottom of the cell.
NutrientTriple bottom_entry_loads(const COLLUMN_INFO& c, double duration) {
  NutrientTriple loads;
  for (const NONFEEDLOT_INFO& ps : c.point_sources) {
    // Sources entering at the top travel the whole channel, so they stay in the decaying part of
    // the load.
    if (ps.top_entry != 0) continue;
    loads.n += point_source_pounds(ps.discharge, ps.n_conc, duration);
    loads.p += point_source_pounds(ps.discharge, ps.p_conc, duration);
    loads.cod += point_source_pounds(ps.discharge, ps.cod_conc, duration);
  }
  return loads;
}

// What passes a decay of `percent` when `exempt` pounds take no part in it.
float reduced(float total, double percent, double exempt) {
  // With total 100, exempt 20 and 25 percent, 0.75 * 80 + 20 = 80 passes.
  return static_cast<float>((1.0 - percent / kPercent) * (total - exempt) + exempt);
}

}  // namespace

double point_source_pounds(double q, double ppm, double duration) {
  // Discharge times duration is cubic feet: 2 cfs over 3,600 s is 7,200 ft3, and at 5 ppm 36,000
  // ppm-ft3 go into the conversion.
  return q * ppm * duration * kPoundsPerPpmCuFt;
}

NutrientTriple point_source_load(Run& run, int cell, double duration) {
  COLLUMN_INFO& c = run.cell(cell);
  NutrientTriple loads;
  for (const NONFEEDLOT_INFO& ps : c.point_sources) {
    loads.n += point_source_pounds(ps.discharge, ps.n_conc, duration);
    loads.p += point_source_pounds(ps.discharge, ps.p_conc, duration);
    loads.cod += point_source_pounds(ps.discharge, ps.cod_conc, duration);
  }
  if (c.point_sources.empty()) return loads;
  if (run.switches.source_accounting) {
    auto& rec = run.binary.routed_source;
    rec.put_real(dep::kPointN, static_cast<float>(loads.n));
    rec.put_real(dep::kPointP, static_cast<float>(loads.p));
    rec.put_real(dep::kPointCod, static_cast<float>(loads.cod));
  }
  RUNOFF_INFO& ro = c.runoff;
  ro.soluble_n = static_cast<float>(ro.soluble_n + loads.n);
  ro.soluble_p = static_cast<float>(ro.soluble_p + loads.p);
  ro.soluble_cod = static_cast<float>(ro.soluble_cod + loads.cod);
  // The pound totals above hold for a cell of no area too; only the per-acre values need the
  // division.
  if (c.cell_area > 0) {
    ro.N_runoff = static_cast<float>(ro.N_runoff + loads.n / c.cell_area);
    ro.P_runoff = static_cast<float>(ro.P_runoff + loads.p / c.cell_area);
    ro.COD_runoff = static_cast<float>(ro.COD_runoff + loads.cod / c.cell_area);
  }
  return loads;
}

NutrientTriple channel_reduction_percent(const Run& run, int cell, double duration) {
  const CHANNEL_INFO& ch = run.cell(cell).channel;
  if (ch.decay_input_flag != kComputedReduction) return {ch.n_decay, ch.p_decay, ch.cod_decay};
  // For type 4 at 2,000 s the nitrogen formula gives 119.53, cut to 75 below; at 1,000 s its 72.53
  // stands.
  NutrientTriple pct = reduction_by_channel_type(ch.channel_indicator, duration);
  pct.n = std::min(pct.n, kMaxChannelReduction);
  pct.p = std::min(pct.p, kMaxChannelReduction);
  pct.cod = std::min(pct.cod, kMaxChannelReduction);
  return pct;
}

NutrientTriple channel_nutrient_reduction(Run& run, int cell, double duration) {
  COLLUMN_INFO& c = run.cell(cell);
  RUNOFF_INFO& ro = c.runoff;
  const NutrientTriple pct = channel_reduction_percent(run, cell, duration);
  const NutrientTriple ps = bottom_entry_loads(c, duration);
  // Has to come before the yields are reduced, since the removed pounds are a percentage of what
  // entered the channel.
  if (run.switches.source_accounting) {
    // Added to what the cell's ponds removed.
    auto& rec = run.binary.routed_source;
    auto add = [&rec](std::size_t offset, double percent, double total, double exempt) {
      rec.put_real(
          offset, static_cast<float>(rec.get_real(offset) + percent / kPercent * (total - exempt)));
    };
    add(dep::kSolubleNRemoved, pct.n, ro.soluble_n, ps.n);
    add(dep::kSolublePRemoved, pct.p, ro.soluble_p, ps.p);
    add(dep::kSolubleCodRemoved, pct.cod, ro.soluble_cod, ps.cod);
  }
  // The table column is optional: a null pointer skips the entries.
  if (ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell)) {
    t->nitrogen.decay_factor = static_cast<float>(pct.n);
    t->phosphorus.decay_factor = static_cast<float>(pct.p);
    t->cod.decay_factor = static_cast<float>(pct.cod);
  }
  if (!has_receiving_cell(c)) {
    // A sinkhole keeps its dissolved load.
    ro.soluble_n = ro.soluble_p = ro.soluble_cod = 0;
    return pct;
  }
  ro.soluble_n = reduced(ro.soluble_n, pct.n, ps.n);
  ro.soluble_p = reduced(ro.soluble_p, pct.p, ps.p);
  ro.soluble_cod = reduced(ro.soluble_cod, pct.cod, ps.cod);
  if (c.cell_area > 0) {
    const double a = c.cell_area;
    // The exempt pounds are divided by the area to match the per-acre totals.
    ro.N_runoff = reduced(ro.N_runoff, pct.n, ps.n / a);
    ro.P_runoff = reduced(ro.P_runoff, pct.p, ps.p / a);
    ro.COD_runoff = reduced(ro.COD_runoff, pct.cod, ps.cod / a);
  }
  return pct;
}

void attached_nutrient_routing(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  RUNOFF_INFO& ro = c.runoff;
  SedimentState& s = run.sediment;
  double surface = 0;
  for (int k = 1; k <= kParticleClasses; ++k) {
    s.sediment_in_tons[k] = (ro.sediment_in[k] + s.available[k]) / kPoundsPerTon;
    surface += s.sediment_in_tons[k] * kClassProperties[static_cast<std::size_t>(k)].surface_factor;
  }
  const double n_in = static_cast<double>(ro.attached_n) + ro.tot_N_within_cell;
  const double p_in = static_cast<double>(ro.attached_p) + ro.tot_P_within_cell;
  double n_out = 0, p_out = 0;
  for (int k = 1; k <= kParticleClasses; ++k) {
    const double t =
        s.sediment_in_tons[k] * kClassProperties[static_cast<std::size_t>(k)].surface_factor;
    // The weights sum to 1 when there is surface. Without any they are all 0, so no attached
    // nutrients leave.
    s.class_weight[k] = surface > 0 ? t / surface : 0.0;
    const double ratio =
        s.sediment_in_tons[k] != 0 ? ro.sediment_yield[k] / s.sediment_in_tons[k] : 0.0;
    // Weights of 0.6 and 0.4 with 50 and 100 percent of the sediment leaving pass 0.6 * 0.5 + 0.4
    // * 1 = 0.7 of the input.
    n_out += s.class_weight[k] * ratio * n_in;
    p_out += s.class_weight[k] * ratio * p_in;
  }
  if (!has_receiving_cell(c)) n_out = p_out = 0;  // a sinkhole keeps them
  ro.attached_n = static_cast<float>(n_out);
  ro.attached_p = static_cast<float>(p_out);
  // Follows the sinkhole test, so a sinkhole records its whole input as kept.
  if (run.switches.source_accounting) {
    run.binary.routed_source.put_real(dep::kAttachedNKept, static_cast<float>(n_in - n_out));
    run.binary.routed_source.put_real(dep::kAttachedPKept, static_cast<float>(p_in - p_out));
  }
}

}  // namespace stormcalc
