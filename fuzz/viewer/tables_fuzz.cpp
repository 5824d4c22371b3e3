// The start-up reads and every table lookup over an arbitrary file in each table's place.

#include <cstddef>
#include <cstdint>

#include "fuzz_scratch.h"
#include "raster/grid_report.h"
#include "raster/kalvor_tables.h"
#include "raster/network_table.h"
#include "raster/project_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rillview;
  const std::string& dir = fuzz::scratch_dir();
  for (const char* name :
       {"karvencnt.inp", "netw.tab", "flowgraf.rpt", "Kalvor_Reach.dat", "Kalvor_Cell.dat"}) {
    fuzz::write_file(name, data, size);
  }
  read_control_file(dir + "karvencnt.inp");
  netw_has_terminator(dir + "netw.tab");
  read_grid_origin(dir + "flowgraf.rpt");
  find_channel(dir, 3);
  find_grid_cell(dir, 1, 1);
  const Lookup<long long> highest = read_highest_cell_id(dir);
  // The reach table's line 7 sizes the position tables; keep the fuzzer's memory modest.
  read_grid_cell_positions(
      dir, highest.found() && highest.record >= 0 && highest.record < 100000 ? highest.record : 50);
  find_reach(dir, 12);
  find_cell(dir, 121);
  read_subarea_cells(dir, 12);
  return 0;
}
