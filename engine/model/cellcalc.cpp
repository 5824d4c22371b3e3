/*
 * Routes one cell's water, sediment, nutrients and pesticide through its channel. The cell's
 * hydrograph is built first, and the later steps take their flows and durations from it. Ponds
 * then reduce the dissolved nutrients, the channel reduces them further, and sediment is moved one
 * time increment after another before the attached nutrients and the pesticide are routed. The
 * steps share state through the cell's record, run.sediment and the output records in run.binary,
 * so their order matters: a record is filled piecemeal along the way and appended near the end.
 */
#include "model/cellcalc.h"

#include <algorithm>

#include "chemicals/channel_chemicals.h"
#include "chemicals/pesticid.h"
#include "erosion/initial_sediment.h"
#include "erosion/transport.h"
#include "hydrology/increments.h"
#include "run/binary_files.h"
#include "run/checked_value.h"
#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/receiving_cell.h"
#include "run/record_layouts.h"
#include "run/run.h"

namespace stormcalc {

namespace {

namespace hyr = layout::routed_hydrology;
namespace dep = layout::routed_source;

// Ponds hold back part of the dissolved nutrients of the impounded area.
void trap_in_ponds(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  RUNOFF_INFO& ro = c.runoff;
  double total_area = 0;
  for (const IMPOUNDMENT_INFO& pond : c.impoundments) total_area += pond.impoundment_area;
  // Written as a negated test so that a NaN total leaves here too; past this point the total is a
  // safe divisor.
  if (!(total_area > 0)) return;
  double removed_n = 0, removed_p = 0, removed_cod = 0;
  for (const IMPOUNDMENT_INFO& pond : c.impoundments) {
    // Ponds share the impounded load by area: with areas 10 and 30 the shares are 0.25 and 0.75.
    const double share = pond.impoundment_area / total_area;
    const PondRemoval pct = pond_removal_percent(pond.pond_duration);
    const double n = share * ro.impound_soluble_n * pct.n / kPercent;
    const double p = share * ro.impound_soluble_p * pct.p / kPercent;
    const double cod = share * ro.impound_soluble_cod * pct.cod / kPercent;
    // Only the cell's soluble totals shrink. The impound_soluble values stay as they were, so each
    // pond's removal is figured from the same load and does not depend on the order of the ponds.
    ro.soluble_n = static_cast<float>(ro.soluble_n - n);
    ro.soluble_p = static_cast<float>(ro.soluble_p - p);
    ro.soluble_cod = static_cast<float>(ro.soluble_cod - cod);
    removed_n += n;
    removed_p += p;
    removed_cod += cod;
  }
  if (run.switches.source_accounting) {
    // The channel reduction adds what it removes to these.
    auto& rec = run.binary.routed_source;
    rec.put_real(dep::kImpoundedN, ro.impound_soluble_n);
    rec.put_real(dep::kImpoundedP, ro.impound_soluble_p);
    rec.put_real(dep::kSolubleNRemoved, static_cast<float>(removed_n));
    rec.put_real(dep::kSolublePRemoved, static_cast<float>(removed_p));
    rec.put_real(dep::kSolubleCodRemoved, static_cast<float>(removed_cod));
  }
}

// What the channel of the cell eroded (d_k > 0) or deposited, by class.
void record_deposition(Run& run, int cell) {
  const RUNOFF_INFO& ro = run.cell(cell).runoff;
  const SedimentState& s = run.sediment;
  auto& rec = run.binary.routed_source;
  for (int k = 1; k <= kParticleClasses; ++k) {
    // Compares what leaves with what arrived plus what the cell had available. With 3 arriving and
    // 1 available, a yield of 5 gives d = 1, recorded as erosion 1 and deposition 0; a yield of 2
    // gives d = -2, recorded as erosion 0 and deposition 2.
    const double d = s.yield[k] - (ro.sediment_in[k] + s.available[k]);
    rec.put_real(dep::channel_erosion(k), d > 0 ? static_cast<float>(d) : 0.0f);
    rec.put_real(dep::deposition(k), d > 0 ? 0.0f : static_cast<float>(-d));
  }
}

// The hydrograph values of the cell's column of the water table.
void enter_water_column(Run& run, int cell, const CellHydrograph& h) {
  WaterTableColumn* w = run.verification.water_column(run.trace.a(1), cell);
  if (w == nullptr) return;
  const ROUTING_INFO& r = run.cell(cell).routing;
  w->drainage_area = h.area_below;
  w->peak_discharge = h.flow_below;
  w->runoff_depth = h.runoff_out;
  w->time_to_peak = h.tp;
  w->time_to_base = h.duration;
  w->average_peak = (r.peak_in + h.flow_below) * 0.5f;
  // Mean of the volumes above and below, turned from inches of depth over an area into feet. Depth
  // 1 over area 120 above and depth 2 over 120 below give (120 + 240) / 24 = 15.
  w->average_runoff_volume =
      static_cast<float>((static_cast<double>(h.runoff_above) * h.area_above +
                          static_cast<double>(h.runoff_out) * h.area_below) /
                         (2 * kInchesPerFoot));
  w->peak_volume_share = static_cast<float>(run.watershed.rising_fraction * kPercent);
}

// Nitrogen, phosphorus and pesticide that arrived, dissolved and attached,
// as the chemical table's totals.
void enter_chemical_sums(Run& run, int cell) {
  ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell);
  if (t == nullptr) return;
  for (NutrientRows* rows : {&t->nitrogen, &t->phosphorus, &t->pesticide}) {
    rows->total_in = rows->dissolved_in + rows->attached_in;
  }
}

void trace_hydraulics(const Trace& t, int cell, int i, const ChannelHydraulics& h) {
  t.print("\n***********  Column #%d  Increment #%d ************\n", cell, i);
  t.print("Width: In=%f  Out=%f \n", h.width_in, h.width_out);
  t.print("Shear Stress: In=%f  Out=%f\n", h.shear_in, h.shear_out);
  t.print("Velocity: In=%f  Out=%f\n", h.velocity_in, h.velocity_out);
  t.print("Channel Depth Out = %f \n", h.depth_out);
}

// The pesticide arriving at the cell (its own included, as gathered by
// PREP_ROUTE) split between the water and the sediment that leave it.
void route_pesticide(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  PESTICIDE_INFO& pest = c.pesticide;
  if (!(pest.sediment_pest > 0 || pest.soluble_pest > 0)) return;
  // The arriving amounts are kept before the fields are overwritten with what leaves the cell.
  pest.sediment_pest_in = pest.sediment_pest;
  pest.soluble_pest_in = pest.soluble_pest;
  // A run without pesticide properties takes this path as well, which the dereference of
  // run.pesticide below relies on. No routed pesticide record is appended on this path.
  if (!has_receiving_cell(c) || !run.pesticide) {
    // A sinkhole keeps what reaches it.
    pest.sediment_pest = pest.soluble_pest = 0;
    return;
  }
  const double kd = run.pesticide->organic_carbon_sorption * kOrganicCarbonPerOrganicMatter *
                    c.soil.organic_matter;
  double sediment = 0;
  for (int k = 1; k <= kParticleClasses; ++k)
    sediment += c.runoff.sediment_yield[k] * kPoundsPerTon;
  const double area = c.routing.drainage_area;
  // A cell without drainage area gets a rate of zero instead of a division by zero.
  const double per_acre = area > 0 ? sediment / area : 0.0;
  double attached = pest.sediment_pest;
  double soluble = pest.soluble_pest;
  PESTICIDE_ROUTING(run, sediment, c.routing.volume_out, per_acre, kd, c.soil.soil_id, cell,
                    run.sediment.class_weight, attached, soluble);
  // At this point the cell's pesticide fields still hold the arriving amounts; the routed ones are
  // stored just after.
  if (run.switches.pesticide_files != 0) append_routed_pesticide(run);
  pest.sediment_pest =
      checked_float(run, cell, "pesticide routing", "attached pesticide (pounds)", attached);
  pest.soluble_pest =
      checked_float(run, cell, "pesticide routing", "soluble pesticide (pounds)", soluble);
}

}  // namespace

