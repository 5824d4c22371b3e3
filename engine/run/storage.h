// Creating the cell records of a run.
#pragma once

#include <cstddef>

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
// An exhausted memory stops the run with the message of code 0.
void create_cell_records(Run& run, int num_cells);

// The same table built while the cells are read: room for all num_cells + 2
// slots is taken at once (failure: the message of code 0), and each record is
// made, zero-filled, just before its cell is read, while its memory is in the
// cache; a large table is not swept twice. However reading ends, even by a
// stop, the table is complete when this object goes: slots not yet made are
// made zero-filled then.
class CellRecordsInOrder {
 public:
  CellRecordsInOrder(Run& run, int num_cells);
  ~CellRecordsInOrder();
  CellRecordsInOrder(const CellRecordsInOrder&) = delete;
  CellRecordsInOrder& operator=(const CellRecordsInOrder&) = delete;

  // Makes the records up to and including position `position`.
  void make_through(int position);

 private:
  Run& run_;
  std::size_t slots_;
};

}  // namespace stormcalc
