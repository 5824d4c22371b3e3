// The hydrograph of a cell during routing: the values at the top of the cell
// (what arrives from upstream), the drainage area and runoff at the bottom,
// the peak flow, a triangular hydrograph of duration D split into equal
// increments of flow at the top and at the bottom, point-source water and the
// outflow of the cell's ponds; and the channel hydraulics of one increment.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "run/constants.h"
#include "run/record_layouts.h"
#include "run/records.h"

namespace stormcalc {

struct Run;

// More increments than this per cell describe no hydrograph better; a cell
// that would need more is worked with this many (and says so).
inline constexpr int kMaxIncrements = 10000;

struct CellHydrograph {
  bool passes = false;     // the cell has a receiving cell (inside or outside)
  float area_above = 0;    // acres draining into the top of the cell
  float runoff_above = 0;  // inches over the area above
  float tp_top = 0;        // s, time to peak at the top
  float area_below = 0;    // acres, area above plus the cell's unimpounded area
  float runoff_out = 0;    // inches over the area below, upstream point water included
  float runoff_cell = 0;   // inches over the area below, before the point water: as the cell's
                           // volume, time to peak and water-cell flow count it
  float peak_flow = 0;     // cfs, peak of the runoff at the bottom
  float arriving_point_flow = 0;     // cfs of upstream point sources, before the cell's own
  float arriving_point_volume = 0;   // ft3
  float peak_flow_below = 0;         // cfs, peak plus point-source flow, before the water-cell rule
  float flow_below = 0;              // cfs, peak plus point-source flow
  float tp_bottom = 0;               // s, time to peak at the bottom
  float tp = 0;                      // s, mean time to peak
  float duration = 0;                // s, D
  float dt = 0;                      // s, increment duration
  float top_point_flow = 0;          // cfs of the cell's top-entry point sources
  float top_point_volume = 0;        // ft3
  float bottom_point_flow = 0;       // cfs of all the cell's point sources
  float bottom_point_volume = 0;     // ft3
  int own_increments = 0;            // N
  int max_inc = 0;                   // increments worked
  std::vector<int> pond_increments;  // n_k per pond, chain order
  std::vector<double> pond_remaining;  // ft3 each pond releases in its last increment
  std::vector<float> top;              // cfs, entries 1..max_inc
  std::vector<float> bottom;           // cfs, entries 1..max_inc
  // The first increments as the routed hydrology record keeps them: the
  // triangle's flows, then with the point water, before the ponds' release
  // (entries 1..kRecordedIncrements; 0 past the cell's own increments).
  struct IncrementFlows {
    float top_before = 0, bottom_before = 0, top = 0, bottom = 0;
  };
  std::array<IncrementFlows, layout::routed_hydrology::kRecordedIncrements + 1> recorded{};
};

// Flow (cfs) of a triangular hydrograph of peak `q`, time to peak `tp` and
// duration `d` at the middle of increment i of `dt` seconds, out of `n`
// increments; the last increment gives no negative flow.
double triangle_increment_flow(int i, int n, double q, double tp, double d, double dt);

// Adds the release of `pond` over its `n` increments of `dt` seconds to the
// bottom flows (entries 1..n): its pipe's peak discharge in each increment
// but the last, which releases what the pond still holds, as a flow. A cell
// without a receiving cell (`passes` false) releases nothing in it.
// Gives the volume (ft3) released in the last increment, 0 when none.
double add_pond_outflow(std::vector<float>& bottom, const IMPOUNDMENT_INFO& pond, int n, double dt,
                        bool passes);

// Builds the hydrograph of `cell` (steps of the cell's hydrology in order)
// and writes peak_out, point_flow, point_volume, duration, flow_depth,
// default_depth_flag and the ponds' pond_duration into its records.
// `h` is filled afresh; its arrays keep their storage from call to call.
void build_hydrograph(Run& run, int cell, CellHydrograph& h);
CellHydrograph build_hydrograph(Run& run, int cell);

struct ChannelHydraulics {
  double velocity_in = 0, velocity_out = 0;  // ft/s
  double width_in = 0, width_out = 0;        // ft
  double shear_in = 0, shear_out = 0;        // lb/ft2
  double depth_out = 0;                      // ft
};

// The cell's channel section as the hydraulics of its increments see it:
// what depends on the channel alone is worked once per cell, so that an
// increment costs one power of each flow.
class ChannelSection {
 public:
  ChannelSection(const Run& run, int cell);
  // Hydraulics of one increment with top flow `q_in` and bottom flow `q_out`
  // (cfs): a rectangular channel for TR-55 runs, a triangular one otherwise.
  // Without `inflow` only the outflow values are worked (the inflow values,
  // which only the section trace shows, stay 0).
  ChannelHydraulics at(double q_in, double q_out, bool inflow = true) const;