// Each percentage grows linearly with t up to its own cap. For t = 1000 the three are 5, 12 and 3;
// the first reaches its cap of 10 at t = 2000.
PondRemoval pond_removal_percent(double t) {
  return {std::min(0.005 * t, 10.0), std::min(0.012 * t, 35.0), std::min(0.003 * t, 10.0)};
}

void cellcalc(Run& run, int cell, bool from_outlet) {
  CellHydrograph work;
  cellcalc(run, cell, from_outlet, work);
}

// The caller owns `work`, which is filled here first and still holds the cell's hydrograph on
// return.
void cellcalc(Run& run, int cell, bool from_outlet, CellHydrograph& work) {
  build_hydrograph(run, cell, work);
  const CellHydrograph& h = work;
  COLLUMN_INFO& c = run.cell(cell);
  ROUTING_INFO& r = c.routing;

  if (SedimentTableColumn* t = run.verification.sediment_column(run.trace.a(2), cell)) {
    t->partitions = h.own_increments;
  }
  // Has to come before channel_nutrient_reduction: the ponds set the removed amounts in the source
  // record, and the channel then adds to them.
  trap_in_ponds(run, cell);
  enter_chemical_sums(run, cell);

  // The cell's runoff volume: the depth over the area below counts the water
  // arriving from upstream once (upstream point-source water is already in
  // the arriving volume), plus the water of the cell's own point sources.
  r.volume_out = static_cast<double>(r.drainage_area) * h.runoff_cell * kCuFtPerAcreInch +
                 h.bottom_point_volume;
  // For 40 acres, 0.5 inch of runoff and no point source of its own, the volume is 40 * 0.5 * 3630
  // = 72600 cubic feet. It is checked here, ahead of its use in pesticide routing and in the
  // hydrology record.
  require_finite(run, cell, "runoff volume", "volume out (cubic feet)", r.volume_out);

  point_source_load(run, cell, h.duration);

  int supply = 0;
  if (h.runoff_out > 0 && h.duration > 0) {
    channel_nutrient_reduction(run, cell, h.duration);
    supply = initial_sediment(run, cell, h.dt, h.duration, from_outlet);
  } else {
    // run.sediment is shared by the cells of a run, so a cell without runoff must clear it, or the
    // transport and deposition steps below would read another cell's values. The supply count
    // stays 0.
    run.sediment.clear_cell();
  }

  const bool hydraulics_trace = run.trace.b(3);
  const ChannelSection section(run, cell);
  ChannelTransport transport(run, cell);
  // What stays the same from increment to increment.
  TransportIncrement inc;
  inc.segment_length = c.channel.segment_length;
  inc.dt = h.dt;
  inc.supply_increments = supply;
  inc.own_increments = h.own_increments;
  inc.duration = h.duration;
  // Increments count from 1, so top and bottom need max_inc + 1 elements and element 0 is not read
  // here.
  for (int i = 1; i <= h.max_inc; ++i) {
    const float top = h.top[static_cast<std::size_t>(i)];
    const float bottom = h.bottom[static_cast<std::size_t>(i)];
    ChannelHydraulics hy;
    // An increment without outflow keeps the default hydraulics, but transport.step still runs for
    // it, so no increment is skipped.
    if (h.passes && bottom > 0) hy = section.at(top, bottom, hydraulics_trace);
    if (hydraulics_trace) trace_hydraulics(run.trace, cell, i, hy);
    inc.velocity = hy.velocity_out;
    inc.width = hy.width_out;
    inc.shear = hy.shear_out;
    inc.flow = bottom;
    inc.increment = i;
    inc.depth = hy.depth_out;
    transport.step(inc);
  }

  if (run.switches.source_accounting) record_deposition(run, cell);
  sediment_accounting(run, cell, from_outlet);
  // Stops a bad yield before route_pesticide sums the classes into pounds of sediment.
  for (int k = 1; k <= kParticleClasses; ++k) {
    require_finite(run, cell, "sediment transport", "sediment yield (tons)",
                   c.runoff.sediment_yield[k]);
  }
  attached_nutrient_routing(run, cell);
  route_pesticide(run, cell);

  enter_water_column(run, cell, h);
  if (run.switches.binary_files != 0) {
    run.binary.routed_hydrology.put_real(hyr::kVolumeOut, static_cast<float>(r.volume_out));
    append_routed_hydrology(run);
  }
  // Appended last, once the pond, channel and deposition values of this cell are in the record.
  if (run.switches.source_accounting) {
    auto& rec = run.binary.routed_source;
    rec.put_int(dep::kColNumber, c.col_number);
    rec.put_int(dep::kCellDivision, c.cell_division);
    append_routed_source(run);
  }
}

}  // namespace stormcalc
