// What arrives at a cell from the cells that drain into it: PREP_ROUTE
// gathers the source cells' water, sediment and chemicals and prepares the
// cell's channel before the cell is worked.
#pragma once

namespace stormcalc {

struct Run;

// Factor on the extra flow length of source cell `source` entering `cell`,
// from the difference of their flow direction codes.
double direction_factor(const Run& run, int source, int cell);

// Gathers the source cells' values into `cell` and prepares its channel.
void PREP_ROUTE(Run& run, int cell);

}  // namespace stormcalc
