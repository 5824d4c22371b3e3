#include "routing/source_cells.h"

#include <cstddef>
#include <vector>

#include "run/run.h"

namespace stormcalc {

int SRC_CELLS(Run& run, int num_cells) {
  run.sinkholes.clear();
  // Lists of an earlier call are emptied when the pass first reaches them,
  // as the cell of the step or as the receiving cell of an earlier one, so
  // that a single pass over the table both clears and fills them.
  std::vector<char> started(run.cells.size(), 0);
  auto list = [&](std::size_t position) -> std::vector<SOURCE_CELL>& {
    std::vector<SOURCE_CELL>& cells = run.cells[position].source_cells;
    if (started[position] == 0) {
      cells.clear();
      started[position] = 1;
    }
    return cells;
  };

  int outlet = 1;
  for (int i = 1; i <= num_cells; ++i) {
    list(static_cast<std::size_t>(i));
    const int r = run.cell(i).rec_cell_position;
    if (r == 0) {
      run.sinkholes.push_back(SOURCE_CELL{i});
    } else if (r > num_cells) {
      outlet = i;
    } else if (r > 0) {
      list(static_cast<std::size_t>(r)).push_back(SOURCE_CELL{i});
    }
  }
  // The slots the pass did not reach: 0, the outside and any beyond num_cells.
  for (std::size_t k = 0; k < started.size(); ++k) list(k);

  if (run.trace.c(27)) {
    run.trace.print("SRC_CELLS routine: \n");
    run.trace.print("   Input:  %d...col_number\n", num_cells);
    run.trace.print("   Output: %d...outlet_cell\n", outlet);
  }
  return outlet;
}

}  // namespace stormcalc
