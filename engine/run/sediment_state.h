// Per-cell sediment working state, cleared for each routed cell: what the
// cell's own and incoming sediment offers the channel, what the channel can
// carry, and what leaves, by particle class. Arrays are indexed by class 1..5
// (entry 0 unused); the run totals at the end grow over the whole routing.
#pragma once

#include <array>

namespace stormcalc {

// What belongs to one cell.
struct CellSediment {
  using ClassArray = std::array<double, 6>;

  // Supply of the cell (set when the cell's sediment is prepared).
  int supply_increments = 0;  // hydrograph increments over which own sediment enters
  ClassArray available{};     // pounds, overland sediment available to the channel
  ClassArray inflow_rate{};   // lb/s, own plus incoming sediment over the duration

  // Transport of the current increment.
  ClassArray shear_ratio{};        // dimensionless shear (theta)
  ClassArray efficiency{};         // transport efficiency (eta), at most 1
  ClassArray capacity{};           // lb/s/ft, transport capacity
  ClassArray inflow_per_width{};   // lb/s/ft, q_in
  ClassArray outflow_per_width{};  // lb/s/ft, q_out
  ClassArray proportionality{};    // phi of the deposition number
  ClassArray shear_velocity{};     // ft/s, u*
  ClassArray deposition_number{};  // Nd
  ClassArray increment_yield{};    // pounds leaving in the current increment

  // Result of the cell.
  ClassArray yield{};             // pounds leaving the cell, summed over increments
  ClassArray channel_erosion{};   // tons eroded from the channel in this cell
  ClassArray sediment_in_tons{};  // tons offered to the channel (incoming + available)
  ClassArray class_weight{};      // share of each class in the surface of passing sediment
};

struct SedimentState : CellSediment {
  // Run totals of the routing from the outlet (not the sinkhole pass).
  ClassArray cumulative_channel_erosion{};  // tons by class
  double total_channel_erosion = 0;         // tons, all classes
  double total_area_erosion = 0;            // tons of upland erosion routed

  // Clears what belongs to one cell in place (routing does it for every
  // cell); the run totals stay.
  void clear_cell() { static_cast<CellSediment&>(*this) = CellSediment{}; }
};

}  // namespace stormcalc
