/*
 * Follows a pesticide through one storm inside a cell and then from cell to cell. PESTICIDE passes
 * one result structure through four steps: soil partition, residues at the storm, leaching, and
 * what leaves in water and on sediment. Each step reads fields the earlier ones set. Errors are
 * kept as a code and reported after the last step; without one, the results go into the
 * pesticide's info structure. PESTICIDE_ROUTING takes an arriving load, drops the part bound to
 * deposited sediment and divides the rest anew between sediment and water. Both can also fill
 * binary records for the pesticide files.
 */
#include "chemicals/pesticid.h"

#include <algorithm>
#include <cmath>

#include "chemicals/nutrients.h"
#include "chemicals/soil_density.h"
#include "run/checked_value.h"
#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/receiving_cell.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

namespace pst = layout::cell_pesticide;

constexpr int kPesticideRoutine = 18;  // routine-trace switch of the cell routine

// Depth of the soil layer the pesticide mixes into per unit of incorporation
// depth, and the conversion of runoff inches to the depth the water
// concentration applies over (mm / 100).
constexpr double kIncorporationDepthFactor = 0.39;
constexpr double kRunoffDepthFactor = 0.254;
// ppm in the top 10 mm of soil per kg/ha and g/cm3 of bulk density.
constexpr double kSoilLayerFactor = 10.0;
// Share of the infiltrated depth (mm) that carries the soil solution down.
constexpr double kLeachingFactor = 0.1;
// A pesticide whose solubility is at most this (ppm) does not leach.
constexpr double kLeachingSolubility = 1.0;

// Two lines of message text for one error code; the pointers refer to string literals, so nothing
// has to be freed.
struct ErrorText {
  const char* first;
  const char* second;
};

// report indexes this table with the error code, so the entries must stay in the order of the code
// values. Entry 0 is blank and holds the place of the no-error code.
constexpr ErrorText kErrorTexts[] = {
    {"", ""},
    {"Bulk Density is zero. ", "Check to make sure there is a valid soil type."},
    {"Foliar Residue half life <= 0.0-Check input values",
     "Check that there is a value input for foliar residue half life"},
    {"Soil Residue half life <= 0.0-Check input values",
     "Check to see that there is a value input for soil residue half life"},
    {"Porosity+Kd*bulk density = 0 -Check the input values",
     "for soil type, organic_carbon_sorption, and soil organc matter"},
    {"Application Rate <= 0.0-Check input values",
     "Check to see if there is a value input for application rate"},
    {"1+B_value*Kd = 0 - Check the input values for",
     "organic carbon sorption and soil organic matter"},
};

// Does not return, and PESTICIDE relies on that: the code after the call assumes an error-free
// result. The dump lists the inputs and intermediates that the error checks test, so the failing
// one can be found in it.
[[noreturn]] void report(Run& run, int cell, int soil_id, const PesticideCellResult& r,
                         const PESTICIDE_INFO& info, const PESTICIDE_DATA& data) {
  ErrorReport e;
  e.heading = "Error Occured in the Pesticide cell routine!!\n";
  e.cell = cell;
  e.location = "Routine is located in loop 1 (pesticid) \n";
  e.separator_rule = kPesticideReportRule;
  e.code = r.error_code;
  e.text = kErrorTexts[r.error_code].first;
  e.second_text = kErrorTexts[r.error_code].second;
  e.dump = format_text("INPUT:  Bulk Density            :     %f \n", r.bulk_density);
  e.dump += format_text("        Soil Type\t        :     %d \n", soil_id);
  e.dump += format_text("        Foliar Residue Half Life:     %f \n",
                        static_cast<double>(data.foliar_half_life));
  e.dump += format_text("        Soil Residue Half Life  :     %f \n",
                        static_cast<double>(data.soil_half_life));
  e.dump += format_text("        Application Rate        :     %f \n",
                        static_cast<double>(info.application_rate));
  e.dump += format_text("        Porosity                :     %f \n", r.porosity);
  e.dump += format_text("        Kd Value                :     %f \n", r.kd);
  e.dump += format_text("        B value                 :     %f \n", r.b);
  e.dump += format_text("        Organic Carbon Sorption :     %f \n",
                        static_cast<double>(data.organic_carbon_sorption));
  e.dump += format_text("        Soil Organic Matter     :     %d \n",
                        run.cell(cell).soil.organic_matter);
  // The report goes to error.log whether or not data checking created it.
  stop_with_report(run, e, kErrorPauseSeconds);
}

