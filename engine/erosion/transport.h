// Sediment transport and deposition in a cell's channel, particle class by
// particle class and hydrograph increment by increment: what flows in is
// compared with what the channel can carry; the excess settles, and where the
// channel allows it, a shortfall is eroded from the bed. The accounting step
// turns the summed yields into the cell's sediment out and the run totals.
#pragma once

namespace stormcalc {

struct Run;

// Hydraulics and timing of one increment.
struct TransportIncrement {
  double velocity = 0;        // ft/s, outflow velocity V
  double width = 0;           // ft, outflow width W
  double shear = 0;           // lb/ft2, outflow shear stress tau
  double flow = 0;            // cfs, bottom flow Q of the increment
  double segment_length = 0;  // ft, L
  int increment = 0;          // i, 1-based
  double dt = 0;              // s, increment duration
  int supply_increments = 0;  // increments over which the cell's own sediment enters
  double depth = 0;           // ft, outflow depth y
  int own_increments = 0;     // N, increments of the cell's own hydrograph
  double duration = 0;        // s, hydrograph duration D
};

// Transport capacity of class k (lb/s/ft) for shear stress tau and velocity V;
// also leaves theta and eta of the class in run.sediment.
double transport_capacity(Run& run, int k, double shear, double velocity);

// The transport step of increment `inc` for cell `cell`: fills the per-class
// working values of run.sediment and adds the increment's yield to the
// cell's yield. A cell without a receiving cell passes nothing.
void transport_step(Run& run, int cell, const TransportIncrement& inc);

// After the last increment: the cell's sediment_yield (tons) and, during the
// routing from the outlet (`from_outlet`), the run's channel and area
// erosion totals.
void sediment_accounting(Run& run, int cell, bool from_outlet);

}  // namespace stormcalc
