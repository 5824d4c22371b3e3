// Chemicals on their way through a cell's channel: the loads of the cell's
// point sources, the decay of dissolved nitrogen, phosphorus and COD along
// the channel, and the share of the sediment-attached nutrients that leaves
// with the sediment. Cellcalc runs them once per routed cell.
#pragma once

namespace stormcalc {

struct Run;

// Nitrogen, phosphorus and COD, pounds or percent as the caller says.
struct NutrientTriple {
  double n = 0, p = 0, cod = 0;
};

// Pounds of a point-source discharge q (cfs) at `ppm` over `duration` seconds.
double point_source_pounds(double q, double ppm, double duration);

// Point-source load step: every point source of `cell` discharging over the
// hydrograph duration `duration` (s) adds its nitrogen, phosphorus and COD
// to the cell's soluble yields and, per acre, to its runoff values. Returns
// the loads (pounds).
NutrientTriple point_source_load(Run& run, int cell, double duration);

// Decay percentages of the dissolved nutrients in the channel of `cell` over
// `duration` seconds: by channel type when the cell's reduction code is 1
// (at most 75, no lower bound), else the percentages of the input.
NutrientTriple channel_reduction_percent(const Run& run, int cell, double duration);

// Channel nutrient reduction: the soluble yields (and per-acre runoff
// values) of `cell`, less its bottom-entry point-source loads, lose their
// decay percentages; a cell without a receiving cell passes none on.
// Returns the percentages.
NutrientTriple channel_nutrient_reduction(Run& run, int cell, double duration);

// Attached nutrient routing: the attached nitrogen and phosphorus arriving
// and generated in `cell` leave in the proportion of the sediment that
// leaves, class by class weighted by particle surface. Leaves the class
// weights in run.sediment.class_weight for the pesticide routing.
void attached_nutrient_routing(Run& run, int cell);

}  // namespace stormcalc