// Inputs are taken from info and data, computed values from r. The small lambda narrows doubles to
// the record's single precision. Two values, the applied amount and the soluble load, are written
// to two slots each, and both slots need the same value.
void fill_record(Run& run, int cell, int soil_id, double rainfall, double runoff, double sediment,
                 double cell_area, const PESTICIDE_INFO& info, const PESTICIDE_DATA& data,
                 const PesticideCellResult& r) {
  BinaryRecord<pst::kSize>& rec = run.binary.cell_pesticide;
  auto real = [&rec](std::size_t offset, double v) { rec.put_real(offset, static_cast<float>(v)); };
  rec.put_real(pst::kApplicationRate, info.application_rate);
  rec.put_real(pst::kApplicationEfficiency, info.application_efficiency);
  rec.put_real(pst::kFoliarInterception, info.foliar_interception);
  rec.put_real(pst::kIncorporationDepth, info.incorporation_depth);
  rec.put_real(pst::kDaysToStorm, info.days_to_storm);
  rec.put_real(pst::kFoliarHalfLife, data.foliar_half_life);
  real(pst::kApplied, r.applied);
  rec.put_real(pst::kSoilHalfLife, data.soil_half_life);
  rec.put_real(pst::kWashoffShare, data.washoff_share);
  rec.put_real(pst::kKoc, data.organic_carbon_sorption);
  real(pst::kCellArea, cell_area);
  rec.put_real(pst::kIncorporatedShare, info.incorporated_share);
  rec.put_real(pst::kWashoffThreshold, data.washoff_threshold);
  real(pst::kOrganicMatter, run.cell(cell).soil.organic_matter);
  rec.put_int(pst::kCell, cell);
  rec.put_int(pst::kSoilId, soil_id);
  real(pst::kBulkDensity, r.bulk_density);
  real(pst::kPorosity, r.porosity);
  real(pst::kTotalPorosity, r.total_porosity);
  real(pst::kEnrichment, r.enrichment);
  real(pst::kTextureFactor, r.texture_factor);
  real(pst::kSediment, sediment);
  real(pst::kKd, r.kd);
  real(pst::kB, r.b);
  real(pst::kAppliedAgain, r.applied);
  real(pst::kFoliar, r.foliar);
  real(pst::kFoliarTotal, r.foliar_total);
  rec.put_real(pst::kFoliarResidueBefore, info.foliar_residue);
  real(pst::kSoilTotal, r.soil_total);
  real(pst::kSoil, r.soil);
  rec.put_real(pst::kSoilResidueBefore, info.soil_residue);
  real(pst::kSoilConcBeforeIncorporation, r.soil_conc_before_incorporation);
  real(pst::kSoilConc, r.soil_conc);
  real(pst::kFoliarResidue, r.foliar_residue);
  real(pst::kSoilResidue, r.soil_residue);
  real(pst::kRainfall, rainfall);
  real(pst::kRunoff, runoff);
  real(pst::kWashoff, r.washoff);
  real(pst::kSoilAtStorm, r.soil_at_storm);
  real(pst::kInfiltration, r.infiltration);
  real(pst::kAfterLeaching, r.after_leaching);
  real(pst::kLeached, r.leached);
  real(pst::kLeachedShare, r.leached_share);
  real(pst::kWaterConcUncapped, r.water_conc_uncapped);
  real(pst::kWaterConc, r.water_conc);
  real(pst::kSoluble, r.soluble);
  real(pst::kSolubleShare, r.soluble_share);
  real(pst::kSedimentConc, r.sediment_conc);
  real(pst::kEnrichedConc, r.enriched_conc);
  real(pst::kAttachedShare, r.attached_share);
  rec.put_real(pst::kWaterSolubility, data.water_solubility);
  real(pst::kAttachedPerAcre, r.attached_per_acre);
  real(pst::kAttached, r.attached);
  real(pst::kSolubleAgain, r.soluble);
}

// What the cell routine works from.
struct PesticideCell {
  // PESTICIDE fills this structure with a braced list, so the order of the members must match that
  // list. The two references at the end do not own anything; the caller's objects must outlive the
  // computation.
  int cell = 0;
  int soil_id = 0;
  double rainfall = 0;   // inches
  double runoff = 0;     // inches
  double sediment = 0;   // pounds eroded
  double cell_area = 0;  // acres
  const PESTICIDE_INFO& info;
  const PESTICIDE_DATA& data;
};

