#include "routing/source_cells.h"

#include "run/run.h"

namespace stormcalc {

int SRC_CELLS(Run& run, int num_cells) {
  run.sinkholes.clear();
  for (COLLUMN_INFO& c : run.cells) c.source_cells.clear();

  int outlet = 1;
  for (int i = 1; i <= num_cells; ++i) {
    const int r = run.cell(i).rec_cell_position;
    if (r == 0) {
      run.sinkholes.push_back(SOURCE_CELL{i});
    } else if (r > num_cells) {
      outlet = i;
    } else if (r > 0) {
      run.cell(r).source_cells.push_back(SOURCE_CELL{i});
    }
  }

  if (run.trace.c(27)) {
    run.trace.print("SRC_CELLS routine: \n");
    run.trace.print("   Input:  %d...col_number\n", num_cells);
    run.trace.print("   Output: %d...outlet_cell\n", outlet);
  }
  return outlet;
}

}  // namespace stormcalc
