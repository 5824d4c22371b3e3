// The results of a run after routing: the results file (sections FEEDLOT,
// INITIAL, SEDIMENT, SOIL_LOSS, NUTRIENT, PESTICIDE, each closed by "****")
// and, with the GIS switch, the GIS file (a soil-loss block and a nutrient
// block, one line per cell). The per-cell values are computed apart from the
// printing so that the verification tables can take the same values.
#pragma once

#include <cstdio>

#include "run/records.h"

namespace stormcalc {

struct Run;

// Whole number nearest to x with halves going up: rnd(2.5) = 3,
// rnd(-2.5) = -2. Values beyond the int range give its nearest end.
int rnd(double x);

// Values at the outlet, computed once before the sections.
struct OutletValues {
  double drainage_area = 0;         // acres, A of the outlet
  double runoff_depth = 0;          // inches, Qd
  double concentration_factor = 0;  // ppm of runoff water per lb/acre, cf
};

// Outlet values of the run; also sets the run's outlet-sediment array to the
// outlet's sediment yield by class (tons) and their total.
OutletValues outlet_values(Run& run);

// Classes 1..5 and the total in entry 6; entry 0 unused.
inline constexpr int kClassTotal = kParticleClasses + 1;
using ClassTable = double[kClassTotal + 1];

// One cell of the SOIL_LOSS section (and of the GIS soil-loss block).
struct SoilLossCell {
  double volume_generated = 0;   // acre-inches of runoff made in the cell, V_gen
  double depth_in = 0;           // inches arriving from upstream, Q_in
  double depth_out = 0;          // inches leaving over the drainage area, Q_out
  double upstream_share = 0;     // percent of the outflow that came from upstream, P_in
  ClassTable sediment_in = {};   // tons arriving, S_k
  ClassTable yield = {};         // tons leaving, Y_k
  ClassTable available = {};     // pounds available, W_k
  ClassTable leaving = {};       // pounds leaving, O_k
  ClassTable deposition = {};    // percent deposited, P_k (0 below half a percent)
  ClassTable upland = {};        // tons of upland erosion, E_k
  ClassTable erosion_rate = {};  // tons per acre of upland erosion, e_k
};

// The soil-loss values of cell `cell`. The run's outlet-sediment array is
// set to the cell's yield (with the 0.013 rule applied), as the sections
// after it expect.
SoilLossCell soil_loss_values(Run& run, int cell);
// The same with the cell's yield by class (the rule applied) and its total
// set in `yield` (entries 1..kClassTotal) in place of the run's array.
SoilLossCell soil_loss_values(Run& run, int cell, float* yield);

// One cell of the NUTRIENT section (and of the GIS nutrient block); pounds
// per acre unless said.
struct NutrientCell {
  double concentration_factor = 0;  // ppm per lb/acre of the cell's outflow, cf_c
  double sediment_total = 0;        // tons of sediment leaving the cell
  double n_generated = 0;           // attached N made in the cell, per acre of cell, Nw
  double p_generated = 0;           // Pw
  double n_attached = 0;            // attached N leaving, per acre drained, No
  double p_attached = 0;            // Po
  double n_soluble = 0;             // soluble N leaving, per acre drained, Ns
  double p_soluble = 0;             // Ps
  double cod_soluble = 0;           // Cs
  double n_concentration = 0;       // ppm, Nc
  double p_concentration = 0;       // ppm, Pc
  double cod_concentration = 0;     // ppm, Cc
};

NutrientCell nutrient_values(const Run& run, int cell);

// Writes the six sections to `results` and, when `gis` is open, the two GIS
// blocks. Console progress lines end in a carriage return. Afterwards the
// pesticide results of every cell are per acre (of the cell, and of the
// drainage area for what leaves it) and the outlet-sediment array holds the
// last cell's values.
void write_results(Run& run, std::FILE* results, std::FILE* gis);
// The same with the per-cell sections formatted on `threads` threads (0 or 1:
// on the calling thread alone; the form above takes the machine's count).
// The bytes and what is left in the run do not depend on the count.
void write_results(Run& run, std::FILE* results, std::FILE* gis, unsigned threads);
// The machine's count the first form uses.
unsigned default_write_threads();
// The same in pieces of `chunk_cells` cells (0: the writer's own size).
void write_results(Run& run, std::FILE* results, std::FILE* gis, unsigned threads, int chunk_cells);

}  // namespace stormcalc
