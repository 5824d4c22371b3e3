// Source-cell lists: the inverse of the receiving-cell map, built once after
// the cell loops so routing can work every cell's upstream cells first.
#pragma once

namespace stormcalc {

struct Run;

// Gives every cell the list of cells draining into it (ascending positions),
// collects the cells without a receiving cell in the run's sinkhole list and
// returns the outlet cell: the last cell draining outside the watershed, or 1
// when none does. Lists from an earlier call are replaced.
int SRC_CELLS(Run& run, int num_cells);

}  // namespace stormcalc
