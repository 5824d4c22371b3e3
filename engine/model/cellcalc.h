// The per-cell step of routing: once every source cell of a cell is worked
// and gathered into it, cellcalc builds the cell's hydrograph, traps
// dissolved nutrients in its ponds, carries its sediment class by class
// through its channel increment by increment, and moves nutrients and
// pesticide into what the cell passes on.
#pragma once

namespace stormcalc {

struct Run;
struct CellHydrograph;

// Pounds of nitrogen, phosphorus and COD a pond of release duration `t`
// seconds removes, in percent of what it holds.
struct PondRemoval {
  double n = 0, p = 0, cod = 0;
};
PondRemoval pond_removal_percent(double t);

// Works cell `cell` (table position). `from_outlet` is true while the tree
// of the outlet is routed: only then do the cell's erosion and channel
// erosion count in the watershed totals.
// `work` holds the cell's hydrograph; routing passes the same one for every
// cell so that its arrays are not created anew each time.
void cellcalc(Run& run, int cell, bool from_outlet, CellHydrograph& work);
void cellcalc(Run& run, int cell, bool from_outlet);

}  // namespace stormcalc
