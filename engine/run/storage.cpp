#include "run/storage.h"

#include <new>

#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

void clear_erosion_tables(Run& run) {
  for (int k = 0; k < kErosionTableSize; ++k) {
    run.watershed_upland_erosion[k] = 0;
    run.watershed_gully_erosion[k] = 0;
  }
}

}  // namespace

void create_cell_records(Run& run, int num_cells) {
  run.num_cells = num_cells;
  try {
    CellTable cells(static_cast<std::size_t>(num_cells) + 2);
    run.cells.swap(cells);
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(run, kMemCellTable, 0);
  } catch (const std::length_error&) {
    stop_out_of_memory(run, kMemCellTable, 0);
  }
  clear_erosion_tables(run);
}

}  // namespace stormcalc
