#include "output/results.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "output/text_buffer.h"
#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/receiving_cell.h"
#include "run/run.h"

namespace stormcalc {

namespace {

constexpr double kPartsPerMillion = 1000000.0;
constexpr double kPercent = 100.0;
// Roughness read as 0.013 marks a cell whose leaving sediment is held to
// what it has available. Compared in the field's own single precision: the
// value as read.
constexpr float kCappedYieldMannings = 0.013f;
// Deposition percentages smaller than this are shown as none.
constexpr double kLeastDeposition = 0.5;

// `value` per unit of `area`; 0 for an area of 0 or less.
double per_area(double value, double area) {
  return area > 0 ? value / area : 0;
}

// Parts per million of runoff water for each pound per acre of a runoff depth
// `depth` (inches); 0 without runoff.
double concentration_factor(double depth) {
  return depth != 0 ? kPartsPerMillion / (depth * kCuFtPerAcreInch * kWaterLbPerCuFt) : 0;
}

double cell_sediment_yield(const COLLUMN_INFO& c) {
  double total = 0;
  for (int k = 1; k <= kParticleClasses; ++k) total += c.runoff.sediment_yield[k];
  return total;
}

// Pounds of sediment per pound of water in `cubic_feet` of runoff.
double sediment_concentration(double tons, double cubic_feet) {
  return per_area(tons * kPoundsPerTon, cubic_feet * kWaterLbPerCuFt);
}

// The cell's column of the sediment table: what arrives, what the cell's
// upland gives and what leaves, by class.
void enter_sediment_column(Run& run, int cell, const SoilLossCell& v) {
  SedimentTableColumn* t = run.verification.sediment_column(run.trace.a(2), cell);
  if (t == nullptr) return;
  const ROUTING_INFO& r = run.cell(cell).routing;
  for (int k = 1; k <= kClassTotal; ++k) {
    SedimentClassRows& rows = t->classes[static_cast<std::size_t>(k)];
    rows.upstream_amount = static_cast<float>(v.sediment_in[k]);
    rows.upstream_concentration =
        static_cast<float>(sediment_concentration(v.sediment_in[k], r.volume_in));
    rows.in_cell_sources = static_cast<float>(v.upland[k]);
    rows.downstream_amount = static_cast<float>(v.yield[k]);
    rows.downstream_concentration =
        static_cast<float>(sediment_concentration(v.yield[k], r.volume_out));
  }
}

// The cell's column of the chemical table: what the cell makes and what
// leaves it (the arriving values are entered during routing).
void enter_nutrient_column(Run& run, int cell, const NutrientCell& v) {
  ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell);
  if (t == nullptr) return;
  const COLLUMN_INFO& c = run.cell(cell);
  const RUNOFF_INFO& r = c.runoff;
  const double a = c.cell_area;
  auto fill = [](NutrientRows& rows, double dissolved_local, double attached_local,
                 double dissolved_out, double attached_out) {
    rows.dissolved_local = static_cast<float>(dissolved_local);
    rows.attached_local = static_cast<float>(attached_local);
    rows.total_local = static_cast<float>(dissolved_local + attached_local);
    rows.dissolved_out = static_cast<float>(dissolved_out);
    rows.attached_out = static_cast<float>(attached_out);
    rows.total_out = static_cast<float>(dissolved_out + attached_out);
  };
  fill(t->nitrogen, r.N_runoff * a, r.tot_N_within_cell, r.soluble_n, r.attached_n);
  fill(t->phosphorus, r.P_runoff * a, r.tot_P_within_cell, r.soluble_p, r.attached_p);
  // COD made in the cell, in the cell's own runoff; what leaves, in the
  // cell's outflow.
  t->cod.local_pounds = static_cast<float>(r.COD_runoff * a);
  t->cod.local_ppm = static_cast<float>(r.COD_runoff * concentration_factor(r.runoff));
  t->cod.out_pounds = r.soluble_cod;
  t->cod.out_ppm = static_cast<float>(v.cod_concentration);
}

void write_feedlot(Run& run, TextBuffer& out) {
  out.print("FEEDLOT\n");
  for (int i = 1; i <= run.num_cells; ++i) {
    const COLLUMN_INFO& c = run.cell(i);
    for (const FEEDLOT_INFO& f : c.feedlots) {
      run.trace.print_progress(i, " ... Feedlot Output Being Created          \r");
      out.print("%d %.3d %.3f %.3f %.3f %.3f %.3f %.3f %d\n", c.col_number, c.cell_division,
                f.out_n_conc, f.out_p_conc, f.out_cod_conc, f.n_mass, f.p_mass, f.cod_mass,
                f.rating);
      if (c.feedlot_totals) {
        const FEEDLOT_TOTALS& t = *c.feedlot_totals;
        out.print("TOTL %.2f %.2f %.2f\n", t.n_total, t.p_total, t.cod_total);
      }
    }
  }
  out.print("****\n");
}

void write_initial(Run& run, const OutletValues& o, TextBuffer& out) {
  out.print("INITIAL\n");
  run.trace.print("     ... Initial Output Being Created                \r");
  out.print("%s", run.watershed.watershed_id);
  const COLLUMN_INFO& c = run.cell(run.outlet_cell);
  const RUNOFF_INFO& r = c.runoff;
  const double a = o.drainage_area;
  const double cf = o.concentration_factor;
  out.print("%.2f %.2f %.2f %.2f %d %.3d %.2f %.2f %.2f\n", a, run.watershed.base_cell_area,
            run.watershed.storm_rainfall, run.watershed.storm_ei, c.col_number, c.cell_division,
            o.runoff_depth, c.routing.peak_out, run.outlet_sediment[kClassTotal]);
  out.print("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", per_area(r.attached_n, a),
            per_area(r.soluble_n, a), per_area(r.soluble_n, a) * cf, per_area(r.attached_p, a),
            per_area(r.soluble_p, a), per_area(r.soluble_p, a) * cf, per_area(r.soluble_cod, a),
            per_area(r.soluble_cod, a) * cf);
  out.print("****\n");
}

void write_sediment(Run& run, const OutletValues& o, TextBuffer& out) {
  out.print("SEDIMENT\n");
  const double a = o.drainage_area;
  const double total_yield = run.outlet_sediment[kClassTotal];
  // The routing adds upland erosion class by class only; the total is their
  // sum (a table total left at 0 would send every enrichment ratio to 0 and
  // the total delivery ratio past 100).
  double total_upland = 0;
  for (int k = 1; k <= kParticleClasses; ++k) total_upland += run.watershed_upland_erosion[k];
  for (int k = 1; k <= kClassTotal; ++k) {
    run.trace.print("   %d ... Sediment Output Being Created            \r", k);
    const double upland = k == kClassTotal ? total_upland : run.watershed_upland_erosion[k];
    const double gully = run.watershed_gully_erosion[k];
    const double yield = run.outlet_sediment[k];
    const double eroded = upland + gully;
    const double delivery = eroded != 0 ? yield / eroded * kPercent : 0;
    const double fraction = total_yield != 0 ? yield / total_yield : 0;
    const double enrichment =
        upland != 0 && total_upland != 0 ? fraction / (upland / total_upland) : 0;
    const double concentration = per_area(o.concentration_factor * yield * kPoundsPerTon, a);
    out.print("%7.2f %7.2f %3d %3d %7.2f %7.2f %7.2f\n", per_area(upland, a), per_area(gully, a),
              rnd(delivery), rnd(enrichment), concentration, per_area(yield, a), yield);
  }
  out.print("****\n");
}

void write_soil_loss(Run& run, TextBuffer& out, TextBuffer* gis) {
  out.print("SOIL_LOSS\n");
  if (gis != nullptr) gis->print("******* GIS SOIL LOSS OUTPUT *******\n");
  for (int i = 1; i <= run.num_cells; ++i) {
    run.trace.print_progress(i, " ... Soil Loss Output Being Created         \r");
    const SoilLossCell v = soil_loss_values(run, i);
    enter_sediment_column(run, i, v);
    const COLLUMN_INFO& c = run.cell(i);
    const ROUTING_INFO& r = c.routing;
    out.print("%2d %.3d %.2f %4.2f %4.2f %.2f %4.2f %.2f %5.1f\n", c.col_number, c.cell_division,
              r.drainage_area, c.runoff.runoff, v.depth_in, r.peak_in, v.depth_out, r.peak_out,
              v.upstream_share);
    for (int k = 1; k <= kClassTotal; ++k) {
      out.print("      %4.2f %6.2f %5.2f %6.2f %4d\n", v.erosion_rate[k], v.sediment_in[k],
                v.upland[k], v.yield[k], rnd(v.deposition[k]));
    }
    if (gis == nullptr) continue;
    const int t = kClassTotal;
    gis->print("%d %.3d %d %.2f %.2f %d %.2f %d %.1f %.2f %.2f %.2f %.2f %d\n", c.col_number,
               c.cell_division, rnd(r.drainage_area), per_area(v.volume_generated, c.cell_area),
               v.depth_in, rnd(r.peak_in), v.depth_out, rnd(r.peak_out), v.upstream_share,
               v.erosion_rate[t], v.sediment_in[t], v.upland[t], v.yield[t], rnd(v.deposition[t]));
  }
  out.print("****\n");
}

void write_nutrient(Run& run, TextBuffer& out, TextBuffer* gis) {
  out.print("NUTRIENT\n");
  if (gis != nullptr) gis->print("******* GIS NUTRIENT OUTPUT *******\n");
  for (int i = 1; i <= run.num_cells; ++i) {
    run.trace.print_progress(i, " ... Nutrient Output Being Created           \r");
    const COLLUMN_INFO& c = run.cell(i);
    const RUNOFF_INFO& r = c.runoff;
    const NutrientCell v = nutrient_values(run, i);
    run.outlet_sediment[kClassTotal] = static_cast<float>(v.sediment_total);
    enter_nutrient_column(run, i, v);
    out.print("%2d %.3d %.2f      %5.2f %5.2f    %5.2f %5.2f %6.2f\n", c.col_number,
              c.cell_division, c.routing.drainage_area, v.n_generated, v.n_attached, r.N_runoff,
              v.n_soluble, v.n_concentration);
    out.print("        %5.2f %5.2f    %5.2f %5.2f %5.2f         %6.2f %6.2f %6.2f\n", v.p_generated,
              v.p_attached, r.P_runoff, v.p_soluble, v.p_concentration, r.COD_runoff, v.cod_soluble,
              v.cod_concentration);
    if (gis == nullptr) continue;
    gis->print("%d %.3d %d %.2f %.2f %.2f %.2f %d %.2f %.2f %.2f %.2f %d %.2f %.2f %d\n",
               c.col_number, c.cell_division, rnd(c.routing.drainage_area), v.n_generated,
               v.n_attached, r.N_runoff, v.n_soluble, rnd(v.n_concentration), v.p_generated,
               v.p_attached, r.P_runoff, v.p_soluble, rnd(v.p_concentration), r.COD_runoff,
               v.cod_soluble, rnd(v.cod_concentration));
  }
  out.print("****\n");
}

// Each cell's concentrations use that cell's own runoff and sediment, not
// those of the last cell of the NUTRIENT section.
void write_pesticide(Run& run, TextBuffer& out) {
  out.print("PESTICIDE\n");
  int count = 0;
  for (int i = 1; i <= run.num_cells; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    PESTICIDE_INFO& p = c.pesticide;
    const double drained = c.routing.drainage_area;
    if (p.soluble_pest > 0) {
      run.trace.print_progress(" ", i, "...Pesticide Output Being Created              \r");
    }
    const NutrientCell own = nutrient_values(run, i);
    const double soluble_conc = per_area(p.soluble_pest * own.concentration_factor, drained);
    const double sediment_conc =
        own.sediment_total > 0 ? p.sediment_pest / (own.sediment_total * kPartsPerMillion) : 0;
    if (ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), i)) {
      // The pesticide values before they become per acre.
      NutrientRows& rows = t->pesticide;
      rows.dissolved_local = p.soluble_pesticide;
      rows.attached_local = p.attached_pesticide;
      rows.total_local = p.soluble_pesticide + p.attached_pesticide;
      rows.dissolved_out = p.soluble_pest;
      rows.attached_out = p.sediment_pest;
      rows.total_out = p.soluble_pest + p.sediment_pest;
    }
    if (c.cell_area > 0) {
      p.soluble_pesticide = static_cast<float>(p.soluble_pesticide / c.cell_area);
      p.attached_pesticide = static_cast<float>(p.attached_pesticide / c.cell_area);
    }
    if (drained > 0) {
      p.soluble_pest = static_cast<float>(p.soluble_pest / drained);
      p.sediment_pest = static_cast<float>(p.sediment_pest / drained);
    }
    if (p.soluble_pest == 0 && p.sediment_pest == 0) continue;
    if (++count == 1) {
      out.print("%d         %s \n", c.pesticide_indicator,
                run.pesticide ? run.pesticide->name.c_str() : "");
    }
    out.print("      %d %.3d %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f\n", c.col_number, c.cell_division,
              drained, p.soluble_pesticide, p.runoff_concentration, p.soluble_share, p.soluble_pest,
              soluble_conc);
    out.print("        %5.2f %5.2f %5.2f %5.2f %5.2f", p.attached_pesticide,
              p.enriched_concentration, p.attached_share, p.sediment_pest, sediment_conc);
    out.print("        %5.2f %5.2f\n", p.leached_pesticide, p.leached_share);
  }
  if (count == 0) out.print("0\n");
  out.print("****\n");
}

}  // namespace

