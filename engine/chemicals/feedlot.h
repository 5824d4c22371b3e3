// Feedlots inside a cell: the runoff of the lot, of the area above it and of
// the area beside it, mixed and passed through vegetated and paved buffers,
// and what nitrogen, phosphorus and COD reach the cell's runoff. FEEDLOT
// evaluates one feedlot; PNTSRC adds a cell's feedlots to the cell (loop 1b).
#pragma once

#include <vector>

#include "run/records.h"

namespace stormcalc {

struct Run;

// Concentrations (ppm) of the runoff from the upslope area in excess of what
// the lot mixes, and from the adjacent area.
inline constexpr double kBackgroundNitrogenPpm = 12.0;
inline constexpr double kBackgroundPhosphorusPpm = 2.0;
inline constexpr double kBackgroundCodPpm = 60.0;
// Upslope runoff (acre-inches) that mixes with the lot's own runoff once the
// lot yields more than this itself.
inline constexpr double kMixingVolume = 30.0;
// Surface condition constant of a feedlot buffer given as 1.0: a paved buffer.
inline constexpr float kPavedBufferInput = 1.0f;

// Every value of one FEEDLOT evaluation.
struct FeedlotResult {
  int number = 0;              // feedlot number within the cell
  double lot_runoff = 0;       // acre-inches, V1
  double upslope_runoff = 0;   // acre-inches, V2 (roofed area included)
  double adjacent_runoff = 0;  // acre-inches, V3
  double time_vegetated = 0;   // seconds through vegetated buffers, T_v
  double time_paved = 0;       // seconds through paved buffers, T_p
  // Removal percentages after bounding: vegetated R_N, R_P, R_COD, paved S_N, S_P, S_COD.
  double veg_n = 0, veg_p = 0, veg_cod = 0;
  double paved_n = 0, paved_p = 0, paved_cod = 0;
  double pass_n = 0, pass_p = 0, pass_cod = 0;        // fractions passing both buffers
  double factor_n = 0, factor_p = 0, factor_cod = 0;  // area factors F_N, F_P, F_COD
  double mixed_volume = 0;                            // acre-inches, V_mix
  double excess_volume = 0;                           // acre-inches, V_ex
  double total_volume = 0;                            // acre-inches, V
  double load_n = 0, load_p = 0, load_cod = 0;        // ppm x acre-inch
  double conc_n = 0, conc_p = 0, conc_cod = 0;        // ppm in the outflow
  double mass_n = 0, mass_p = 0, mass_cod = 0;        // pounds
  double rating_term = 0;                             // x of the pollution rating
  int rating = 0;
};

// Evaluates feedlot `number` (1-based) of `cell` under `rainfall` inches and
// stores its results in `lot`. As in the established record, the lot's
// nitrogen and phosphorus concentrations are left divided by 100 and its COD
// concentration by 10000.
FeedlotResult FEEDLOT(Run& run, int number, double rainfall, FEEDLOT_INFO& lot, int cell);

struct PntsrcResult {
  double n = 0, p = 0, cod = 0;  // pounds, summed over the cell's feedlots
  std::vector<FeedlotResult> feedlots;
};

// Runs FEEDLOT for every feedlot of `cell` and adds the masses to its
// N_runoff, P_runoff and COD_runoff (per acre) and, when the cell has a
// receiving cell (`rec_cell` > 0), to its soluble yields. A cell with more
// than one feedlot gets FEEDLOT_TOTALS; with source accounting the sums go
// into the cell source record.
PntsrcResult PNTSRC(Run& run, int cell, int rec_cell);

}  // namespace stormcalc
