/*
 * Works out the nitrogen and phosphorus that one storm takes off a cell, dissolved in runoff and
 * attached to eroded sediment. For the dissolved part, soil_nutr has surface_layer fill a
 * SoilNutrResult in metric units, and runoff_loads then reads those fields, so the two must run in
 * that order. calc_sed is separate: it sums overland and gully sediment, with an enrichment ratio
 * for each source, and writes the totals into the cell's runoff data. Both stop the run on bad
 * soil types or values that do not fit, and both convert back to English units at the end.
 */
#include "chemicals/nutrients.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "chemicals/soil_density.h"
#include "run/checked_value.h"
#include "run/math_memo.h"
#include "run/particle_classes.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/value_check.h"

namespace stormcalc {

namespace {

namespace src = layout::cell_source;

// Soil water: ppm of pore water times this gives kg/ha in the surface layer
// per unit porosity.
constexpr double kPoreWaterToKgHa = 0.1;
// Depth of the mixing layer in mm per unit porosity.
constexpr double kMixingDepthMm = 10.0;
// Rain nitrogen: ppm times mm of rain gives kg/ha with this factor.
constexpr double kRainConcToKgHa = 0.01;
// Porosity factor numerator: converts kg/ha per unit porosity to the
// concentration the extraction equations work with.
constexpr double kPorosityFactor = 0.00001;

// The array index is not checked here, so calc_sed passes the cell's soil type and the gully soil
// types through require_soil_type before it calls this.
double texture_factor(int soil_type) {
  return kNutrientTextureFactor[static_cast<std::size_t>(soil_type)];
}

double share(double part, double sum) {
  return sum != 0 ? part / sum : 0.0;
}

// The storm over the soil's surface layer in metric units: rain, runoff,
// porosity, the soluble nutrients there once the available share of the
// fertilizer has joined them, and the rain its pore space cannot hold.
// Also the shares of each origin in what the runoff will carry.
void surface_layer(Run& run, const COLLUMN_INFO& c, double runoff, SoilNutrResult& r) {
  const SOIL_INFO& soil = c.soil;
  const MANAGEMENT_INFO& mgt = c.management;
  r.rainfall_mm = run.watershed.storm_rainfall * kMmPerInch;
  r.runoff_mm = runoff * kMmPerInch;
  r.porosity = porosity(bulk_dens(run, soil.soil_id));
  r.n_fertilizer = mgt.n_fertilizer * kLbPerAcreToKgPerHa;
  r.p_fertilizer = mgt.p_fertilizer * kLbPerAcreToKgPerHa;

  // At porosity 0.5 the 10 mm layer holds 5 mm of water, or 50,000 kg/ha. One ppm in it is
  // therefore 0.05 kg/ha, which is 1 x 0.1 x 0.5.
  const double soil_n = soil.pore_water_n * kPoreWaterToKgHa * r.porosity;
  r.initial_p = soil.pore_water_p * kPoreWaterToKgHa * r.porosity;
  r.rain_n = run.watershed.rainfall_n_conc * r.rainfall_mm * kRainConcToKgHa;
  const double n_fert_available = mgt.n_availability / 100.0 * r.n_fertilizer;
  const double p_fert_available = mgt.p_availability / 100.0 * r.p_fertilizer;
  r.soluble_n = soil_n + n_fert_available;
  r.soluble_p = r.initial_p + p_fert_available;

  r.total_porosity = r.porosity * kMixingDepthMm;
  // Rain that the surface layer's pore space cannot hold moves the nutrients.
  r.effective_rainfall = std::max(r.rainfall_mm - r.total_porosity, 0.0);
  // What neither fills the pores nor runs off goes down. With porosity 0.5, 50.8 mm of rain less 5
  // mm of pore space leaves 45.8 mm effective, and 12.7 mm of runoff leaves 33.1 mm to infiltrate.
  r.effective_infiltration = r.effective_rainfall - r.runoff_mm;

  const double n_base = r.rain_n + soil_n;
  // Rain and soil nitrogen count as one origin. With 3 kg/ha from both and 1 kg/ha of available
  // fertilizer, the shares are 0.75 and 0.25. With no nitrogen at all, share returns 0 for both
  // instead of dividing by zero.
  r.n_rain_soil_share = share(n_base, n_base + n_fert_available);
  r.n_fertilizer_share = share(n_fert_available, n_base + n_fert_available);
  r.p_soil_share = share(r.initial_p, r.initial_p + p_fert_available);
  r.p_fertilizer_share = share(p_fert_available, r.initial_p + p_fert_available);
}

// What the runoff extracts of the soluble nutrients (lb/acre), once
// infiltration has carried its part down. Open water passes the nitrogen of
// the rain only; no effective rainfall moves nothing.
void runoff_loads(const Run& run, const SOIL_INFO& soil, SoilNutrResult& r) {
  const double q = r.runoff_mm;
  const double e = r.effective_rainfall;
  const double i = r.effective_infiltration;
  const double tp = r.total_porosity;
  if (soil.soil_id != kSoilWater) {
    // The factor scales the kg/ha amounts for the extraction equations. The loads below are
    // divided by the same f, which brings them back to kg/ha, so both places must use one value.
    const double f = r.porosity_factor = kPorosityFactor / r.porosity;
    r.avail_n = r.soluble_n * f;
    r.avail_p = r.soluble_p * f;
    r.avail_initial_p = r.initial_p * f;
    r.rain_n_conc = run.watershed.rainfall_n_conc / kPartsPerMillion;
    r.down_n = soil.n_leach_extraction / tp;
    r.runoff_n = soil.n_runoff_extraction / tp;
    r.down_p = soil.p_leach_extraction / tp;
    r.runoff_p = soil.p_runoff_extraction / tp;
    // What infiltration has not carried down, the runoff extracts. The
    // terms depend on the soil and the runoff depth only, which repeat.
    static thread_local ExpMemo exp;
    // The difference of exponentials is the part left after leaching times the part the runoff
    // then takes. With down_n * i = 0.5 and runoff_n * q = 0.2 it is 0.607 - 0.497, so about 11
    // percent of the nitrogen above the rain's own level leaves.
    double n_out = (r.avail_n - r.rain_n_conc) *
                   (exp(-r.down_n * i) - exp(-r.down_n * i - r.runoff_n * q)) / f;
    // The rain's nitrogen leaves in proportion to runoff over effective rainfall: 2 kg/ha with q =
    // 10 and e = 40 adds 0.5 kg/ha. The test keeps a zero e out of the division.
    if (e > 0) n_out += r.rain_n * q / e;
    // Phosphorus has no rain term. The fertilizer part follows the exponentials, while the soil's
    // initial phosphorus leaves in linear proportion to runoff depth, so without fertilizer just
    // the last term remains.
    const double p_out = (r.avail_p - r.avail_initial_p) *
                             (exp(-r.down_p * i) - exp(-r.down_p * i - r.runoff_p * q)) / f +
                         r.avail_initial_p * r.runoff_p * q / f;
    r.n_runoff = n_out / kLbPerAcreToKgPerHa;
    r.p_runoff = p_out / kLbPerAcreToKgPerHa;
  } else {
    r.n_runoff = r.rain_n / kLbPerAcreToKgPerHa;
    r.p_runoff = 0;
  }
  // Comes after both branches so that it also cancels the rain nitrogen of open water. The exact
  // comparison works because std::max in surface_layer yields exactly 0.0 when the pores hold the
  // whole rain.
  if (e == 0) {
    r.n_runoff = 0;
    r.p_runoff = 0;
  }
}

// The loads by origin into the cell source record.
void record_nutrient_sources(Run& run, const SoilNutrResult& r) {
  // The two shares of a nutrient add up to 1 unless both origins are zero, so the two entries
  // together give back the load in the runoff.
  auto& rec = run.binary.cell_source;
  rec.put_real(src::kNRainSoil, static_cast<float>(r.n_runoff * r.n_rain_soil_share));
  rec.put_real(src::kNFertilizer, static_cast<float>(r.n_runoff * r.n_fertilizer_share));
  rec.put_real(src::kPSoil, static_cast<float>(r.p_runoff * r.p_soil_share));
  rec.put_real(src::kPFertilizer, static_cast<float>(r.p_runoff * r.p_fertilizer_share));
}

// For open water the factor, the available amounts and the movement coefficients print as 0,
// because runoff_loads does not set them there.
void trace_soil_nutr(const Trace& t, const COLLUMN_INFO& c, const SoilNutrResult& r) {
  const SOIL_INFO& soil = c.soil;
  const MANAGEMENT_INFO& mgt = c.management;
  t.print("INPUTS: rainfall %f(mm) runoff %f(mm) porosity %f\n", r.rainfall_mm, r.runoff_mm,
          r.porosity);
  t.print("        Nit fert. rate %f(kg/ha) p fert. rate %f(kg/ha)\n", r.n_fertilizer,
          r.p_fertilizer);
  t.print("        Nit avail. %d(per)  p avail. %d(per)  soil pore Nit %f (ppm)\n",
          mgt.n_availability, mgt.p_availability, static_cast<double>(soil.pore_water_n));
  t.print("        soil pore p %f(ppm) n leaching extract. %f\n",
          static_cast<double>(soil.pore_water_p), static_cast<double>(soil.n_leach_extraction));
  t.print("        p leaching extract. %f n runoff extrct. %f\n",
          static_cast<double>(soil.p_leach_extraction),
          static_cast<double>(soil.n_runoff_extraction));
  t.print("        p runoff extract. %f\n", static_cast<double>(soil.p_runoff_extraction));
  t.print("INTER:  soluble nitrogen %f(kg/ha) soluble phosphorus %f (kg/ha)\n", r.soluble_n,
          r.soluble_p);
  t.print("        effective infiltration %f(mm) total porosity %f(mm)\n", r.effective_infiltration,
          r.total_porosity);
  t.print("        effective rainfall %f(mm) porosity factor %f\n", r.effective_rainfall,
          r.porosity_factor);
  t.print("        avail soil n %f(kg/ha) avail soil p %f(kg/ha) init phos %f(kg/ha)\n", r.avail_n,
          r.avail_p, r.avail_initial_p);
  t.print("        avail rainfall n %f(kg/ha)\n", r.rain_n_conc);
  t.print("        down. mov. n %f  down. mov. p %f  runoff mov. n %f  runoff mov. p %f\n",
          r.down_n, r.down_p, r.runoff_n, r.runoff_p);
}

}  // namespace

double enrichment_ratio(double sediment_kg_ha, double texture_factor) {
  // A zero base with the negative exponent would give infinity. The ratio falls as sediment grows:
  // at texture factor 1.0, 32 kg/ha gives 7.4 x 0.5 = 3.7 and 100,000 kg/ha gives 0.74.
  if (sediment_kg_ha == 0) return 0.0;
  return kEnrichmentCoefficient * std::pow(sediment_kg_ha, kEnrichmentExponent) * texture_factor;
}

SoilNutrResult soil_nutr(Run& run, int cell, double runoff) {
  const COLLUMN_INFO& c = run.cell(cell);
  require_soil_type(run, cell, c.soil.soil_id, "soil_id");
  const Trace& t = run.trace;
  if (t.b(6)) {
    t.print("****\n");
    t.print("1.11 CALCULATE NUTRIENT RUNOFF VALUES\n");
  }
  SoilNutrResult r;
  surface_layer(run, c, runoff, r);
  runoff_loads(run, c.soil, r);
  // Both loads end in single-precision fields: they must fit there.
  checked_float(run, cell, "soluble nutrient runoff", "nitrogen in runoff (lb/acre)", r.n_runoff);
  checked_float(run, cell, "soluble nutrient runoff", "phosphorus in runoff (lb/acre)", r.p_runoff);
  if (run.switches.source_accounting) record_nutrient_sources(run, r);
  if (t.b(6)) trace_soil_nutr(t, c, r);
  if (t.c(26)) {
    t.print("SOIL_NUTR routine: \n");
    t.print("   Input:  %d...col_number   %f...runoff\n", cell, runoff);
    t.print("   Output: %f...N_runoff     %f...P_runoff\n", r.n_runoff, r.p_runoff);
  }
  return r;
}

CalcSedResult calc_sed(Run& run, int cell, double total_gully_sediment) {
  COLLUMN_INFO& c = run.cell(cell);
  const double a = c.cell_area;
  require_soil_type(run, cell, c.soil.soil_id, "soil_id");
  for (const GULLY_INFO& g : c.gullies) {
    require_soil_type(run, cell, g.gully_soil_type, "gully soil type");
  }
  // The negated comparison also catches NaN, and isfinite catches infinity. The area divides the
  // sediment below, so this must come first.
  if (!(a > 0) || !std::isfinite(a)) {
    stop_on_bad_value(run, cell, "sediment-attached nutrients", "cell area (acres)", a);
  }

  CalcSedResult r;
  r.sediment_kg_ha = c.runoff.eroded_sediment / a * kLbPerAcreToKgPerHa;
  double n_a = 0;
  double p_a = 0;
  if (r.sediment_kg_ha != 0) {
    r.overland_enrichment = enrichment_ratio(r.sediment_kg_ha, texture_factor(c.soil.soil_id));
    r.last_enrichment = r.overland_enrichment;
    n_a = c.soil.soil_n * r.sediment_kg_ha * r.overland_enrichment;
    p_a = c.soil.soil_p * r.sediment_kg_ha * r.overland_enrichment;
  }
  // Taken before the gullies are added to n_a and p_a, so these two hold the overland part alone.
  // Multiplying by the area and dividing by the unit factor turns kg/ha back into pounds for the
  // cell.
  r.ovrlnd_n = a * n_a / kLbPerAcreToKgPerHa;
  r.ovrlnd_p = a * p_a / kLbPerAcreToKgPerHa;

  for (const GULLY_INFO& g : c.gullies) {
    // A gully's tons are spread over the whole cell area to get kg/ha. Enrichment is not linear in
    // sediment, so working the gullies one by one gives a different sum from pooling their
    // erosion.
    const double s_g = g.gully_erosion * kPoundsPerTon / a * kLbPerAcreToKgPerHa;
    if (s_g == 0) continue;
    const double er = enrichment_ratio(s_g, texture_factor(g.gully_soil_type));
    r.last_enrichment = er;
    n_a += g.gully_n * s_g * er;
    p_a += g.gully_p * s_g * er;
  }
  r.attached_n_kg_ha = n_a;
  r.attached_p_kg_ha = p_a;
  const double tot_n = a * n_a / kLbPerAcreToKgPerHa;
  const double tot_p = a * p_a / kLbPerAcreToKgPerHa;

  const char* what = "sediment-attached nutrients";
  // The checks come before the cell's fields are assigned, so a value that stops the run does not
  // reach them.
  require_finite(run, cell, what, "enrichment ratio", r.last_enrichment);
  require_finite(run, cell, what, "overland attached nitrogen (pounds)", r.ovrlnd_n);
  require_finite(run, cell, what, "overland attached phosphorus (pounds)", r.ovrlnd_p);
  const float n_field = checked_float(run, cell, what, "attached nitrogen (pounds)", tot_n);
  const float p_field = checked_float(run, cell, what, "attached phosphorus (pounds)", tot_p);
  c.runoff.tot_N_within_cell = n_field;
  c.runoff.tot_P_within_cell = p_field;
  if (ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell)) {
    t->nitrogen.enrichment_ratio = static_cast<float>(r.last_enrichment);
    t->phosphorus.enrichment_ratio = static_cast<float>(r.last_enrichment);
  }

  const Trace& t = run.trace;
  if (t.c(3)) {
    t.print("CALC_SED routine: \n");
    t.print("   Input:  %d...col_number\n", cell);
    t.print("   Output: %f...ovrlnd_N    %f...ovrlnd_P\n", r.ovrlnd_n, r.ovrlnd_p);
    t.print("           %f...total_gully_sediment \n", total_gully_sediment);
    t.print("           %f...tot_N_within_cell   %f...tot_P_within_cell\n",
            static_cast<double>(c.runoff.tot_N_within_cell),
            static_cast<double>(c.runoff.tot_P_within_cell));
  }
  return r;
}

}  // namespace stormcalc
