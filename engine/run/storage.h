// Creating the cell records of a run.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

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
// An exhausted memory stops the run with the message of code 0.
void create_cell_records(Run& run, int num_cells);

// The same table built while the cells are read: room for all num_cells + 2
// slots is taken at once (failure: the message of code 0) and the records are
// made, zero-filled, in table order. For a large table a thread of its own
// makes them, a little ahead of the reader, so that first touching the fresh
// memory and clearing it does not hold up the parsing; for a small one each
// record is made when it is asked for. However reading ends, even by a stop,
// the table is complete when this object goes.
//
// While the object lives the reader reaches the records only through
// make_through, never through run.cells.
class CellRecordsInOrder {
 public:
  CellRecordsInOrder(Run& run, int num_cells);
  ~CellRecordsInOrder();
  CellRecordsInOrder(const CellRecordsInOrder&) = delete;
  CellRecordsInOrder& operator=(const CellRecordsInOrder&) = delete;

  // The record at `position`, once it and those before it are made.
  COLLUMN_INFO& make_through(int position);

 private:
  // Records the maker thread makes before it says how far it got.
  static constexpr std::size_t kMakeBatch = 256;
  void make_all();

  Run& run_;
  std::size_t slots_;
  COLLUMN_INFO* records_ = nullptr;
  std::atomic<std::size_t> made_{0};
  std::thread maker_;
};

}  // namespace stormcalc
