// Sediment transport and deposition in a cell's channel, particle class by
// particle class and hydrograph increment by increment: what flows in is
// compared with what the channel can carry; the excess settles, and where the
// channel allows it, a shortfall is eroded from the bed. The accounting step
// turns the summed yields into the cell's sediment out and the run totals.
#pragma once

#include "run/particle_classes.h"

namespace stormcalc {

struct Run;
struct COLLUMN_INFO;
struct SedimentTableColumn;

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

// The transport steps of one cell, increment after increment, with what
// depends on the cell alone taken once. The cell's supply
// (run.sediment.inflow_rate) must be set before the first step and stay as
// it is; each step gives what transport_step gives.
class ChannelTransport {
 public:
  ChannelTransport(Run& run, int cell);
  void step(const TransportIncrement& inc);

 private:
  Run& run_;
  const COLLUMN_INFO& c_;
  bool passes_;                  // the cell has a receiving cell
  bool water_;                   // open water: what exceeds capacity settles at once
  bool trace_;                   // the sediment trace
  bool ponds_;                   // the cell has impoundments
  double slope_;                 // ft/ft
  SedimentTableColumn* column_;  // the sediment table's column, or none
  // The own supply per foot of width, by class, for width own_width_ (the
  // width changes only where an increment has no flow).
  double own_width_;
  double own_per_width_[kClassSlots] = {};
};

// After the last increment: the cell's sediment_yield (tons) and, during the
// routing from the outlet (`from_outlet`), the run's channel and area
// erosion totals.
void sediment_accounting(Run& run, int cell, bool from_outlet);

}  // namespace stormcalc
