// Nutrients leaving a cell's land surface in one storm: soluble nitrogen and
// phosphorus carried by the runoff (`SOIL_NUTR`) and nitrogen and phosphorus
// attached to the sediment eroded from the cell and its gullies (`CALC_SED`).
// The formulas work in metric units (kg/ha, mm) and hand back English ones.
#pragma once

#include <array>

namespace stormcalc {

struct Run;

// Enrichment of the finer, nutrient-rich particles in eroded sediment
// relative to the soil: 7.4 x S^-0.2 x texture factor, S in kg/ha.
inline constexpr double kEnrichmentCoefficient = 7.4;
inline constexpr double kEnrichmentExponent = -0.2;
// Texture factor of the enrichment ratio by soil texture 1..5 (entry 0
// unused); open water carries no attached nutrients of its own.
inline constexpr std::array<double, 6> kNutrientTextureFactor = {0, 0.85, 1.0, 1.15, 1.5, 0.0};

// Enrichment ratio of sediment of `sediment_kg_ha` kg/ha (0 for no sediment).
double enrichment_ratio(double sediment_kg_ha, double texture_factor);

// Everything `SOIL_NUTR` works out, kept for the traces and the records.
struct SoilNutrResult {
  double n_runoff = 0;  // lb/acre soluble nitrogen in runoff
  double p_runoff = 0;  // lb/acre soluble phosphorus in runoff
  // inputs in metric units
  double rainfall_mm = 0;
  double runoff_mm = 0;
  double porosity = 0;
  double n_fertilizer = 0;  // kg/ha
  double p_fertilizer = 0;  // kg/ha
  // intermediates
  double rain_n = 0;                  // kg/ha nitrogen in the rain, R
  double soluble_n = 0;               // kg/ha soluble soil nitrogen with fertilizer, SN
  double soluble_p = 0;               // kg/ha, SP
  double initial_p = 0;               // kg/ha soluble soil phosphorus before fertilizer, SP0
  double total_porosity = 0;          // mm, T
  double effective_rainfall = 0;      // mm, E
  double effective_infiltration = 0;  // mm, I
  double porosity_factor = 0;         // F
  double avail_n = 0;                 // AN
  double avail_p = 0;                 // AP
  double avail_initial_p = 0;         // IP
  double rain_n_conc = 0;             // RN
  double down_n = 0;                  // kdN, downward movement coefficient of nitrogen
  double down_p = 0;                  // kdP
  double runoff_n = 0;                // krN, runoff movement coefficient of nitrogen
  double runoff_p = 0;                // krP
  // shares of the runoff load by origin (0 when there is neither)
  double n_rain_soil_share = 0;
  double n_fertilizer_share = 0;
  double p_soil_share = 0;
  double p_fertilizer_share = 0;
};

// `SOIL_NUTR` for cell `cell` with its runoff depth (inches). Traces under
// section switch B6 and routine switch C26; with source accounting on it
// enters the origin shares of the loads in the cell source record. Stops the
// run with a message naming the cell for a soil texture outside 1..5 or a
// load that is not finite.
SoilNutrResult soil_nutr(Run& run, int cell, double runoff);

struct CalcSedResult {
  double ovrlnd_n = 0;             // pounds of nitrogen attached to the cell's own sediment
  double ovrlnd_p = 0;             // pounds of phosphorus
  double sediment_kg_ha = 0;       // the cell's sediment, S
  double overland_enrichment = 0;  // enrichment ratio of the cell's own sediment
  // Enrichment ratio of the last sediment worked (the last gully, else the
  // cell's own); the same ratio applies to nitrogen and phosphorus.
  double last_enrichment = 0;
  double attached_n_kg_ha = 0;  // N_a, overland and gullies
  double attached_p_kg_ha = 0;  // P_a
};

// `CALC_SED` for cell `cell`: sediment-attached nitrogen and phosphorus of
// the cell's eroded sediment (pounds, RUNOFF_INFO) and of its gullies. Sets
// `tot_N_within_cell` and `tot_P_within_cell`; `total_gully_sediment` (pounds)
// is only traced. Traces under routine switch C3. Stops the run with a
// message naming the cell for a soil or gully soil type outside 1..5, a cell
// area that is not positive or a value that is not finite.
CalcSedResult calc_sed(Run& run, int cell, double total_gully_sediment);

}  // namespace stormcalc
