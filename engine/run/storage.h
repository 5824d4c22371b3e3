// Creating the cell records of a run.
#pragma once

#include "run/records.h"

namespace stormcalc {

struct Run;

// Allocation-failure location codes of the reader and the loops.
inline constexpr int kMemCellTable = 0;
inline constexpr int kMemPointSource = 7;
inline constexpr int kMemMorePointSource = 8;
inline constexpr int kMemFeedlot = 9;
inline constexpr int kMemMoreFeedlot = 10;
inline constexpr int kMemFeedlotTotals = 11;
inline constexpr int kMemGully = 12;
inline constexpr int kMemImpoundment = 13;
inline constexpr int kMemRouting = 700;

// Builds the cell table of num_cells + 2 zero-filled slots (every record of a
// cell included) and clears the watershed erosion tables. Sets run.num_cells.
// An exhausted memory stops the run with the message of code 0. The records'
// memory is cleared by the system as it is first written (see cell_table.h),
// so the reader's threads, each writing its own cells, share that cost.
void create_cell_records(Run& run, int num_cells);

}  // namespace stormcalc