// The soil's pore space, the enrichment of the finer eroded sediment and the
// partition between soil and water.
void soil_partition(Run& run, const PesticideCell& in, PesticideCellResult& r) {
  const int soil_id = in.soil_id;
  const double sediment = in.sediment, cell_area = in.cell_area;
  const PESTICIDE_DATA& data = in.data;
  const int cell = in.cell;
  // 1. Soil pore space.
  r.bulk_density = bulk_dens(run, soil_id);
  // The bulk density is not tested here. at_storm sets the error code if it is zero or negative,
  // and the steps in between go on.
  const double bd = r.bulk_density;
  r.porosity = porosity(bd);
  r.total_porosity = r.porosity * kSoilLayerFactor;

  // 2. Enrichment of the pesticide on the finer eroded sediment.
  r.texture_factor = pesticide_texture_factor(soil_id);
  if (sediment > 0) {
    r.enrichment = enrichment_ratio(sediment / cell_area * kLbPerAcreToKgPerHa, r.texture_factor);
  }

  // 3. Partition between soil and water.
  r.kd = static_cast<double>(run.cell(cell).soil.organic_matter) *
         static_cast<double>(data.organic_carbon_sorption) * kOrganicCarbonPerOrganicMatter;
  // Kd rises with the soil's organic matter and with the pesticide's sorption to organic carbon,
  // and b follows from Kd alone. leaving_cell needs both to divide the pesticide between water and
  // soil.
  r.b = partition_b(r.kd);
}

// The pesticide on the soil when the storm comes: the application split
// between foliage and soil, diluted by incorporation, both residues decayed
// until the storm and the foliar residue the rain washes off.
void at_storm(const PesticideCell& in, PesticideCellResult& r) {
  const double bd = r.bulk_density;
  const double rainfall = in.rainfall;
  const PESTICIDE_INFO& info = in.info;
  const PESTICIDE_DATA& data = in.data;
  // 4. Applied pesticide, split between foliage and soil.
  r.applied = info.application_efficiency / kPercent * info.application_rate;
  // With a rate of 2 lb/acre, 75 percent efficiency and 40 percent interception, 1.5 is applied,
  // 0.6 stays on the foliage and 0.9 reaches the soil. Residues left from before are then added to
  // both parts.
  r.foliar = r.applied * info.foliar_interception / kPercent;
  r.foliar_total = r.foliar + info.foliar_residue;
  r.soil = r.applied - r.foliar;
  r.soil_total = r.soil + info.soil_residue;

  // 5. Concentration in the soil surface layer, diluted by incorporation.
  if (bd <= 0) {
    r.error_code = kPestBulkDensity;
  } else {
    // One kg/ha in the top 10 mm at 1.0 g/cm3 is 1,000,000 mg in 100,000 kg of soil, or 10 ppm.
    // From here on the soil amounts are concentrations, no longer lb/acre.
    r.soil_conc = r.soil_total * kLbPerAcreToKgPerHa * kSoilLayerFactor / bd;
  }
  r.soil_conc_before_incorporation = r.soil_conc;
  // A depth of zero means no incorporation and must not reach the division. With a share of 50
  // percent and a depth of 3.9, the factor is 0.5 / 10, so 5 percent of the concentration remains
  // in the surface layer. The older soil residue is diluted along with the new application.
  if (info.incorporation_depth > 0) {
    r.soil_conc = (info.incorporated_share / kPercent) /
                  (info.incorporation_depth / kIncorporationDepthFactor) * r.soil_conc;
  }

  // 6-7. Decay of the foliar and soil residues until the storm.
  if (info.timing > 2) {
    // Reached for timing codes above 2. With other codes the foliar residue keeps its initial
    // value and the pesticide needs no foliar half life.
    if (data.foliar_half_life <= 0) {
      r.error_code = kPestFoliarHalfLife;
    } else {
      r.foliar_residue =
          r.foliar_total * std::exp(-kHalfLifeDecay * info.days_to_storm / data.foliar_half_life);
    }
  }
  // Unlike the foliar half life, this one is required whatever the timing code. Days and half life
  // enter as a ratio, so both must be in the same unit.
  if (data.soil_half_life <= 0) {
    r.error_code = kPestSoilHalfLife;
  } else {
    r.soil_residue =
        r.soil_conc * std::exp(-kHalfLifeDecay * info.days_to_storm / data.soil_half_life);
  }

  // 8. Rain above the threshold washes foliar residue onto the soil.
  if (rainfall > data.washoff_threshold && bd > 0) {
    // Uses the same conversion from lb/acre to ppm as the soil concentration above, so that the
    // two can be added. Washoff comes after the dilution step and is therefore not reduced by
    // incorporation.
    r.washoff = data.washoff_share / kPercent * r.foliar_residue * kLbPerAcreToKgPerHa *
                kSoilLayerFactor / bd;
  }
  r.soil_at_storm = r.soil_residue + r.washoff;
}

