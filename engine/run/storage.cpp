/*
 * Sets up the cell table of a run and measures how much free memory lies in blocks large enough
 * for huge pages.
 */
#include "run/storage.h"

#include <fstream>
#include <istream>
#include <new>
#include <sstream>
#include <string>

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

std::size_t free_huge_page_bytes(std::istream& buddyinfo) {
  // Each line: "Node 0, zone Normal" and then the free blocks of 4 KiB x 2^k
  // for k = 0, 1, ...; a 2 MiB block is order 9.
  constexpr int kHugeOrder = 9;
  constexpr std::size_t kPage = 4096;
  std::size_t bytes = 0;
  for (std::string line; std::getline(buddyinfo, line);) {
    const std::size_t zone = line.find("zone");
    if (zone == std::string::npos) continue;
    std::istringstream counts(line.substr(zone + 4));
    std::string name;
    counts >> name;
    std::size_t free_blocks = 0;
    for (int order = 0; counts >> free_blocks; ++order) {
      // Blocks above order 9 count in full: 3 free blocks of order 9 and 2 of order 10 give 3 x 2
      // MiB + 2 x 4 MiB = 14 MiB.
      if (order >= kHugeOrder) bytes += free_blocks * (kPage << order);
    }
  }
  return bytes;
}

std::size_t free_huge_page_bytes() {
  std::ifstream info("/proc/buddyinfo");
  return free_huge_page_bytes(info);
}

void create_cell_records(Run& run, int num_cells) {
  run.num_cells = num_cells;
  try {
    // Built aside and then swapped in, so a failed allocation leaves the old table in run.cells,
    // although run.num_cells already holds the new count.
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