int rnd(double x) {
  if (std::isnan(x)) return 0;
  const double whole = std::floor(x);
  const double rounded = x - whole >= 0.5 ? whole + 1 : whole;
  if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(rounded);
}

OutletValues outlet_values(Run& run) {
  const COLLUMN_INFO& c = run.cell(run.outlet_cell);
  OutletValues o;
  o.drainage_area = c.routing.drainage_area;
  o.runoff_depth = per_area(c.routing.volume_out / kCuFtPerAcreInch, o.drainage_area);
  o.concentration_factor = concentration_factor(o.runoff_depth);
  for (int k = 1; k <= kParticleClasses; ++k) run.outlet_sediment[k] = c.runoff.sediment_yield[k];
  run.outlet_sediment[kClassTotal] = static_cast<float>(cell_sediment_yield(c));
  return o;
}

SoilLossCell soil_loss_values(Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  const ROUTING_INFO& r = c.routing;
  const RUNOFF_INFO& ro = c.runoff;
  const double drained = r.drainage_area;
  const double a = c.cell_area;
  SoilLossCell v;

  // Runoff volumes in acre-inches.
  const double volume_in = r.volume_in / kCuFtPerAcreInch;
  v.volume_generated = (r.volume_out - r.volume_in) / kCuFtPerAcreInch;
  v.depth_in = drained > a ? volume_in / (drained - a) : 0;
  if (has_receiving_cell(c)) {
    const double volume_out = r.volume_out / kCuFtPerAcreInch;
    v.depth_out = per_area(volume_out, drained);
    v.upstream_share = volume_out > 0 ? volume_in * kPercent / volume_out : 0;
  }

  // The outlet-sediment array holds the cell's yield from here on.
  float* yield = run.outlet_sediment;
  double impounded_total = 0;
  for (int k = 1; k <= kParticleClasses; ++k) {
    v.sediment_in[k] = ro.sediment_in[k] / kPoundsPerTon;
    v.sediment_in[kClassTotal] += v.sediment_in[k];
    yield[k] = ro.sediment_yield[k];
    impounded_total += ro.impound_sediment[k];
  }
  yield[kClassTotal] = static_cast<float>(cell_sediment_yield(c));

  // A cell marked by its roughness passes on no more than it has.
  const bool capped = c.channel.chan_mannings == kCappedYieldMannings;
  const double eroded = ro.eroded_sediment;
  const double available_tons = eroded / kPoundsPerTon + v.sediment_in[kClassTotal];
  if (capped && available_tons < yield[kClassTotal]) {
    yield[kClassTotal] = static_cast<float>(available_tons);
  }

  const ClassValues& fraction = class_fractions(run, cell, c.soil.soil_id);
  for (int k = 1; k <= kClassTotal; ++k) {
    const double f = k == kClassTotal ? 1.0 : fraction[static_cast<std::size_t>(k)];
    const double impounded = k == kClassTotal ? impounded_total : ro.impound_sediment[k];
    v.available[k] = per_area(eroded * f * c.area_not_terraced, a) +
                     v.sediment_in[k] * kPoundsPerTon + impounded * kPoundsPerTon;
    v.leaving[k] = yield[k] * kPoundsPerTon;
    if (capped && v.leaving[k] >= v.available[k]) {
      v.leaving[k] = v.available[k];
      yield[k] = static_cast<float>(v.leaving[k] / kPoundsPerTon);
    }
    const double larger = std::max(v.available[k], v.leaving[k]);
    double deposition = larger != 0 ? (v.available[k] - v.leaving[k]) / larger * kPercent : 0;
    if (std::fabs(deposition) < kLeastDeposition) deposition = 0;
    v.deposition[k] = deposition;
    v.upland[k] = eroded * f / kPoundsPerTon;
    v.erosion_rate[k] = per_area(eroded, a * kPoundsPerTon) * f;
    v.yield[k] = yield[k];
  }
  return v;
}