void leaching(const PesticideCell& in, PesticideCellResult& r) {
  const double bd = r.bulk_density;
  const PESTICIDE_INFO& info = in.info;
  const PESTICIDE_DATA& data = in.data;
  const double rainfall = in.rainfall, runoff = in.runoff;
  // 9. Leaching by the water that infiltrates beyond the surface layer's pores.
  r.infiltration = std::max((rainfall - runoff) * kMmPerInch - r.total_porosity, 0.0);
  // Starting from the undiminished concentration means that a pesticide too insoluble to leach
  // shows zero leached below.
  r.after_leaching = r.soil_at_storm;
  if (data.water_solubility > kLeachingSolubility) {
    // Sorption and pore space together hold the pesticide back. With Kd 2.5, bulk density 1.4 and
    // porosity 0.5 the retention is 4; 20 mm of infiltration then gives exp(-20 x 0.1 / 4) = 0.61,
    // so about 39 percent moves down.
    const double retention = r.kd * bd + r.porosity;
    if (retention <= 0) {
      r.error_code = kPestPorosityKd;
    } else {
      r.after_leaching = r.soil_at_storm * std::exp(-r.infiltration * kLeachingFactor / retention);
    }
  }

  // 10. What leached, per acre and as a share of the application.
  r.leached = (r.soil_at_storm - r.after_leaching) * (bd / kSoilLayerFactor) / kLbPerAcreToKgPerHa;
  // The shares are percentages of the application rate, so a rate of zero is an error even when
  // older residues are present. leaving_cell tests the rate again just to avoid the division,
  // since the code has been set here.
  if (info.application_rate <= 0) {
    r.error_code = kPestApplicationRate;
  } else {
    r.leached_share = r.leached * kPercent / info.application_rate;
  }
}

void leaving_cell(const PesticideCell& in, PesticideCellResult& r) {
  const PESTICIDE_INFO& info = in.info;
  const PESTICIDE_DATA& data = in.data;
  const double runoff = in.runoff, sediment = in.sediment, cell_area = in.cell_area;
  // 11. Concentration in the runoff water, at most the solubility.
  const double partition = r.b * r.kd + 1;
  // With Kd 2 and b 0.3 the divisor is 1.6, so 8 ppm in the soil gives 8 x 0.3 / 1.6 = 1.5 ppm in
  // the water.
  if (partition <= 0) {
    r.error_code = kPestPartition;
  } else {
    r.water_conc_uncapped = r.after_leaching * r.b / partition;
  }
  r.water_conc = std::min(r.water_conc_uncapped, static_cast<double>(data.water_solubility));

  // 12-14. Dissolved and sediment-attached pesticide leaving the cell.
  r.soluble_per_acre = r.water_conc * (runoff * kRunoffDepthFactor) / kLbPerAcreToKgPerHa;
  if (info.application_rate > 0) {
    r.soluble_share = r.soluble_per_acre * kPercent / info.application_rate;
  }
  // Derived from the capped water concentration, so the solubility limit also lowers what the
  // sediment carries. Enrichment then raises it for the finer eroded particles.
  r.sediment_conc = r.water_conc * r.kd;
  r.enriched_conc = r.sediment_conc * r.enrichment;
  // Parts per million of the sediment's pounds gives pounds of pesticide. At 6 ppm, 100,000 lb of
  // sediment carries 0.6 lb, which over 10 acres is 0.06 lb/acre.
  r.attached_per_acre = r.enriched_conc * (sediment / kPartsPerMillion) / cell_area;
  if (info.application_rate > 0) {
    r.attached_share = r.attached_per_acre * kPercent / info.application_rate;
  }
  // The shares above compare per-acre amounts with a per-acre rate. These two are pounds for the
  // whole cell.
  r.attached = r.attached_per_acre * cell_area;
  r.soluble = r.soluble_per_acre * cell_area;
}

