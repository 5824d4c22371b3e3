// The pesticide of a run in the cells it is applied to: what of the applied
// and residual pesticide is on the soil at the storm, how much leaches with
// the infiltrating water, and how much leaves the cell dissolved in runoff
// and attached to eroded sediment. Loop 1b calls the cell routine for every
// cell with an application when the run has a pesticide.
#pragma once

#include "run/records.h"
#include "run/sediment_state.h"

namespace stormcalc {

struct Run;

// Organic carbon per percent of soil organic matter (Kd = OM x Koc x 0.0058).
inline constexpr double kOrganicCarbonPerOrganicMatter = 0.0058;
// Natural logarithm of 2 as the decay of half lives is written.
inline constexpr double kHalfLifeDecay = 0.693;

// Enrichment texture factor of the pesticide by soil_id (1..5); 0 for any
// other code.
double pesticide_texture_factor(int soil_id);

// Kd partition value B of the water concentration.
double partition_b(double kd);

// Error codes of the cell routine.
enum PesticideCellError : int {
  kPestNoError = 0,
  kPestBulkDensity = 1,
  kPestFoliarHalfLife = 2,
  kPestSoilHalfLife = 3,
  kPestPorosityKd = 4,
  kPestApplicationRate = 5,
  kPestPartition = 6,
};

// Every value of one evaluation of the cell routine (the values of the cell
// pesticide record).
struct PesticideCellResult {
  bool water_cell = false;    // soil_id 5: nothing computed
  double bulk_density = 0;    // g/cm3, BD
  double porosity = 0;        // phi
  double total_porosity = 0;  // mm, T
  double texture_factor = 0;
  double enrichment = 0;                      // ER
  double kd = 0;                              // partition coefficient
  double b = 0;                               // B
  double applied = 0;                         // lb/acre, A
  double foliar = 0;                          // F
  double foliar_total = 0;                    // F_t
  double soil = 0;                            // S
  double soil_total = 0;                      // S_t
  double soil_conc_before_incorporation = 0;  // C_s
  double soil_conc = 0;                       // C_s after incorporation
  double foliar_residue = 0;                  // R_f
  double soil_residue = 0;                    // R_s
  double washoff = 0;                         // W
  double soil_at_storm = 0;                   // C_t
  double infiltration = 0;                    // mm, I
  double after_leaching = 0;                  // C_l
  double leached = 0;                         // lb/acre
  double leached_share = 0;                   // percent of the application
  double water_conc_uncapped = 0;             // c_w before the solubility cap
  double water_conc = 0;                      // c_w, ppm
  double soluble_per_acre = 0;                // lb/acre
  double soluble = 0;                         // pounds
  double soluble_share = 0;                   // percent
  double sediment_conc = 0;                   // c_s
  double enriched_conc = 0;                   // c_e
  double attached_per_acre = 0;               // lb/acre
  double attached = 0;                        // pounds
  double attached_share = 0;                  // percent
  int error_code = kPestNoError;
};

// The pesticide cell routine (traced as PESTICIDE). `sediment` is the cell's
// eroded sediment (pounds), `runoff` its runoff depth and `rainfall` the
// storm (inches). Writes the results into `info`; with the pesticide-file
// switch it fills the cell pesticide record. A failed check writes the
// report to error.log (created for it when data checking is off) and stops
// the run whatever the error-check switch says.
PesticideCellResult PESTICIDE(Run& run, int soil_id, double rainfall, double runoff,
                              double sediment, double cell_area, PESTICIDE_INFO& info,
                              const PESTICIDE_DATA& data, int cell);

}  // namespace stormcalc

namespace stormcalc {

// Error codes of the routing routine.
enum PesticideRoutingError : int {
  kPestRouteNoError = 0,
  kPestRouteSorption = 1,
  kPestRouteNoWater = 2,
};

// Values of one evaluation of the pesticide routing routine.
struct PesticideRouting {
  double attached_passing = 0;  // pounds of arriving attached pesticide that passes with sediment
  double total = 0;             // pounds, passing attached plus arriving soluble
  double enrichment = 0;        // ER of the sediment leaving
  double kd_adjusted = 0;       // K = Kd x ER
  double water = 0;             // pounds of water leaving, M
  double concentration = 0;     // ppm in the water leaving
  double concentration_uncapped = 0;  // ppm before the solubility cap
  int error_code = kPestRouteNoError;
};

// The pesticide routing routine for `cell`: splits what arrives (`attached`
// and `soluble`, pounds, in/out) between the sediment leaving (`sediment`
// pounds, `sediment_per_acre` over the drainage area) and the water leaving
// (`runoff_volume` cubic feet), with partition coefficient `kd`. A cell
// without a receiving cell passes nothing. A failed check writes the
// routing report to error.log and stops the run.
PesticideRouting PESTICIDE_ROUTING(Run& run, double sediment, double runoff_volume,
                                   double sediment_per_acre, double kd, int soil_id, int cell,
                                   const SedimentState::ClassArray& class_weight, double& attached,
                                   double& soluble);

}  // namespace stormcalc
