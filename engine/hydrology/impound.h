// Terrace-basin impoundments inside a cell: each pond collects the runoff of
// its drainage area, releases it through a pipe outlet and lets only the finer
// sediment pass. IMPOUND works every pond of a cell in loop 1b; TERH sizes a
// pond's stored volume and release rate; TERS gives the sediment of one
// particle class that passes a pond.
#pragma once

#include <vector>

#include "run/binary_record.h"
#include "run/records.h"

namespace stormcalc {

struct Run;

// Pond shape constants of the stage-volume relation V = 7500 h^(1 + 1.5) / 3.
inline constexpr double kPondShapeCoefficient = 7500.0;
inline constexpr double kPondShapeExponent = 1.5;
// Pipe outlet coefficient per square foot of pipe section: K = 13968 (d / 12)^2.
inline constexpr double kPipeOutletCoefficient = 13968.0;
// Smallest pond drainage area (acres) and pipe diameter (inches) worked.
inline constexpr double kMinPondArea = 0.5;
inline constexpr double kMinPipeDiameter = 3.0;
// Area not terraced given to a cell whose ponds drain more than the cell.
inline constexpr float kOverImpoundedArea = 0.1f;

// Pond hydraulics of one impoundment, as TERH computed them.
struct TerhResult {
  double runoff = 0;          // inches, the cell's runoff depth
  double pond_volume = 0;     // cubic feet
  double pond_depth = 0;      // feet, h
  double outlet_coeff = 0;    // K = 13968 (d / 12)^2
  double pond_peak_flow = 0;  // cfs
};

// What IMPOUND did with one pond, in chain order (the values of the binary
// impoundment record).
struct PondRecord {
  float area_as_read = 0;  // acres
  float pipe_as_read = 0;  // inches
  float area = 0;          // acres, after the lower limit
  float pipe = 0;          // inches, after the lower limit
  bool worked = false;     // false for a cell without a receiving cell
  TerhResult terh;         // zero when not worked
};

struct ImpoundResult {
  double n_leaving = 0;  // pounds of attached nitrogen passing all ponds
  double p_leaving = 0;  // pounds of attached phosphorus
  std::vector<PondRecord> ponds;
};

// Default pond infiltration of a soil texture (sand, silt, clay, peat); 0 for
// any other code.
double default_pond_infiltration(int soil_id);

// Sizes one pond of `cell` from the cell's runoff: fills pond_volume and
// pond_peak_flow of `pond`.
TerhResult TERH(Run& run, int cell, IMPOUNDMENT_INFO& pond);

// Tons of particle class k (1..5) leaving `pond` of `cell`, from the cell's
// upland erosion (tons per acre). A water cell's pond passes nothing.
double TERS(Run& run, const IMPOUNDMENT_INFO& pond, int k, double upland_erosion, int cell);

// Works every pond of `cell` (loop 1b): bounds the inputs, runs TERH and TERS,
// adds the passing sediment to the cell's sediment_yield and impound_sediment,
// the passing attached nitrogen and phosphorus to tot_N/P_within_cell, and
// takes the pond areas out of area_not_terraced. `rec_cell` is the receiving
// cell position (0: no pond is worked), `upland_erosion` tons per acre and
// `total_impound_area` the sum of the pond areas the caller impounded (acres).
// Fills the impoundment record of run.binary for each pond and, with source
// accounting, the pond nutrients of the cell source record.
ImpoundResult IMPOUND(Run& run, int cell, int rec_cell, double upland_erosion,
                      double total_impound_area);

// Writes one pond's values into the 48-byte impoundment record. A pond that
// was not worked sets only the areas as read and a peak flow of 0.
void fill_impoundment_record(BinaryRecord<layout::cell_impoundment::kSize>& record,
                             const PondRecord& pond);

}  // namespace stormcalc