// The order is fixed by the fields handed on in r. An error does not end the sequence: a later
// failing check overwrites the code, so the report names the last one that failed.
void compute(Run& run, const PesticideCell& in, PesticideCellResult& r) {
  soil_partition(run, in, r);
  at_storm(in, r);
  leaching(in, r);
  leaving_cell(in, r);
}

}  // namespace

// Differs from the nutrient table for open water, which counts as 1.15 here and 0 there. PESTICIDE
// skips water cells before it needs a factor, but routing uses this one for them. An unknown soil
// type gives 0, which makes the enrichment and with it the attached pesticide zero.
double pesticide_texture_factor(int soil_id) {
  switch (soil_id) {
    case kSoilSand:
      return 0.85;
    case kSoilSilt:
      return 1.0;
    case kSoilClay:
      return 1.15;
    case kSoilPeat:
      return 1.5;
    case kSoilWater:
      return 1.15;
    default:
      return 0.0;
  }
}

// The pieces meet at the limits: the middle line gives 0.5 at Kd 1 and 0.1 at Kd 3, and 0.3 at Kd
// 2. A change to one piece should keep them joined, or the water concentration jumps there.
double partition_b(double kd) {
  if (kd <= 1) return 0.5;
  if (kd <= 3) return 0.7 - 0.2 * kd;
  return 0.1;
}

PesticideCellResult PESTICIDE(Run& run, int soil_id, double rainfall, double runoff,
                              double sediment, double cell_area, PESTICIDE_INFO& info,
                              const PESTICIDE_DATA& data, int cell) {
  PesticideCellResult r;
  // Open water has no soil to hold the pesticide, so the computation is skipped and the info
  // fields keep the values they came with. The record and the trace below are still written.
  r.water_cell = soil_id == kSoilWater;
  if (!r.water_cell) {
    // Loads per acre need an area to spread over.
    if (!(cell_area > 0)) {
      stop_on_bad_value(run, cell, "Pesticide loads per acre", "cell_area (acres)", cell_area);
    }
    compute(run, {cell, soil_id, rainfall, runoff, sediment, cell_area, info, data}, r);
    if (r.error_code != kPestNoError) report(run, cell, soil_id, r, info, data);

    const char* what = "Pesticide in the cell";
    // Results are narrowed to single precision through checked_float, which names the cell and the
    // value when one does not fit.
    info.runoff_concentration =
        checked_float(run, cell, what, "runoff concentration", r.water_conc);
    info.soluble_pesticide = checked_float(run, cell, what, "soluble pesticide", r.soluble);
    info.soluble_share = checked_float(run, cell, what, "soluble share", r.soluble_share);
    info.leached_pesticide = checked_float(run, cell, what, "leached pesticide", r.leached);
    info.leached_share = checked_float(run, cell, what, "leached share", r.leached_share);
    info.sediment_concentration =
        checked_float(run, cell, what, "sediment concentration", r.sediment_conc);
    info.enriched_concentration =
        checked_float(run, cell, what, "enriched sediment concentration", r.enriched_conc);
    info.attached_pesticide = checked_float(run, cell, what, "attached pesticide", r.attached);
    info.attached_share = checked_float(run, cell, what, "attached share", r.attached_share);
    if (ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell)) {
      t->pesticide.enrichment_ratio = static_cast<float>(r.enrichment);
    }
  }
  if (run.switches.pesticide_files != 0) {
    fill_record(run, cell, soil_id, rainfall, runoff, sediment, cell_area, info, data, r);
  }
  if (run.trace.c(kPesticideRoutine)) {
    run.trace.print("PESTICIDE routine: \n");
    run.trace.print("   Input:  %d...col_number   %d...soil_id\n", cell, soil_id);
    run.trace.print("           %f...rainfall     %f...runoff\n", rainfall, runoff);
    run.trace.print("           %f...sediment     %f...cell_area\n", sediment, cell_area);
    run.trace.print("   Output: %f...pesticide_in_sediment \n", r.attached);
    run.trace.print("           %f...soluble_pesticide \n", r.soluble);
  }
  return r;
}

}  // namespace stormcalc

