// Preparing a cell's sediment for channel transport: the sediment eroded in
// the cell is split into the particle classes, joined by what the cell's
// impoundments release and what arrives from upstream (gullies and source
// cells), and turned into a mass inflow rate per class over the hydrograph.
#pragma once

namespace stormcalc {

struct Run;

// `INITIAL SEDIMENT` for cell `cell`, with the increment duration `dt` and
// the hydrograph duration `duration` (seconds). Fills the supply part of
// `run.sediment` (available sediment and inflow rate by class) and returns
// the number of supply increments, the increments over which the cell's own
// overland flow lasts. `from_outlet` is true while routing works the tree of
// the outlet and false in the pass over the sinkhole trees: only the former
// adds to the watershed's cumulative upland erosion. Traced under the
// sediment switch. Stops the run with a message naming the cell for a
// `soil_id` outside 1..5 or sediment with no duration to spread it over.
int initial_sediment(Run& run, int cell, double dt, double duration, bool from_outlet);

}  // namespace stormcalc