NutrientCell nutrient_values(const Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  const RUNOFF_INFO& r = c.runoff;
  const double drained = c.routing.drainage_area;
  const double a = c.cell_area;
  NutrientCell v;
  v.sediment_total = cell_sediment_yield(c);
  if (has_receiving_cell(c) && drained > 0) {
    const double depth = c.routing.volume_out / kCuFtPerAcreInch / drained;
    if (depth > 0) v.concentration_factor = concentration_factor(depth);
  }
  v.n_generated = per_area(r.tot_N_within_cell, a);
  v.p_generated = per_area(r.tot_P_within_cell, a);
  v.n_attached = per_area(r.attached_n, drained);
  v.p_attached = per_area(r.attached_p, drained);
  v.n_soluble = per_area(r.soluble_n, drained);
  v.p_soluble = per_area(r.soluble_p, drained);
  v.cod_soluble = per_area(r.soluble_cod, drained);
  v.n_concentration = v.n_soluble * v.concentration_factor;
  v.p_concentration = v.p_soluble * v.concentration_factor;
  v.cod_concentration = v.cod_soluble * v.concentration_factor;
  return v;
}

void write_results(Run& run, std::FILE* results, std::FILE* gis) {
  const OutletValues outlet = outlet_values(run);
  TextBuffer out(results);
  std::optional<TextBuffer> gis_out;
  if (gis != nullptr) gis_out.emplace(gis);
  TextBuffer* gis_text = gis_out ? &*gis_out : nullptr;
  write_feedlot(run, out);
  write_initial(run, outlet, out);
  write_sediment(run, outlet, out);
  write_soil_loss(run, out, gis_text);
  write_nutrient(run, out, gis_text);
  write_pesticide(run, out);
}

}  // namespace stormcalc