namespace stormcalc {

namespace {

namespace psr = layout::routed_pesticide;

// Indexed by the routing error code in report_routing, so the order of the entries must match the
// code values.
constexpr ErrorText kRoutingErrorTexts[] = {
    {"", ""},
    {"water_lbs + Kd_adjust * sediment <= 0.0",
     "Check to see if there is any sediment leaving cell"},
    {"water_lbs/1000000 <= 0.0 ", "Check that there actually is some runoff."},
};

// A dump value as a whole number, held within the range of one.
int whole(double v) {
  // NaN is the one value that differs from itself. Converting it or an out-of-range double to int
  // is undefined in C++, so NaN becomes 0 and 3e9 becomes 2147483647.
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The rest of the routed pesticide record, once the split is made.
void record_routing(Run& run, int cell, const PesticideRouting& r, double sediment,
                    double runoff_volume, double sediment_per_acre, double kd, int soil_id,
                    double attached, double soluble) {
  // The loads come in as values after the split, so the fields written here describe what leaves.
  // PESTICIDE_ROUTING itself writes the arriving loads and the fields by particle class.
  const COLLUMN_INFO& c = run.cell(cell);
  auto& rec = run.binary.routed_pesticide;
  rec.put_real(psr::kEnrichment, static_cast<float>(r.enrichment));
  rec.put_real(psr::kSedimentPerAcre, static_cast<float>(sediment_per_acre));
  rec.put_int(psr::kSoilId, soil_id);
  rec.put_real(psr::kTextureFactor, static_cast<float>(pesticide_texture_factor(soil_id)));
  rec.put_real(psr::kKEffective, static_cast<float>(r.kd_adjusted));
  rec.put_real(psr::kKd, static_cast<float>(kd));
  rec.put_real(psr::kWaterMass, static_cast<float>(r.water));
  rec.put_real(psr::kRunoffVolume, static_cast<float>(runoff_volume));
  rec.put_int(psr::kRecCell, c.rec_cell);
  rec.put_int(psr::kRecCellDivision, c.rec_cell_division);
  rec.put_real(psr::kAttachedLeaving, static_cast<float>(attached));
  rec.put_real(psr::kSedimentLeaving, static_cast<float>(sediment));
  rec.put_real(psr::kTotalPesticide, static_cast<float>(r.total));
  rec.put_real(psr::kConcentrationUncapped, static_cast<float>(r.concentration_uncapped));
  rec.put_real(psr::kWaterSolubility, run.pesticide ? run.pesticide->water_solubility : 0.0f);
  rec.put_real(psr::kConcentration, static_cast<float>(r.concentration));
  rec.put_real(psr::kSolubleLeaving, static_cast<float>(soluble));
}

[[noreturn]] void report_routing(Run& run, int cell, const PesticideRouting& r, double sediment) {
  ErrorReport e;
  e.heading = "Error Occured in the Pesticide Routing routine!!\n";
  e.cell = cell;
  e.location = "Routine is located in routing loop  (pesticid) \n";
  e.code = r.error_code;
  e.text = kRoutingErrorTexts[r.error_code].first;
  e.second_text = kRoutingErrorTexts[r.error_code].second;
  e.dump = format_text("INPUT:  Water (lbs)             :     %d \n", whole(r.water));
  e.dump += format_text("        Adjusted Kd value       :     %d \n", whole(r.kd_adjusted));
  e.dump += format_text("        Sediment amount         :     %d \n", whole(sediment));
  stop_with_report(run, e, kErrorPauseSeconds);
}

}  // namespace

PesticideRouting PESTICIDE_ROUTING(Run& run, double sediment, double runoff_volume,
                                   double sediment_per_acre, double kd, int soil_id, int cell,
                                   const SedimentState::ClassArray& class_weight, double& attached,
                                   double& soluble) {
  // attached and soluble work in both directions: on entry they hold the pounds arriving, on
  // return the pounds leaving.
  const COLLUMN_INFO& c = run.cell(cell);
  const RUNOFF_INFO& ro = c.runoff;
  const SedimentState& s = run.sediment;
  const bool recorded = run.switches.pesticide_files != 0;
  auto& rec = run.binary.routed_pesticide;
  // The arriving loads must be recorded now, because the same variables are overwritten with the
  // leaving loads further down.
  if (recorded) {
    rec.put_int(psr::kCell, cell);
    rec.put_real(psr::kAttachedArriving, static_cast<float>(attached));
    rec.put_real(psr::kSolubleArriving, static_cast<float>(soluble));
  }
  PesticideRouting r;
  for (int k = 1; k <= kParticleClasses; ++k) {
    const double in = (ro.sediment_in[k] + s.available[k]) / kPoundsPerTon;
    // The cap keeps a class from passing on more pesticide than arrived with it. If 3 tons enter
    // and 1.5 leave, half passes; with a class weight of 0.4 and 10 lb attached, that adds 2 lb. A
    // class with no sediment passes nothing.
    const double ratio = in != 0 ? std::min(ro.sediment_yield[k] / in, 1.0) : 0.0;
    r.attached_passing += class_weight[k] * ratio * attached;
    if (recorded) {
      rec.put_real(psr::by_class(psr::kSedimentEnteringBase, k), static_cast<float>(in));
      rec.put_real(psr::by_class(psr::kSedimentInBase, k), ro.sediment_in[k]);
      rec.put_real(psr::by_class(psr::kAvailableOverlandBase, k),
                   static_cast<float>(s.available[k]));
      rec.put_real(psr::by_class(psr::kRatioBase, k), static_cast<float>(ratio));
      rec.put_real(psr::by_class(psr::kSedimentYieldBase, k), ro.sediment_yield[k]);
      rec.put_real(psr::by_class(psr::kClassWeightBase, k), static_cast<float>(class_weight[k]));
      rec.put_real(psr::by_class(psr::kAttachedOutSumBase, k),
                   static_cast<float>(r.attached_passing));
    }
  }
  // Pesticide on sediment that settled in the cell is left out of this total, which is what gets
  // divided between sediment and water below.
  r.total = r.attached_passing + soluble;
  const bool passes = has_receiving_cell(c);
  if (passes && sediment_per_acre > 0) {
    // The pow call needs a sediment amount above zero, since its exponent is negative. The amount
    // is converted to kg/ha first, as the coefficient expects.
    r.enrichment = kEnrichmentCoefficient *
                   std::pow(sediment_per_acre * kLbPerAcreToKgPerHa, kEnrichmentExponent) *
                   pesticide_texture_factor(soil_id);
  }
  r.kd_adjusted = kd * r.enrichment;
  r.water = runoff_volume * kWaterLbPerCuFt;
  // Without a receiving cell nothing is handed on, so both loads become zero. The early return
  // also skips the error checks, so missing water or sediment is not reported for such a cell.
  if (!passes) {
    attached = 0;
    soluble = 0;
    if (recorded)
      record_routing(run, cell, r, sediment, runoff_volume, sediment_per_acre, kd, soil_id,
                     attached, soluble);
    return r;
  }
  // Sediment counts as if it were Kd times its weight in water. With an adjusted Kd of 10, 1000 lb
  // of sediment weighs in as 10,000 against 90,000 lb of water, so 10 percent of the total
  // attaches: 0.5 of 5 lb. Without sediment everything stays dissolved.
  const double sorbing = r.kd_adjusted * sediment;
  const double denominator = sorbing + r.water;
  if (denominator > 0) {
    attached = sorbing * r.total / denominator;
  } else {
    r.error_code = kPestRouteSorption;
    attached = 0;
  }
  soluble = r.total - attached;
  const double water_mpounds = r.water / kPartsPerMillion;
  if (water_mpounds > 0) {
    r.concentration = soluble / water_mpounds;
    r.concentration_uncapped = r.concentration;
    const double solubility = run.pesticide ? run.pesticide->water_solubility : 0.0;
    // Continuing with 4.5 lb dissolved in 0.09 million pounds of water, the concentration is 50
    // ppm. At a solubility of 20 ppm the dissolved load is cut to 1.8 lb, while attached and
    // r.total stay as they are. If no pesticide is set, the solubility is 0 and so is the
    // dissolved load.
    if (r.concentration > solubility) {
      r.concentration = solubility;
      soluble = water_mpounds * solubility;
    }
  } else {
    r.error_code = kPestRouteNoWater;
  }
  if (recorded)
    record_routing(run, cell, r, sediment, runoff_volume, sediment_per_acre, kd, soil_id, attached,
                   soluble);
  // Comes last because report_routing does not return, and by now the record has been filled with
  // the values that led to the error.
  if (r.error_code != kPestRouteNoError) report_routing(run, cell, r, sediment);
  return r;
}

}  // namespace stormcalc
