#include "run/storage.h"

#include <new>
#include <system_error>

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

// Tables from this size on are made on a thread of their own.
constexpr int kMakerThreadFrom = 2048;

CellRecordsInOrder::CellRecordsInOrder(Run& run, int num_cells)
    : run_(run), slots_(static_cast<std::size_t>(num_cells) + 2) {
  run.num_cells = num_cells;
  try {
    CellTable cells;
    cells.reserve(slots_);
    run.cells.swap(cells);
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(run, kMemCellTable, 0);
  } catch (const std::length_error&) {
    stop_out_of_memory(run, kMemCellTable, 0);
  }
  clear_erosion_tables(run);
  // Slot 0 is made here; the room is taken, so making the others never moves
  // the records.
  run.cells.emplace_back();
  made_.store(1, std::memory_order_relaxed);
  records_ = run.cells.data();
  if (num_cells >= kMakerThreadFrom) {
    try {
      maker_ = std::thread([this] { make_all(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the records are made as they are asked for.
    }
  }
}

CellRecordsInOrder::~CellRecordsInOrder() {
  if (maker_.joinable()) {
    maker_.join();
  } else {
    make_all();
  }
}

void CellRecordsInOrder::make_all() {
  std::size_t made = made_.load(std::memory_order_relaxed);
  while (made < slots_) {
    run_.cells.emplace_back();
    ++made;
    if (made % kMakeBatch == 0 || made == slots_) made_.store(made, std::memory_order_release);
  }
}

COLLUMN_INFO& CellRecordsInOrder::make_through(int position) {
  const std::size_t wanted = static_cast<std::size_t>(position) + 1;
  if (maker_.joinable()) {
    while (made_.load(std::memory_order_acquire) < wanted) std::this_thread::yield();
  } else {
    std::size_t made = made_.load(std::memory_order_relaxed);
    for (; made < wanted && made < slots_; ++made) run_.cells.emplace_back();
    made_.store(made, std::memory_order_relaxed);
  }
  return records_[position];
}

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
