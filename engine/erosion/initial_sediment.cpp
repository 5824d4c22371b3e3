#include "erosion/initial_sediment.h"

#include <climits>
#include <cmath>

#include "run/particle_classes.h"
#include "run/run.h"
#include "run/value_check.h"

namespace stormcalc {

namespace {

// Whole increments needed to cover `span` seconds, kept within int range.
int increments_covering(double span, double dt) {
  if (!(dt > 0) || std::isnan(span)) return 0;
  const double n = std::ceil(span / dt);
  if (n >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (n <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(n);
}

}  // namespace

int initial_sediment(Run& run, int cell, double dt, double duration, bool from_outlet) {
  const COLLUMN_INFO& c = run.cell(cell);
  const RUNOFF_INFO& ro = c.runoff;
  const ClassValues& fraction = class_fractions(run, cell, c.soil.soil_id);
  SedimentState& s = run.sediment;
  s.clear_cell();
  s.supply_increments = increments_covering(ro.overland_duration, dt);

  // Only the part of the cell outside its impoundments sheds sediment straight
  // into the channel; what leaves the ponds comes on top.
  const double own_share =
      c.cell_area != 0 ? static_cast<double>(c.area_not_terraced) / c.cell_area : 0.0;

  const Trace& t = run.trace;
  if (t.sediment()) {
    t.print("INITIAL SEDIMENT INFORMATION \n");
    t.print("                       sediment   sediment   overland  Cumul.\n");
    t.print("  particle             flow rate  flow rate  available  area\n");
    t.print("    size    fraction      into     within    sediment  erosion\n");
    t.print("--------------------------------------------------------------\n");
  }
  for (int k = 1; k <= kParticleClasses; ++k) {
    s.available[k] = ro.eroded_sediment * own_share * fraction[k] +
                     static_cast<double>(ro.sediment_yield[k]) * kPoundsPerTon;
    // A pond's sediment reaches the channel over the pond's release
    // duration (the transport step adds it there), not over the cell's own
    // hydrograph: counting it here as well would send it twice.
    double released_later = 0;
    for (const IMPOUNDMENT_INFO& pond : c.impoundments) {
      if (pond.pond_duration > 0) released_later += pond.sediment_out[k] * kPoundsPerTon;
    }
    const double supplied = ro.sediment_in[k] + s.available[k] - released_later;
    if (duration > 0) {
      s.inflow_rate[k] = supplied / duration;
    } else if (supplied != 0) {
      stop_on_bad_value(run, cell, "sediment inflow rate", "hydrograph duration (seconds)",
                        duration);
    }
    require_finite(run, cell, "sediment inflow rate", "sediment inflow rate (lb/s)",
                   s.inflow_rate[k]);
    if (from_outlet) {
      run.watershed_upland_erosion[k] +=
          static_cast<float>(ro.eroded_sediment * fraction[k] / kPoundsPerTon);
    }
    if (t.sediment()) {
      t.print("%d      %f    %f    %f     %f     %f\n", k, fraction[k], s.inflow_rate[k], 0.0,
              s.available[k], static_cast<double>(run.watershed_upland_erosion[k]));
    }
  }
  return s.supply_increments;
}

}  // namespace stormcalc