 private:
  bool triangular_ = false;  // hydrology method 1
  bool water_ = false;
  bool still_ = false;          // no Manning roughness: no velocity
  double width_ = 0;            // ft, rectangular or water width
  double flow_depth_ = 0;       // ft, a water cell's flow depth
  double depth_factor_ = 0;     // rectangular depth = factor x q^0.6
  double slope_ = 0;            // ft/ft
  double side_ = 0;             // z, ft/ft
  double width_factor_ = 0;     // triangular width = factor x q^0.375
  double shear_factor_ = 0;     // triangular shear = factor x q^0.375
  double velocity_factor_ = 0;  // triangular velocity = factor x q^0.25
};

// Inline: routing works it for every increment of every cell.
inline ChannelHydraulics ChannelSection::at(double q_in, double q_out, bool inflow) const {
  if (!inflow) q_in = 0;
  ChannelHydraulics h;
  double depth_in = 0;
  if (!triangular_) {
    auto depth = [&](double q) { return q > 0 ? depth_factor_ * std::pow(q, 0.6) : 0.0; };
    depth_in = depth(q_in);
    h.depth_out = depth(q_out);
    h.width_in = h.width_out = width_;
  } else {
    // Without the inflow values q_in is 0, whose power is 0.
    const double in_375 = inflow ? std::pow(q_in, 0.375) : 0.0;
    const double out_375 = std::pow(q_out, 0.375);
    h.width_in = width_factor_ * in_375;
    h.width_out = width_factor_ * out_375;
    depth_in = side_ * h.width_in * 0.5;
    h.depth_out = side_ * h.width_out * 0.5;
    h.shear_in = shear_factor_ * in_375;
    h.shear_out = shear_factor_ * out_375;
  }
  if (water_) {
    depth_in = flow_depth_;
    if (flow_depth_ != 0) h.depth_out = flow_depth_;
    h.width_in = h.width_out = width_;
  }
  if (!triangular_) {
    h.shear_in = slope_ * depth_in * kWaterLbPerCuFt;
    h.shear_out = slope_ * h.depth_out * kWaterLbPerCuFt;
  }
  if (still_) return h;
  auto section_velocity = [](double q, double width, double depth) {
    return q > 0 && width * depth > 0 ? q / (width * depth) : 0.0;
  };
  if (!triangular_) {
    h.velocity_in = section_velocity(q_in, h.width_in, depth_in);
    h.velocity_out = section_velocity(q_out, h.width_out, h.depth_out);
  } else if (water_) {
    h.velocity_out = section_velocity(q_out, h.width_out, h.depth_out);
  } else {
    h.velocity_in = velocity_factor_ * std::sqrt(std::sqrt(q_in));
    h.velocity_out = velocity_factor_ * std::sqrt(std::sqrt(q_out));
  }
  return h;
}

// Hydraulics of one increment (a ChannelSection built for the one call).
ChannelHydraulics channel_hydraulics(const Run& run, int cell, double q_in, double q_out);

// Depth (ft) of flow q (cfs) in the cell's triangular channel by Manning.
double triangular_flow_depth(const Run& run, int cell, double q);

}  // namespace stormcalc
