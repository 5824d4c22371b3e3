#include "model/loops.h"

#include <cstddef>

#include "chemicals/feedlot.h"
#include "chemicals/nutrients.h"
#include "chemicals/pesticid.h"
#include "erosion/cell_prep.h"
#include "erosion/upland_erosion.h"
#include "hydrology/impound.h"
#include "hydrology/overland_duration.h"
#include "hydrology/runoff.h"
#include "routing/receiving_cells.h"
#include "run/binary_files.h"
#include "run/checked_value.h"
#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/record_layouts.h"
#include "run/run.h"

namespace stormcalc {

namespace {

// Loop 1a works the unit plot: a slope length of one foot gives L = 1.
constexpr int kUnitSlopeLength = 1;
// A curve number of 100 sheds all the rain.
constexpr double kImperviousCurveNumber = 100.0;
constexpr const char* kRunoffCaller = "loop1a";

namespace hyd = layout::cell_hydrology;
namespace src = layout::cell_source;

// Runoff depth (inches) of a surface with curve number `cn`; an impervious
// surface sheds the whole storm without the curve-number equation.
double surface_runoff(Run& run, int cell, double cn) {
  const double rainfall = run.watershed.storm_rainfall;
  if (cn == kImperviousCurveNumber) return rainfall;
  float runoff = 0;
  curve_number_runoff(run, static_cast<float>(cn), run.watershed.storm_rainfall, cell,
                      kRunoffCaller, runoff);
  return runoff;
}

// The cell's runoff Q; an impervious cell also enters its runoff values in
// the cell hydrology record, as the runoff routine does for the others.
double cell_runoff(Run& run, int cell) {
  const double cn = run.cell(cell).management.curve_number;
  const double q = surface_runoff(run, cell, cn);
  if (cn == kImperviousCurveNumber && run.switches.binary_files != 0) {
    auto& rec = run.binary.cell_hydrology;
    rec.put_real(hyd::kRunoff, static_cast<float>(q));
    rec.put_real(hyd::kCurveNumber, static_cast<float>(cn));
    rec.put_real(hyd::kRainfall, run.watershed.storm_rainfall);
    rec.put_real(hyd::kRetention, 0.0f);
    rec.put_real(hyd::kNumerator, 0.0f);
    rec.put_real(hyd::kDenominator, 0.0f);
  }
  return q;
}

// Runoff of both surfaces of a prepared cell; stores Q as the cell's runoff.
struct CellRunoff {
  double bare = 0;  // inches, Qb from the bare-soil curve number
  double cell = 0;  // inches, Q
};

CellRunoff work_runoff(Run& run, int cell, const PreparedCell& prepared) {
  CellRunoff q;
  q.bare = surface_runoff(run, cell, prepared.bare_curve_number);
  q.cell = cell_runoff(run, cell);
  COLLUMN_INFO& c = run.cell(cell);
  if (run.switches.source_accounting) {
    run.binary.cell_source.put_real(src::kRunoffVolume, static_cast<float>(q.cell * c.cell_area));
  }
  c.runoff.runoff = static_cast<float>(q.cell);
  return q;
}

// Loop 1b step 11: gully erosion enters the cell's channel by particle class.
// Returns the cell's gully total in pounds.
double work_gullies(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  const bool b8 = run.trace.b(8);
  double total = 0;
  for (const GULLY_INFO& gully : c.gullies) {
    const double tons = gully.gully_erosion;
    const ClassValues& f = class_fractions(run, cell, gully.gully_soil_type, "gully soil type");
    if (b8) {
      run.trace.print("INTER: <FOUND A GULLY IN THIS CELL>\n");
      run.trace.print(" Gully Soil Type... %d\n\n", gully.gully_soil_type);
      run.trace.print(" Part Size  Fraction   Avail Sediment   Gully Erosion\n");
    }
    for (int k = 1; k <= kParticleClasses; ++k) {
      const double pounds = tons * f[k] * kPoundsPerTon;
      c.runoff.sediment_in[k] = static_cast<float>(c.runoff.sediment_in[k] + pounds);
      if (run.switches.source_accounting) {
        auto& rec = run.binary.cell_source;
        rec.put_real(src::gully_sediment(k),
                     static_cast<float>(rec.get_real(src::gully_sediment(k)) + pounds));
      }
      run.watershed_gully_erosion[k] =
          static_cast<float>(run.watershed_gully_erosion[k] + tons * f[k]);
      if (b8) {
        run.trace.print("%d    %f      %f               %f\n", k, f[k],
                        static_cast<double>(c.runoff.sediment_in[k]),
                        static_cast<double>(run.watershed_gully_erosion[k]));
      }
    }
    total += tons * kPoundsPerTon;
    constexpr int kGullyTotal = kClassSlots;
    run.watershed_gully_erosion[kGullyTotal] =
        static_cast<float>(run.watershed_gully_erosion[kGullyTotal] + tons);
    if (b8) {
      run.trace.print("OUTPUT: Total Gully Erosion= %f\n",
                      static_cast<double>(run.watershed_gully_erosion[kGullyTotal]));
    }
  }
  return total;
}

// Area of the cell's ponds; a cell without a receiving cell impounds nothing.
double impounded_area(const COLLUMN_INFO& c) {
  if (c.rec_cell_position == 0) return 0;
  double area = 0;
  for (const IMPOUNDMENT_INFO& pond : c.impoundments) area += pond.impoundment_area;
  return area;
}

// What the later steps of loop 1b take from its first ones.
struct Loop1bCell {
  CellRunoff q;
  SlopeLengthResult erosion;
  double impounded_area = 0;  // acres
};

// Runoff, erosion with the slope-length factor and how long the cell's own
// runoff takes to reach its channel; the overland accumulators are then
// cleared, ready for routing.
Loop1bCell cell_water(Run& run, int i, const ReceivingMap& map) {
  const PreparedCell prepared = prepare_cell(run, i, CellLoop::k1b, map);
  COLLUMN_INFO& c = run.cell(i);
  Loop1bCell cell;
  cell.q = work_runoff(run, i, prepared);
  if (run.trace.c(32)) run.trace.print("%d ", i);
  cell.erosion = cell_erosion(run, i, cell.q.cell, cell.q.bare);
  c.routing.drainage_area = 0;
  c.routing.volume_in = 0;
  c.routing.volume_out = 0;
  if (run.watershed.hydrology_method == 1) {
    c.runoff.overland_duration =
        OVRLD(run, i, c.slope.ave_land_slope, c.slope.slope_length, c.management.surface_condition)
            .duration;
  } else {
    c.runoff.overland_duration = checked_float(run, i, "overland duration", "duration (seconds)",
                                               TR55(run, i).duration * kSecondsPerHour);
  }
  cell.impounded_area = impounded_area(c);
  return cell;
}

void record_cell_hydrology(Run& run, int i) {
  const COLLUMN_INFO& c = run.cell(i);
  auto& rec = run.binary.cell_hydrology;
  rec.put_int(hyd::kReceivingPosition, c.rec_cell_position);
  rec.put_int(hyd::kCellPosition, i);
  rec.put_int(hyd::kImpoundmentCount, c.impoundment_count);
  rec.put_int(hyd::kHydrologyMethod, run.watershed.hydrology_method);
  append_cell_hydrology(run);
}

// The sediment eroded from the cell and its gullies, and the nutrients
// attached to it; the impounded areas' share is set apart.
void cell_sediment(Run& run, int i, const Loop1bCell& cell) {
  COLLUMN_INFO& c = run.cell(i);
  RUNOFF_INFO& ro = c.runoff;
  const double a = c.cell_area;
  const bool b8 = run.trace.b(8);
  if (b8) {
    run.trace.print("****\n");
    run.trace.print("1.10 CALCULATE SEDIMENT INFORMATION...Col %d:\n", i);
  }
  ro.eroded_sediment = checked_float(run, i, "upland erosion", "eroded sediment (pounds)",
                                     cell.erosion.erosion * a * kPoundsPerTon);
  if (b8) {
    run.trace.print("INPUTS: Total Eroded Sediment from Cell %f\n",
                    static_cast<double>(ro.eroded_sediment));
  }
  const double gully_total = work_gullies(run, i);
  const CalcSedResult attached = calc_sed(run, i, gully_total);
  ro.impound_attached_n = static_cast<float>(cell.impounded_area / a * attached.ovrlnd_n);
  ro.impound_attached_p = static_cast<float>(cell.impounded_area / a * attached.ovrlnd_p);
  if (run.switches.source_accounting) {
    auto& source = run.binary.cell_source;
    source.put_real(src::kOverlandNNotImpounded,
                    static_cast<float>(attached.ovrlnd_n - ro.impound_attached_n));
    source.put_real(src::kOverlandPNotImpounded,
                    static_cast<float>(attached.ovrlnd_p - ro.impound_attached_p));
    source.put_real(src::kGullyN, static_cast<float>(ro.tot_N_within_cell - attached.ovrlnd_n));
    source.put_real(src::kGullyP, static_cast<float>(ro.tot_P_within_cell - attached.ovrlnd_p));
  }
  ro.tot_N_within_cell -= ro.impound_attached_n;
  ro.tot_P_within_cell -= ro.impound_attached_p;
}

// Soluble nutrients and COD in the runoff, per acre and as the cell's yield.
void soluble_yields(Run& run, int i, double runoff) {
  COLLUMN_INFO& c = run.cell(i);
  RUNOFF_INFO& ro = c.runoff;
  const double a = c.cell_area;
  const SoilNutrResult nutr = soil_nutr(run, i, runoff);
  const bool b6 = run.trace.b(6);
  if (b6) {
    run.trace.print("Nitrogen RO= %f lbs/acre Phosphorus RO= %f lbs/acre\n", nutr.n_runoff,
                    nutr.p_runoff);
  }
  ro.N_runoff = static_cast<float>(nutr.n_runoff);
  ro.P_runoff = static_cast<float>(nutr.p_runoff);
  const double cod_per_acre =
      c.management.cod_factor * runoff * kWaterLbPerAcreInch / kPartsPerMillion;
  ro.COD_runoff = static_cast<float>(cod_per_acre);
  if (b6) {
    run.trace.print(
        "OUTPUT:nitrogen runoff %f(kg/ha)  phos. runoff %f(kg/ha) cod runoff %f(kg/ha)\n\n",
        static_cast<double>(ro.N_runoff), static_cast<double>(ro.P_runoff),
        static_cast<double>(ro.COD_runoff));
    run.trace.print("****\n");
    run.trace.print("1.12 SOLUBLE NUTRIENT YIELD...Col %d:\n", i);
  }
  ro.soluble_n = static_cast<float>(a * ro.N_runoff);
  ro.soluble_p = static_cast<float>(a * ro.P_runoff);
  ro.soluble_cod = static_cast<float>(c.management.cod_factor * runoff * kWaterLbPerAcreInch * a /
                                      kPartsPerMillion);
}

// The cell's ponds, and the soluble loads of the area they drain.
void cell_ponds(Run& run, int i, const Loop1bCell& cell) {
  COLLUMN_INFO& c = run.cell(i);
  RUNOFF_INFO& ro = c.runoff;
  const ImpoundResult ponds =
      IMPOUND(run, i, c.rec_cell_position, cell.erosion.erosion, cell.impounded_area);
  // Every pond has its record after the cell's, a sinkhole cell's unworked
  // ponds included, so that a reader can count them from impoundment_count.
  if (run.switches.binary_files != 0) {
    for (const PondRecord& pond : ponds.ponds) {
      fill_impoundment_record(run.binary.cell_impoundment, pond);
      append_cell_impoundment(run);
    }
  }
  ro.impound_soluble_n = static_cast<float>(ro.N_runoff * cell.impounded_area);
  ro.impound_soluble_p = static_cast<float>(ro.P_runoff * cell.impounded_area);
  ro.impound_soluble_cod = static_cast<float>(ro.COD_runoff * cell.impounded_area);
}

// The cell source record's soluble and upland sediment entries, once the
// ponds are worked.
void record_cell_loads(Run& run, int i, const Loop1bCell& cell) {
  const COLLUMN_INFO& c = run.cell(i);
  const RUNOFF_INFO& ro = c.runoff;
  const double a = c.cell_area;
  auto& source = run.binary.cell_source;
  for (std::size_t offset : src::kSolubleShares) {
    source.put_real(offset, static_cast<float>(source.get_real(offset) *
                                               static_cast<double>(c.area_not_terraced)));
  }
  source.put_real(src::kSolubleCod, ro.soluble_cod);
  // Upland sediment by class: what passes the ponds plus the unimpounded
  // share of the cell's own erosion.
  const double unimpounded = (a - cell.impounded_area) / a * ro.eroded_sediment;
  const ClassValues& f = class_fractions(run, i, c.soil.soil_id);
  for (int k = 1; k <= kParticleClasses; ++k) {
    source.put_real(
        src::upland_sediment(k),
        static_cast<float>(ro.impound_sediment[k] * kPoundsPerTon + unimpounded * f[k]));
  }
}

// The record is complete: written, then empty for the next cell.
void close_cell_source(Run& run, const COLLUMN_INFO& c) {
  auto& source = run.binary.cell_source;
  source.put_int(src::kColNumber, c.col_number);
  source.put_int(src::kCellDivision, c.cell_division);
  source.put_int(src::kRecCell, c.rec_cell);
  source.put_int(src::kRecCellDivision, c.rec_cell_division);
  source.put_int(src::kFlowDirection, c.flow_direction);
  append_cell_source(run);
}

void loop_1b_cell(Run& run, int i, const ReceivingMap& map) {
  const bool accounting = run.switches.source_accounting;
  const Loop1bCell cell = cell_water(run, i, map);
  if (run.switches.binary_files != 0) record_cell_hydrology(run, i);
  cell_sediment(run, i, cell);
  soluble_yields(run, i, cell.q.cell);
  cell_ponds(run, i, cell);
  if (accounting) record_cell_loads(run, i, cell);

  COLLUMN_INFO& c = run.cell(i);
  PNTSRC(run, i, c.rec_cell_position);
  if (run.pesticide && c.pesticide.application_rate > 0) {
    PESTICIDE(run, c.soil.soil_id, run.watershed.storm_rainfall, cell.q.cell,
              c.runoff.eroded_sediment, c.cell_area, c.pesticide, *run.pesticide, i);
    if (run.switches.pesticide_files != 0) append_cell_pesticide(run);
  }
  if (accounting) close_cell_source(run, c);
}

}  // namespace

void overland_walk(Run& run, int cell, const ReceivingMap& map, double runoff, double bare_runoff) {
  const int n = run.num_cells;
  const double area = run.cell(cell).cell_area;
  int j = cell;
  for (int step = 0; step < n; ++step) {
    map.map(run, j);
    const int r = run.cell(j).rec_cell_position;
    if (r > n) run.trace.print("%d", j);
    if (r == 0 || r == j) break;
    const bool overland = run.cell(j).channel.channel_indicator == 1;
    if (overland) {
      ROUTING_INFO& below = run.cell(r).routing;
      below.drainage_area = static_cast<float>(below.drainage_area + area);
      below.volume_in += runoff * area;
      below.volume_out += bare_runoff * area;
    }
    if (!overland || r > n) break;
    j = r;
  }
}

void loop_1a(Run& run) {
  loop_1a(run, ReceivingMap(run));
}

void loop_1b(Run& run) {
  loop_1b(run, ReceivingMap(run));
}

void loop_1a(Run& run, const ReceivingMap& map) {
  const WATERSHED_INFO& ws = run.watershed;
  for (int i = 1; i <= run.num_cells; ++i) {
    const PreparedCell prepared = prepare_cell(run, i, CellLoop::k1a, map);
    COLLUMN_INFO& c = run.cell(i);
    const Xeros1Result unit =
        xeros1(run, c.slope.slope_shp_code, c.slope.ave_land_slope, kUnitSlopeLength, ws.storm_ei,
               c.soil.soils_erod_fact, c.management.c_factor, c.management.p_factor);
    c.runoff.eroded_sediment =
        checked_float(run, i, "unit-plot erosion", "eroded sediment (pounds)",
                      c.cell_area * unit.upland_erosion * kPoundsPerTon);
    const CellRunoff q = work_runoff(run, i, prepared);
    overland_walk(run, i, map, q.cell, q.bare);
    restore_land_slope(run, i, prepared);
  }
}

void loop_1b(Run& run, const ReceivingMap& map) {
  for (int i = 1; i <= run.num_cells; ++i) loop_1b_cell(run, i, map);
}

}  // namespace stormcalc
