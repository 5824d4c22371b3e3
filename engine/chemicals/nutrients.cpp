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

double texture_factor(int soil_type) {
  return kNutrientTextureFactor[static_cast<std::size_t>(soil_type)];
}

double share(double part, double sum) {
  return sum != 0 ? part / sum : 0.0;
}

}  // namespace

double enrichment_ratio(double sediment_kg_ha, double texture_factor) {
  if (sediment_kg_ha == 0) return 0.0;
  return kEnrichmentCoefficient * std::pow(sediment_kg_ha, kEnrichmentExponent) * texture_factor;
}

SoilNutrResult soil_nutr(Run& run, int cell, double runoff) {
  const COLLUMN_INFO& c = run.cell(cell);
  const SOIL_INFO& soil = c.soil;
  const MANAGEMENT_INFO& mgt = c.management;
  require_soil_type(run, cell, soil.soil_id, "soil_id");

  const Trace& t = run.trace;
  if (t.b(6)) {
    t.print("****\n");
    t.print("1.11 CALCULATE NUTRIENT RUNOFF VALUES\n");
  }

  // The terms are worked as locals and the result built from them once, so
  // that no zeroed result is written first.
  const double p = run.watershed.storm_rainfall * kMmPerInch;
  const double q = runoff * kMmPerInch;
  const double phi = porosity(bulk_dens(run, soil.soil_id));
  const double n_fertilizer = mgt.n_fertilizer * kLbPerAcreToKgPerHa;
  const double p_fertilizer = mgt.p_fertilizer * kLbPerAcreToKgPerHa;

  double soluble_n = soil.pore_water_n * kPoreWaterToKgHa * phi;
  double soluble_p = soil.pore_water_p * kPoreWaterToKgHa * phi;
  const double initial_p = soluble_p;
  const double soil_n_before_fertilizer = soluble_n;
  const double rain_n = run.watershed.rainfall_n_conc * p * kRainConcToKgHa;
  double n_out = rain_n;
  double p_out = 0;

  const double n_fert_available = mgt.n_availability / 100.0 * n_fertilizer;
  const double p_fert_available = mgt.p_availability / 100.0 * p_fertilizer;
  soluble_n += n_fert_available;
  soluble_p += p_fert_available;

  const double tp = phi * kMixingDepthMm;
  // Rain that the surface layer's pore space cannot hold moves the nutrients.
  const double e = std::max(p - tp, 0.0);
  const double i = e - q;

  double f = 0;
  double avail_n = 0;
  double avail_p = 0;
  double avail_initial_p = 0;
  double rain_n_conc = 0;
  double down_n = 0;
  double runoff_n = 0;
  double down_p = 0;
  double runoff_p = 0;
  if (soil.soil_id != kSoilWater) {
    f = kPorosityFactor / phi;
    avail_n = soluble_n * f;
    avail_p = soluble_p * f;
    avail_initial_p = initial_p * f;
    rain_n_conc = run.watershed.rainfall_n_conc / kPartsPerMillion;
    down_n = soil.n_leach_extraction / tp;
    runoff_n = soil.n_runoff_extraction / tp;
    down_p = soil.p_leach_extraction / tp;
    runoff_p = soil.p_runoff_extraction / tp;
    // What infiltration has not carried down, the runoff extracts. The
    // terms depend on the soil and the runoff depth only, which repeat.
    static thread_local ExpMemo exp;
    n_out = (avail_n - rain_n_conc) * (exp(-down_n * i) - exp(-down_n * i - runoff_n * q)) / f;
    if (e > 0) n_out += rain_n * q / e;
    p_out = (avail_p - avail_initial_p) * (exp(-down_p * i) - exp(-down_p * i - runoff_p * q)) / f +
            avail_initial_p * runoff_p * q / f;
    n_out /= kLbPerAcreToKgPerHa;
    p_out /= kLbPerAcreToKgPerHa;
  } else {
    // Open water passes the nitrogen of the rain only.
    n_out = rain_n / kLbPerAcreToKgPerHa;
    p_out = 0;
  }
  if (e == 0) {
    n_out = 0;
    p_out = 0;
  }

  const double n_base = rain_n + soil_n_before_fertilizer;
  const SoilNutrResult r{
      .n_runoff = n_out,
      .p_runoff = p_out,
      .rainfall_mm = p,
      .runoff_mm = q,
      .porosity = phi,
      .n_fertilizer = n_fertilizer,
      .p_fertilizer = p_fertilizer,
      .rain_n = rain_n,
      .soluble_n = soluble_n,
      .soluble_p = soluble_p,
      .initial_p = initial_p,
      .total_porosity = tp,
      .effective_rainfall = e,
      .effective_infiltration = i,
      .porosity_factor = f,
      .avail_n = avail_n,
      .avail_p = avail_p,
      .avail_initial_p = avail_initial_p,
      .rain_n_conc = rain_n_conc,
      .down_n = down_n,
      .down_p = down_p,
      .runoff_n = runoff_n,
      .runoff_p = runoff_p,
      .n_rain_soil_share = share(n_base, n_base + n_fert_available),
      .n_fertilizer_share = share(n_fert_available, n_base + n_fert_available),
      .p_soil_share = share(initial_p, initial_p + p_fert_available),
      .p_fertilizer_share = share(p_fert_available, initial_p + p_fert_available),
  };
  // Both loads end in single-precision fields: they must fit there.
  checked_float(run, cell, "soluble nutrient runoff", "nitrogen in runoff (lb/acre)", n_out);
  checked_float(run, cell, "soluble nutrient runoff", "phosphorus in runoff (lb/acre)", p_out);

  if (run.switches.source_accounting) {
    auto& rec = run.binary.cell_source;
    rec.put_real(src::kNRainSoil, static_cast<float>(n_out * r.n_rain_soil_share));
    rec.put_real(src::kNFertilizer, static_cast<float>(n_out * r.n_fertilizer_share));
    rec.put_real(src::kPSoil, static_cast<float>(p_out * r.p_soil_share));
    rec.put_real(src::kPFertilizer, static_cast<float>(p_out * r.p_fertilizer_share));
  }

  if (t.b(6)) {
    t.print("INPUTS: rainfall %f(mm) runoff %f(mm) porosity %f\n", p, q, phi);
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
    t.print("        effective infiltration %f(mm) total porosity %f(mm)\n", i, tp);
    t.print("        effective rainfall %f(mm) porosity factor %f\n", e, r.porosity_factor);
    t.print("        avail soil n %f(kg/ha) avail soil p %f(kg/ha) init phos %f(kg/ha)\n",
            r.avail_n, r.avail_p, r.avail_initial_p);
    t.print("        avail rainfall n %f(kg/ha)\n", r.rain_n_conc);
    t.print("        down. mov. n %f  down. mov. p %f  runoff mov. n %f  runoff mov. p %f\n",
            r.down_n, r.down_p, r.runoff_n, r.runoff_p);
  }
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
  r.ovrlnd_n = a * n_a / kLbPerAcreToKgPerHa;
  r.ovrlnd_p = a * p_a / kLbPerAcreToKgPerHa;

  for (const GULLY_INFO& g : c.gullies) {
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
